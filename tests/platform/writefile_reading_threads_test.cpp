// The reading door against a link that another thread swaps, as fast as it can, between a
// regular file and something that is no file: a device (a pseudo-terminal, a serial line to the
// program) or a FIFO with a writer waiting for a reader. Every read finds the file, the device is
// never opened and the writer never let through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "platform/writefile.h"
#include "tests/support/tempdir.h"

namespace {

constexpr int kReads = 20000;
constexpr const char* kContent = "PORT1 = COM7\n";

// Puts a link to target at path, replacing what is there in one step.
void swapLink(const std::string& path, const std::string& target) {
    const std::string next = path + ".next";
    ::unlink(next.c_str());
    if (::symlink(target.c_str(), next.c_str()) == 0) ::rename(next.c_str(), path.c_str());
}

// A pseudo-terminal whose opens are watched: the device the door must never open.
class WatchedTerminal {
  public:
    WatchedTerminal() {
        int slave = -1;
        char name[128] = {};
        if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0) return;
        ::close(slave);
        path_ = name;
        watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch_ >= 0 && ::inotify_add_watch(watch_, name, IN_OPEN) < 0) {
            ::close(watch_);
            watch_ = -1;
        }
    }
    ~WatchedTerminal() {
        if (watch_ >= 0) ::close(watch_);
        if (master_ >= 0) ::close(master_);
    }
    bool ready() const { return watch_ >= 0; }
    const std::string& path() const { return path_; }
    // Whether the device was opened since it was made (the kernel folds repeated opens into one
    // event, so only whether, not how often).
    bool opened() const {
        alignas(inotify_event) char events[4096];
        for (ssize_t n; (n = ::read(watch_, events, sizeof events)) > 0;) {
            for (char* p = events; p < events + n;
                 p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                if (reinterpret_cast<inotify_event*>(p)->mask & IN_OPEN) return true;
        }
        return false;
    }

  private:
    int master_ = -1;
    int watch_ = -1;
    std::string path_;
};

// A writer waiting in the open of a FIFO for a reader, again each time one lets it through.
class WaitingWriter {
  public:
    explicit WaitingWriter(std::string fifo) : fifo_(std::move(fifo)) {
        thread_ = std::thread([this] {
            while (!stop_) {
                const int fd = ::open(fifo_.c_str(), O_WRONLY | O_CLOEXEC);
                if (fd >= 0 && !stop_) ++letThrough_;
                if (fd >= 0) ::close(fd);
            }
            ended_ = true;
        });
    }
    ~WaitingWriter() {
        stop_ = true;
        // A reader of this side's own frees the open the writer waits in.
        while (!ended_) {
            const int fd = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (fd >= 0) ::close(fd);
        }
        thread_.join();
    }
    int letThrough() const { return letThrough_; }

  private:
    std::string fifo_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    std::atomic<int> letThrough_{0};
    std::thread thread_;
};

TEST(ReadingDoor, ALinkSwappedBetweenAFileAndADeviceOrAFifoNeverOpensEither) {
    for (const bool device : {true, false}) {
        SCOPED_TRACE(device ? "a pseudo-terminal" : "a FIFO with a waiting writer");
        tbtest::TempDir dir;
        const std::string file = dir.write("settings.ini", kContent);
        const std::string link = dir.file("vtports.ini");
        struct stat fileStat {};
        ASSERT_EQ(::stat(file.c_str(), &fileStat), 0);
        WatchedTerminal terminal;
        const std::string fifo = dir.file("fifo");
        std::optional<WaitingWriter> writer;
        if (device) {
            ASSERT_TRUE(terminal.ready());
        } else {
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            writer.emplace(fifo);
        }
        const std::string other = device ? terminal.path() : fifo;
        swapLink(link, file);

        std::atomic<bool> stop{false};
        std::atomic<int> swaps{0};
        std::thread racer([&] {
            for (bool toFile = false; !stop; toFile = !toFile, ++swaps) swapLink(link, toFile ? file : other);
        });
        int read = 0, refused = 0;
        for (int i = 0; i < kReads; ++i) {
            errno = 0;
            const int fd = platform::openForReading(link);
            if (fd < 0) {
                EXPECT_EQ(errno, EINVAL);
                ++refused;
                continue;
            }
            struct stat st {};
            ASSERT_EQ(::fstat(fd, &st), 0);
            EXPECT_EQ(st.st_ino, fileStat.st_ino) << "only the file is read";
            char bytes[64] = {};
            EXPECT_EQ(::read(fd, bytes, sizeof bytes), static_cast<ssize_t>(std::strlen(kContent)));
            ::close(fd);
            ++read;
        }
        stop = true;
        racer.join();
        EXPECT_GT(read, 0);
        EXPECT_GT(refused, 0);
        EXPECT_GT(swaps, 1000) << "the link changed while it was opened";
        if (device) {
            EXPECT_FALSE(terminal.opened());
        } else {
            EXPECT_EQ(writer->letThrough(), 0) << "the waiting writer was let through";
        }
    }
}

}  // namespace
