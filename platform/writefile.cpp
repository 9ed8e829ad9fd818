#include "platform/writefile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <new>
#include <optional>
#include <utility>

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

// What stands in the place of a file written whole, not followed: nothing, or a regular file
// (true, its mode in oldMode), or anything else (false with errno: ELOOP for a link, EISDIR for a
// folder, EINVAL for a FIFO or a device).
bool placeTakesAFile(const std::string& path, std::optional<mode_t>& oldMode) {
    struct stat st {};
    oldMode.reset();
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (S_ISREG(st.st_mode)) {
        oldMode = st.st_mode & 07777;
        return true;
    }
    errno = S_ISLNK(st.st_mode) ? ELOOP : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
}

// The old file in path's place may be written, as it had to be when it was emptied and
// rewritten in place: a file the user made read-only stays as it is.
bool oldFileMayBeWritten(const std::string& path) {
    // Without waiting: a FIFO put in its place since it was looked at would hold the open.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || keepRegular(fd) < 0) return false;
    ::close(fd);
    return true;
}

// The place of path takes a file written whole; the mode of the old file there, if any.
bool placeTakesWholeFile(const std::string& path, std::optional<mode_t>& oldMode) {
    return placeTakesAFile(path, oldMode) && (!oldMode || oldFileMayBeWritten(path));
}

// A name beside path that nobody can have planted: a hidden name with a random tail.
std::string freshNameBeside(const std::string& path) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uint64_t random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        // Without the kernel's randomness (early at boot) the exclusive create still keeps a
        // planted entry out; the name only has to differ from try to try.
        static std::atomic<std::uint64_t> tries{0};
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        random = (static_cast<std::uint64_t>(::getpid()) << 40) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
                 (static_cast<std::uint64_t>(now.tv_sec) << 20) ^ (tries++ * 0x9E3779B97F4A7C15ull);
    }
    const std::size_t slash = path.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    std::string fresh = path.substr(0, base) + "." + path.substr(base) + ".";
    for (int i = 0; i < 8; ++i, random /= sizeof kLetters - 1)
        fresh += kLetters[random % (sizeof kLetters - 1)];
    return fresh;
}

// Creates a fresh file beside path, never through a link nor over an entry already there.
int createFreshFile(const std::string& path, std::string& fresh) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        fresh = freshNameBeside(path);
        const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Removes the fresh file of a failed write; the outcome, with the errno of the failure.
WriteOutcome dropFresh(const std::string& fresh, WriteOutcome outcome) {
    const int err = errno;
    ::unlink(fresh.c_str());
    errno = err;
    return outcome;
}

// Reads from fd into buffer until the end of the file or until capacity bytes are there; n is the
// count read. False with errno when a read fails (n then holds what came before it).
bool readAtMost(int fd, void* buffer, std::size_t capacity, std::size_t& n) {
    auto* p = static_cast<unsigned char*>(buffer);
    n = 0;
    while (n < capacity) {
        const ssize_t r = ::read(fd, p + n, capacity - n);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) break;
        n += static_cast<std::size_t>(r);
    }
    return true;
}
}  // namespace

int openForReading(const std::string& path) {
    // Looked at first, following a link: a device is never opened, a FIFO never waited on.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    // Without waiting, and looked at again: a FIFO may have been put in its place meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || keepRegular(fd) < 0) return -1;
    return fd;
}

ReadOutcome readFileAtMost(const std::string& path, void* buffer, std::size_t capacity, std::size_t& n) {
    n = 0;
    const int fd = openForReading(path);
    if (fd < 0) return ReadOutcome::NotOpened;
    const bool read = readAtMost(fd, buffer, capacity, n);
    const int err = errno;
    ::close(fd);
    errno = err;
    return read ? ReadOutcome::Read : ReadOutcome::NotRead;
}

bool readWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::size_t maxBytes) {
    bytes.clear();
    const int fd = openForReading(path);
    if (fd < 0) return false;
    unsigned char chunk[65536];
    for (;;) {
        std::size_t n = 0;
        int err = !readAtMost(fd, chunk, sizeof chunk, n) ? errno : bytes.size() + n > maxBytes ? EFBIG : 0;
        if (err == 0) {
            try {
                bytes.insert(bytes.end(), chunk, chunk + n);
            } catch (const std::bad_alloc&) {
                err = ENOMEM;
            }
        }
        if (err != 0) {
            bytes = {};
            refuse(fd, err);
            return false;
        }
        if (n < sizeof chunk) break;  // the end of the file
    }
    ::close(fd);
    return true;
}

bool placeTakesWholeFile(const std::string& path) {
    std::optional<mode_t> oldMode;
    return placeTakesWholeFile(path, oldMode);
}

WriteOutcome writeWholeFile(const std::string& path, const void* bytes, std::size_t n) {
    std::optional<mode_t> oldMode;
    if (!placeTakesWholeFile(path, oldMode)) return WriteOutcome::NotCreated;
    std::string fresh;
    const int fd = createFreshFile(path, fresh);
    if (fd < 0) return WriteOutcome::NotCreated;
    // The mode the old file had; a new one keeps 0666 less the umask from its create.
    if (oldMode) ::fchmod(fd, *oldMode);
    if (!writeAll(fd, bytes, n)) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return dropFresh(fresh, WriteOutcome::NotWritten);
    }
    if (!closeWritten(fd)) return dropFresh(fresh, WriteOutcome::NotWritten);
    // Looked at again just before: a link or FIFO put in the place meanwhile stays where it is.
    if (!placeTakesAFile(path, oldMode)) return dropFresh(fresh, WriteOutcome::NotCreated);
    if (::rename(fresh.c_str(), path.c_str()) != 0) return dropFresh(fresh, WriteOutcome::NotWritten);
    return WriteOutcome::Written;
}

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

GrowingFile::~GrowingFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool GrowingFile::open(const std::string& path, WriteMode mode, WriteLock lock) {
    if (fd_ >= 0) ::close(fd_);
    error_ = 0;
    fd_ = openForWriting(path, mode, lock);
    return fd_ >= 0;
}

bool GrowingFile::write(const void* bytes, std::size_t n) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (writeAll(fd_, bytes, n)) return true;
    if (error_ == 0) error_ = errno;
    return false;
}

bool GrowingFile::close() {
    if (fd_ < 0) return true;
    if (!closeWritten(std::exchange(fd_, -1)) && error_ == 0) error_ = errno;
    errno = error_;
    return error_ == 0;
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
