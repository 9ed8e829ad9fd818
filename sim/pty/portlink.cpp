#include "sim/pty/portlink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace sim {

PortLink::PortLink(const std::string& folder, const std::string& name, const std::string& target)
    : path_(folder + "/" + name) {
    struct stat st {};
    // Only an older link is replaced; a real file or device of that name is left alone.
    if (lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(path_.c_str());
    if (symlink(target.c_str(), path_.c_str()) != 0)
        throw std::runtime_error("cannot link " + path_ + ": " + std::strerror(errno));
}

PortLink::~PortLink() {
    unlink(path_.c_str());
}

}  // namespace sim
