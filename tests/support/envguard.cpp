/*
 * Saves one piece of process state in a constructor, changes it, and puts it back in the
 * destructor, so nested guards unwind in reverse order.
 */
#include "tests/support/envguard.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace tbtest {

EnvGuard::EnvGuard(std::string name, const std::string& value) : name_(std::move(name)) {
    // Copied before the change, since setenv may invalidate the pointer; saved_ stays empty for a
    // variable that was unset, which differs from one set to an empty string.
    if (const char* old = std::getenv(name_.c_str())) saved_ = old;
    setenv(name_.c_str(), value.c_str(), 1);
}

EnvGuard::EnvGuard(std::string name) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) saved_ = old;
    unsetenv(name_.c_str());
}

EnvGuard::~EnvGuard() {
    if (saved_)
        setenv(name_.c_str(), saved_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

CwdGuard::CwdGuard(const std::string& path) {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) throw std::runtime_error("getcwd failed");
    saved_ = buf;
    if (chdir(path.c_str()) != 0) throw std::runtime_error("chdir failed: " + path);
}

CwdGuard::~CwdGuard() {
    if (chdir(saved_.c_str()) != 0) {
        // Nothing sensible to do in a destructor; the next test's guard sets its own folder.
    }
}

}  // namespace tbtest
