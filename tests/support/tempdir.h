#pragma once
// A temporary folder removed with everything in it when the object goes, and a COM port folder
// for VT_COMDIR built on it.

#include <memory>
#include <string>

#include "tests/support/envguard.h"

namespace tbtest {

class TempDir {
  public:
    TempDir();  // a fresh folder under $TMPDIR (or /tmp)
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name.
    std::string file(const std::string& name) const;
    // Writes a file below the folder (creating its subfolders) and returns its path.
    std::string write(const std::string& name, const std::string& content) const;
    // The file's content, or "" when it cannot be read.
    std::string read(const std::string& name) const;

  private:
    std::string path_;
};

// A folder of COMn entries that VT_COMDIR points at while the object lives, so that every COM
// number resolves inside it and nothing touches the machine's own serial ports.
class ComDir {
  public:
    ComDir();
    const std::string& path() const { return dir_.path(); }
    // Makes COM comNumber a symlink to target (a pseudo-terminal's slave path) and returns the
    // entry's path.
    std::string addPort(int comNumber, const std::string& target);

  private:
    TempDir dir_;
    EnvGuard env_;
};

}  // namespace tbtest
