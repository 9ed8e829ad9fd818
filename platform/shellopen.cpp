#include "platform/shellopen.h"

#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>

#include <system_error>
#include <thread>

extern char** environ;

namespace platform {

bool shellOpen(const std::string& path) {
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid;
    int err = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (err != 0) {
        errno = err;
        return false;
    }
    // Reaped in the background, so the caller does not wait and no zombie is left.
    try {
        std::thread([pid] {
            int status;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
    }
    return true;
}

}  // namespace platform
