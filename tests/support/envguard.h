#pragma once
// Sets or removes an environment variable for the guard's lifetime, then restores it.

#include <optional>
#include <string>

namespace tbtest {

class EnvGuard {
  public:
    // Sets name to value.
    EnvGuard(std::string name, const std::string& value);
    // Removes name.
    explicit EnvGuard(std::string name);
    ~EnvGuard();
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

  private:
    std::string name_;
    std::optional<std::string> saved_;
};

// Makes path the working directory for the guard's lifetime (vtcore.log and vtports.ini are
// found there).
class CwdGuard {
  public:
    explicit CwdGuard(const std::string& path);
    ~CwdGuard();
    CwdGuard(const CwdGuard&) = delete;
    CwdGuard& operator=(const CwdGuard&) = delete;

  private:
    std::string saved_;
};

}  // namespace tbtest
