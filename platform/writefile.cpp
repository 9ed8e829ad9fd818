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

// Refuses anything but a regular file behind fd; fd itself when it is one.
int keepRegular(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return refuse(fd, errno);
    if (!S_ISREG(st.st_mode)) return refuse(fd, EINVAL);
    return fd;
}

std::FILE* streamOver(int fd, const char* mode) {
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, mode);
    if (stream == nullptr) refuse(fd, errno);
    return stream;
}
}  // namespace

int openForWriting(const std::string& path, WriteMode mode, WriteLock lock) {
    const int append = mode == WriteMode::Append ? O_APPEND : 0;
    // Without waiting: a FIFO in the file's place would hold the open until a reader came.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | append, 0666);
    if (fd < 0 || keepRegular(fd) < 0) return -1;
    if (lock == WriteLock::Exclusive && ::flock(fd, LOCK_EX | LOCK_NB) != 0) return refuse(fd, errno);
    // Emptied only now, so a refused open leaves the file as it was.
    if (mode == WriteMode::Replace && ::ftruncate(fd, 0) != 0) return refuse(fd, errno);
    return fd;
}

int openForReading(const std::string& path) {
    // Without waiting, as above: a FIFO would hold the open until a writer came.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || keepRegular(fd) < 0) return -1;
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

bool closeWritten(int fd) {
    return ::close(fd) == 0;
}

bool writeWholeFile(const std::string& path, const void* bytes, std::size_t n) {
    const int fd = openForWriting(path, WriteMode::Replace);
    if (fd < 0) return false;
    if (!writeAll(fd, bytes, n)) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return false;
    }
    return closeWritten(fd);
}

bool readWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::size_t maxBytes) {
    bytes.clear();
    const int fd = openForReading(path);
    if (fd < 0) return false;
    unsigned char chunk[65536];
    for (;;) {
        const ssize_t r = ::read(fd, chunk, sizeof chunk);
        if (r < 0 && errno == EINTR) continue;
        const int err = r < 0 ? errno : bytes.size() + static_cast<std::size_t>(r) > maxBytes ? EFBIG : 0;
        if (err != 0) {
            refuse(fd, err);
            return false;
        }
        if (r == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + r);
    }
    ::close(fd);
    return true;
}

std::FILE* openStreamForWriting(const std::string& path, WriteMode mode) {
    return streamOver(openForWriting(path, mode), mode == WriteMode::Append ? "a" : "w");
}

std::FILE* openStreamForReading(const std::string& path) {
    return streamOver(openForReading(path), "r");
}

bool closeWrittenStream(std::FILE* stream) {
    const bool written = std::ferror(stream) == 0;
    const int err = errno;
    const bool closed = std::fclose(stream) == 0;
    if (!written && closed) errno = err != 0 ? err : EIO;
    return written && closed;
}

}  // namespace platform
