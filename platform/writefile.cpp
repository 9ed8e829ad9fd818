#include "platform/writefile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <new>
#include <optional>
#include <string_view>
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

// Refuses fd with EFBIG when its file holds more than maxBytes, told from its size before
// anything of it is read; fd itself otherwise, with the size.
int keepWithin(int fd, std::size_t maxBytes, std::size_t& size) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return refuse(fd, errno);
    size = static_cast<std::size_t>(st.st_size);
    if (size > maxBytes) return refuse(fd, EFBIG);
    return fd;
}

// A stream read up to a limit: what a file that grows brings past it is not read, and the stream
// says so with an error rather than ending as if the file ended there.
struct BoundedReader {
    int fd;
    std::size_t maxBytes;
    std::size_t position = 0;
};

ssize_t readBounded(void* cookie, char* buffer, std::size_t size) {
    auto* reader = static_cast<BoundedReader*>(cookie);
    const std::size_t left = reader->maxBytes > reader->position ? reader->maxBytes - reader->position : 0;
    // At the limit one byte more is asked for, to tell a file that ends there from one that goes on.
    ssize_t r;
    while ((r = ::read(reader->fd, buffer, left > 0 ? std::min(size, left) : 1)) < 0 && errno == EINTR) {
    }
    if (r > 0 && left == 0) {
        errno = EFBIG;
        return -1;
    }
    if (r > 0) reader->position += static_cast<std::size_t>(r);
    return r;
}

int seekBounded(void* cookie, off64_t* offset, int whence) {
    auto* reader = static_cast<BoundedReader*>(cookie);
    const off64_t at = ::lseek64(reader->fd, *offset, whence);
    if (at < 0) return -1;
    reader->position = static_cast<std::size_t>(at);
    *offset = at;
    return 0;
}

int closeBounded(void* cookie) {
    auto* reader = static_cast<BoundedReader*>(cookie);
    const int closed = ::close(reader->fd);
    delete reader;
    return closed;
}

// What an entry that is not a regular file counts as, for errno: ELOOP for a link, EISDIR for a
// folder, EINVAL for a FIFO or a device.
int notARegularFile(mode_t mode) {
    return S_ISLNK(mode) ? ELOOP : S_ISDIR(mode) ? EISDIR : EINVAL;
}

// Where a file written whole goes: its folder, opened once, and its name there. Everything the
// write does with names (look, create, rename, remove) is relative to that folder, so a folder
// moved away and replaced by a link meanwhile leads none of it elsewhere.
struct Place {
    explicit Place(const std::string& path);
    ~Place() {
        if (folder >= 0) ::close(folder);
    }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    std::string folderPath;
    std::string name;
    int folder = -1;  // -1 with errno when the folder cannot be opened
};

Place::Place(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.empty()) {  // a path that ends in '/' names a folder
        errno = EISDIR;
        return;
    }
    // Read access only to flush its entries; a folder that may be written but not listed is
    // still written into, its entries left to the system.
    folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
    if (folder < 0 && errno == EACCES) folder = ::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// What stands in the place of a file written whole, not followed: nothing, or a regular file
// (true, its mode in oldMode), or anything else (false with errno as notARegularFile gives it).
bool placeTakesAFile(const Place& place, std::optional<mode_t>& oldMode) {
    struct stat st {};
    oldMode.reset();
    if (::fstatat(place.folder, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISREG(st.st_mode)) {
        errno = notARegularFile(st.st_mode);
        return false;
    }
    oldMode = st.st_mode & 07777;
    return true;
}

// The place takes a file written whole; the mode of the old file there, if any. The old file
// must be one that may be written, as it had to be when it was emptied and rewritten in place:
// a file the user made read-only stays as it is. Asked without opening it, so nothing put in its
// place meanwhile is ever opened.
bool placeTakesWholeFile(const Place& place, std::optional<mode_t>& oldMode) {
    if (place.folder < 0 || !placeTakesAFile(place, oldMode)) return false;
    return !oldMode ||
           ::faccessat(place.folder, place.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

// The name is free for a new file: no entry holds it, a link (dangling or not) neither; else
// false with EEXIST, or the errno of the look.
bool nameIsFree(const Place& place) {
    struct stat st {};
    if (place.folder < 0) return false;
    if (::fstatat(place.folder, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return errno == ENOENT;
}

// The mode a new file is given: 0666 less the umask. The umask is read where the kernel shows
// it, not set and set back, which would give a file another thread makes meanwhile the wrong
// mode; when it cannot be read, the file stays private.
mode_t newFileMode() {
    char status[4096];
    std::size_t n = 0;
    if (readFileAtMost("/proc/thread-self/status", status, sizeof status - 1, n) != ReadOutcome::Read)
        return 0600;
    status[n] = '\0';
    const char* umask = std::strstr(status, "\nUmask:");
    if (umask == nullptr) return 0600;
    return 0666 & ~static_cast<mode_t>(std::strtoul(umask + 7, nullptr, 8));
}

// A hidden name beside name that nobody can have planted: a random tail.
std::string freshNameFor(const std::string& name) {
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
    std::string fresh = "." + name + ".";
    for (int i = 0; i < 8; ++i, random /= sizeof kLetters - 1)
        fresh += kLetters[random % (sizeof kLetters - 1)];
    return fresh;
}

// Whether name in the place's folder is, not followed, the very file behind file; else false
// with errno: ENOENT for nothing there, EEXIST for another regular file, or as notARegularFile.
bool holds(const Place& place, const std::string& name, const struct stat& file) {
    struct stat st {};
    if (::fstatat(place.folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (st.st_dev == file.st_dev && st.st_ino == file.st_ino) return true;
    errno = S_ISREG(st.st_mode) ? EEXIST : notARegularFile(st.st_mode);
    return false;
}

// The fresh file of a write, held open by a descriptor of its own from its create to the end of
// the write, after its writing descriptor is closed: while it is held, its inode cannot be freed
// and given to an entry put in its place, so a look by device and inode tells the very file
// written from anything else.
struct FreshFile {
    FreshFile() = default;
    ~FreshFile() {
        if (held >= 0) ::close(held);
    }
    FreshFile(const FreshFile&) = delete;
    FreshFile& operator=(const FreshFile&) = delete;

    std::string name;
    int held = -1;
    struct stat file {};
};

// Creates the fresh file in the place's folder, never through a link nor over an entry already
// there, readable and writable by its owner alone until it is given its mode. The descriptor to
// write it, or -1 with errno.
int createFreshFile(const Place& place, FreshFile& fresh) {
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        fresh.name = freshNameFor(place.name);
        fd = ::openat(place.folder, fresh.name.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return -1;
    }
    if (fd < 0) return -1;
    fresh.held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (fresh.held < 0 || ::fstat(fresh.held, &fresh.file) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlinkat(place.folder, fresh.name.c_str(), 0);
        errno = err;
        return -1;
    }
    return fd;
}

// Removes the fresh file of a failed write, only while its name still holds it (an entry put in
// its place stays where it is); the outcome, with the errno of the failure.
WriteOutcome dropFresh(const Place& place, const FreshFile& fresh, WriteOutcome outcome) {
    const int err = errno;
    if (holds(place, fresh.name, fresh.file)) ::unlinkat(place.folder, fresh.name.c_str(), 0);
    errno = err;
    return outcome;
}

// How a file written whole takes its name: over the old file, or only where no entry holds it.
enum class Taking { OverTheOld, OnlyAFreeName };

// Gives the fresh file the name as taking says; where the file system cannot rename without
// replacing, a hard link (which never replaces) and the fresh name removed.
bool takeName(const Place& place, const std::string& fresh, Taking taking) {
    const int folder = place.folder;
    if (taking == Taking::OverTheOld)
        return ::renameat(folder, fresh.c_str(), folder, place.name.c_str()) == 0;
    if (::renameat2(folder, fresh.c_str(), folder, place.name.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL || ::linkat(folder, fresh.c_str(), folder, place.name.c_str(), 0) != 0) return false;
    ::unlinkat(folder, fresh.c_str(), 0);
    return true;
}

std::function<void(WholeFileStep, const std::string&)> g_wholeFileStepHook;

void stepReached(WholeFileStep step, const Place& place, const std::string& fresh) {
    if (g_wholeFileStepHook) g_wholeFileStepHook(step, place.folderPath + "/" + fresh);
}

// Writes the n bytes whole under the place's name: a fresh file private from its first byte,
// written, given its mode, flushed and closed, then looked at again and renamed (over the old
// file, or only onto a free name); done only when the name then holds that very file.
WriteOutcome writeWhole(const std::string& path, const void* bytes, std::size_t n, Taking taking,
                        Flush flush) {
    const Place place(path);
    const bool replace = taking == Taking::OverTheOld;
    std::optional<mode_t> oldMode;
    if (replace ? !placeTakesWholeFile(place, oldMode) : !nameIsFree(place)) return WriteOutcome::NotCreated;
    FreshFile fresh;
    const int fd = createFreshFile(place, fresh);
    if (fd < 0) return WriteOutcome::NotCreated;
    stepReached(WholeFileStep::FreshFileMade, place, fresh.name);
    bool written = writeAll(fd, bytes, n);
    // Once its bytes are in, the mode the old file had or a new file's (a file system without
    // modes keeps its own), flushed with them.
    if (written) ::fchmod(fd, oldMode ? *oldMode : newFileMode());
    if (written && flush == Flush::ToDisk) written = ::fsync(fd) == 0;
    if (!written) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return dropFresh(place, fresh, WriteOutcome::NotWritten);
    }
    if (!closeWritten(fd)) return dropFresh(place, fresh, WriteOutcome::NotWritten);
    stepReached(WholeFileStep::FreshFileClosed, place, fresh.name);
    // Looked at again just before the rename: an entry put in the fresh file's place, or a link
    // or FIFO put in the file's place, stays where it is and the old file as it was.
    if (!holds(place, fresh.name, fresh.file)) return WriteOutcome::NotWritten;
    if (replace && !placeTakesAFile(place, oldMode)) return dropFresh(place, fresh, WriteOutcome::NotCreated);
    stepReached(WholeFileStep::FreshFileChecked, place, fresh.name);
    if (!takeName(place, fresh.name, taking))
        return dropFresh(place, fresh,
                         !replace && errno == EEXIST ? WriteOutcome::NotCreated : WriteOutcome::NotWritten);
    // An entry swapped in for the fresh file after that look took the name in its place: the
    // write did not happen, and what was put there stays.
    if (!holds(place, place.name, fresh.file)) return WriteOutcome::NotWritten;
    // The entry itself reaches the disk too; a folder opened without read access cannot be flushed.
    if (flush == Flush::ToDisk) ::fsync(place.folder);
    return WriteOutcome::Written;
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

// Writes the n bytes; written is the count that reached the file, from offset start on (told
// once a write falls short, for a line that may have to be taken back). False with errno when any
// is not written.
bool writeCounting(int fd, const void* bytes, std::size_t n, std::size_t& written, off_t& start) {
    const auto* p = static_cast<const char*>(bytes);
    written = 0;
    start = -1;
    while (written < n) {
        const ssize_t w = ::write(fd, p + written, n - written);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return false;
        if (w == 0) {
            errno = EIO;
            return false;
        }
        // Where the first part went: a file appended to has its end moved by others as well.
        if (written == 0 && static_cast<std::size_t>(w) < n) start = ::lseek(fd, 0, SEEK_CUR) - w;
        written += static_cast<std::size_t>(w);
    }
    return true;
}

// Cuts off what was written from start + kept on, the part of a line that found room, so the file
// ends where that line began; unless another writer wrote between or behind the bytes written
// (their line would go with them). The next write starts there.
void takeBack(int fd, off_t start, std::size_t written, std::size_t kept) {
    const int err = errno;
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    const off_t cut = start + static_cast<off_t>(kept);
    struct stat st {};
    if (start >= 0 && end == start + static_cast<off_t>(written) && ::fstat(fd, &st) == 0 &&
        st.st_size == end && ::ftruncate(fd, cut) == 0)
        ::lseek(fd, cut, SEEK_SET);
    errno = err;
}

// Takes the lock that writers appending to one file hold around each write, so none writes while
// another takes a line back; waits 100 ms at most (whoever keeps it longer is not waited for).
bool lockForAWrite(int fd) {
    for (int waited = 0;; ++waited) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK || waited == 100) return false;
        const timespec millisecond{0, 1000000};
        ::nanosleep(&millisecond, nullptr);
    }
}
}  // namespace

int openForReading(const std::string& path) {
    // Opened without access first, following a link, and looked at: only a regular file is then
    // opened for reading, and through that descriptor, so what is opened is the very file looked
    // at however the link changes meanwhile. A device is never opened, a FIFO never waited on.
    const int handle = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (handle < 0) return -1;
    struct stat st {};
    if (::fstat(handle, &st) != 0) return refuse(handle, errno);
    if (!S_ISREG(st.st_mode)) return refuse(handle, EINVAL);
    const std::string same = "/proc/thread-self/fd/" + std::to_string(handle);
    const int fd = ::open(same.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const int err = errno;
    ::close(handle);
    errno = err;
    return fd;
}

ReadOutcome readFileAtMost(const std::string& path, void* buffer, std::size_t capacity, std::size_t& n) {
    n = 0;
    const int opened = openForReading(path);
    if (opened < 0) return ReadOutcome::NotOpened;
    std::size_t size = 0;
    const int fd = keepWithin(opened, capacity, size);
    if (fd < 0) return errno == EFBIG ? ReadOutcome::TooLarge : ReadOutcome::NotRead;
    ReadOutcome outcome = ReadOutcome::Read;
    // A full buffer asks for one byte more, to tell a file that ends there from one that grew.
    unsigned char past = 0;
    std::size_t pastRead = 0;
    if (!readAtMost(fd, buffer, capacity, n) || (n == capacity && !readAtMost(fd, &past, 1, pastRead))) {
        outcome = ReadOutcome::NotRead;
    } else if (pastRead > 0) {
        errno = EFBIG;
        outcome = ReadOutcome::TooLarge;
    }
    const int err = errno;
    ::close(fd);
    errno = err;
    return outcome;
}

bool readWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::size_t maxBytes) {
    bytes.clear();
    const int opened = openForReading(path);
    if (opened < 0) return false;
    std::size_t size = 0;
    const int fd = keepWithin(opened, maxBytes, size);
    if (fd < 0) return false;
    // One byte past what the file holds, so its end is seen in the first pass; a file that grows
    // meanwhile is read on into a larger buffer, one byte past the limit at most.
    const std::size_t pastLimit = maxBytes == SIZE_MAX ? maxBytes : maxBytes + 1;
    std::vector<unsigned char> read;
    std::size_t n = 0;
    int err = 0;
    try {
        read.resize(size + 1);
        for (;;) {
            std::size_t got = 0;
            if (!readAtMost(fd, read.data() + n, read.size() - n, got)) {
                err = errno;
                break;
            }
            n += got;
            if (n > maxBytes) {
                err = EFBIG;
                break;
            }
            if (n < read.size()) break;  // the end of the file
            read.resize(std::min(pastLimit, std::max(read.size() * 2, read.size() + 65536)));
        }
    } catch (const std::bad_alloc&) {
        err = ENOMEM;
    }
    if (err != 0) {
        refuse(fd, err);
        return false;
    }
    ::close(fd);
    read.resize(n);
    bytes = std::move(read);
    return true;
}

bool placeTakesWholeFile(const std::string& path) {
    std::optional<mode_t> oldMode;
    return placeTakesWholeFile(Place(path), oldMode);
}

WriteOutcome writeWholeFile(const std::string& path, const void* bytes, std::size_t n, Flush flush) {
    return writeWhole(path, bytes, n, Taking::OverTheOld, flush);
}

WriteOutcome writeNewWholeFile(const std::string& path, const void* bytes, std::size_t n) {
    return writeWhole(path, bytes, n, Taking::OnlyAFreeName, Flush::ToDisk);
}

void setWholeFileStepHook(std::function<void(WholeFileStep step, const std::string& freshPath)> hook) {
    g_wholeFileStepHook = std::move(hook);
}

int openForWriting(const std::string& path, WriteMode mode, WriteLock lock) {
    const int append = mode == WriteMode::Append ? O_APPEND : 0;
    // Without waiting: a FIFO in the file's place would hold the open until a reader came.
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | append, 0666);
    if (fd < 0 || keepRegular(fd) < 0) return -1;
    if (lock == WriteLock::Exclusive && ::flock(fd, LOCK_EX | LOCK_NB) != 0) return refuse(fd, errno);
    // Emptied only now, so a refused open leaves the file as it was.
    if (mode == WriteMode::Replace && ::ftruncate(fd, 0) != 0) return refuse(fd, errno);
    return fd;
}

bool writeAll(int fd, const void* bytes, std::size_t n) {
    std::size_t written = 0;
    off_t start = 0;
    return writeCounting(fd, bytes, n, written, start);
}

bool closeWritten(int fd) {
    return ::close(fd) == 0;
}

GrowingFile::~GrowingFile() {
    if (fd_ >= 0) ::close(fd_);
}

GrowingFile& GrowingFile::operator=(GrowingFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        error_ = std::exchange(other.error_, 0);
        shared_ = std::exchange(other.shared_, false);
    }
    return *this;
}

bool GrowingFile::open(const std::string& path, WriteMode mode, WriteLock lock) {
    if (fd_ >= 0) ::close(fd_);
    error_ = 0;
    fd_ = openForWriting(path, mode, lock);
    shared_ = mode == WriteMode::Append && lock == WriteLock::None;
    return fd_ >= 0;
}

bool GrowingFile::write(const void* bytes, std::size_t n) {
    return writeWhole(bytes, n, false);
}

bool GrowingFile::writeLines(const std::string& text) {
    return writeWhole(text.data(), text.size(), true);
}

bool GrowingFile::writeWhole(const void* bytes, std::size_t n, bool linesThatFit) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    const bool locked = shared_ && lockForAWrite(fd_);
    std::size_t written = 0;
    off_t start = -1;
    const bool whole = writeCounting(fd_, bytes, n, written, start);
    const int err = errno;
    if (!whole && written > 0) {
        // The lines written whole stay: up to the last line end among the bytes written.
        const std::size_t lastEnd =
            linesThatFit ? std::string_view(static_cast<const char*>(bytes), written).rfind('\n')
                         : std::string_view::npos;
        takeBack(fd_, start, written, lastEnd == std::string_view::npos ? 0 : lastEnd + 1);
    }
    if (locked) ::flock(fd_, LOCK_UN);
    if (whole) return true;
    if (error_ == 0) error_ = err;
    errno = err;
    return false;
}

long long GrowingFile::size() const {
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return -1;
    return st.st_size;
}

bool GrowingFile::close() {
    if (fd_ < 0) return true;
    if (!closeWritten(std::exchange(fd_, -1)) && error_ == 0) error_ = errno;
    errno = error_;
    return error_ == 0;
}

std::FILE* openStreamForReading(const std::string& path, std::size_t maxBytes) {
    const int opened = openForReading(path);
    if (opened < 0) return nullptr;
    std::size_t size = 0;
    const int fd = keepWithin(opened, maxBytes, size);
    if (fd < 0) return nullptr;
    auto* reader = new (std::nothrow) BoundedReader{fd, maxBytes};
    if (reader == nullptr) {
        refuse(fd, ENOMEM);
        return nullptr;
    }
    std::FILE* stream = ::fopencookie(reader, "r", {readBounded, nullptr, seekBounded, closeBounded});
    if (stream == nullptr) {
        const int err = errno;
        closeBounded(reader);
        errno = err;
    }
    return stream;
}

}  // namespace platform
