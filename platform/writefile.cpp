#include "platform/writefile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {
// Closes fd and returns -1 with the errno of the failure that led here.
int refuse(int fd, int err) {
    ::close(fd);
    errno = err;
    return -1;
}
}  // namespace

int openForWriting(const std::string& path, WriteMode mode, WriteLock lock) {
    const int append = mode == WriteMode::Append ? O_APPEND : 0;
    // Without waiting: a FIFO in the file's place would hold the open until a reader came.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | append, 0666);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return refuse(fd, errno);
    if (!S_ISREG(st.st_mode)) return refuse(fd, EINVAL);
    if (lock == WriteLock::Exclusive && ::flock(fd, LOCK_EX | LOCK_NB) != 0) return refuse(fd, errno);
    // Emptied only now, so a refused open leaves the file as it was.
    if (mode == WriteMode::Replace && ::ftruncate(fd, 0) != 0) return refuse(fd, errno);
    return fd;
}

bool writeAll(int fd, const void* bytes, std::size_t n) {
    const auto* p = static_cast<const char*>(bytes);
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return false;
        if (w == 0) {
            errno = EIO;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace platform
