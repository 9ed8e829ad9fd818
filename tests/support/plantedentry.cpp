/*
 * Puts a link or a FIFO where a program expects a plain file, then tells whether the program
 * reached past it. The constructor clears the path, writes a target file into the separate folder
 * outside_ and plants the entry; outsideUntouched and stillInPlace later compare that folder and
 * the entry with what was planted. runsWithoutWaiting runs the program's call on a second thread,
 * since opening a FIFO can block until its other end is opened.
 */
#include "tests/support/plantedentry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace tbtest {

namespace {
constexpr const char* kTargetName = "target.txt";
constexpr const char* kNowhereName = "nothing.txt";
constexpr const char* kFifoName = "fifo";
}  // namespace

const char* describe(Planted kind) {
    switch (kind) {
        case Planted::LinkToFileOutside:
            return "a link to a file outside";
        case Planted::DanglingLinkOutside:
            return "a dangling link to a place outside";
        case Planted::Fifo:
            return "a FIFO";
        case Planted::LinkToFifoOutside:
            return "a link to a FIFO outside";
    }
    // Reached just for a value outside the enum.
    return "?";
}

PlantedEntry::PlantedEntry(Planted kind, std::string path, std::string outsideContent)
    : kind_(kind),
      path_(std::move(path)),
      content_(outsideContent.empty() ? kOutsideContent : outsideContent) {
    std::error_code ignored;
    // Removing a link takes away the link and leaves its target. An error is ignored here because
    // an entry still in the way makes symlink or mkfifo fail below, which is reported.
    std::filesystem::remove_all(path_, ignored);
    // Written for each kind, even where the entry does not lead to it, so that outsideUntouched
    // has something to compare.
    outside_.write(kTargetName, content_);
    int planted = -1;
    switch (kind_) {
        case Planted::LinkToFileOutside:
            planted = ::symlink(outside_.file(kTargetName).c_str(), path_.c_str());
            break;
        case Planted::DanglingLinkOutside:
            planted = ::symlink(outside_.file(kNowhereName).c_str(), path_.c_str());
            break;
        case Planted::Fifo:
            planted = ::mkfifo(path_.c_str(), 0644);
            break;
        case Planted::LinkToFifoOutside:
            planted = ::mkfifo(outside_.file(kFifoName).c_str(), 0644);
            if (planted == 0) planted = ::symlink(outside_.file(kFifoName).c_str(), path_.c_str());
            break;
    }
    if (planted != 0)
        ADD_FAILURE() << "could not plant " << describe(kind_) << " at " << path_ << ": "
                      << std::strerror(errno);
}

PlantedEntry::~PlantedEntry() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

bool PlantedEntry::outsideUntouched() const {
    if (outside_.read(kTargetName) != content_) return false;
    // Nothing beside the target: no file appeared behind the dangling link, nor anywhere else.
    for (const auto& entry : std::filesystem::directory_iterator(outside_.path())) {
        // Names alone are compared, so the FIFO is not opened, which could block.
        const bool planted = kind_ == Planted::LinkToFifoOutside && entry.path().filename() == kFifoName;
        if (entry.path().filename() != kTargetName && !planted) return false;
    }
    return true;
}

bool PlantedEntry::stillInPlace() const {
    struct stat st {};
    // lstat describes the entry itself; stat would follow a link and report its target, or fail on
    // the dangling one.
    if (::lstat(path_.c_str(), &st) != 0) return false;
    if (kind_ == Planted::Fifo) return S_ISFIFO(st.st_mode);
    std::error_code err;
    const std::string to = std::filesystem::read_symlink(path_, err).string();
    const char* name = kind_ == Planted::LinkToFileOutside   ? kTargetName
                       : kind_ == Planted::LinkToFifoOutside ? kFifoName
                                                             : kNowhereName;
    return S_ISLNK(st.st_mode) && to == outside_.file(name);
}

// body must not throw, as an exception leaving a thread ends the process.
bool PlantedEntry::runsWithoutWaiting(const std::function<void()>& body, double seconds) const {
    std::atomic<bool> done{false};
    std::thread runner([&] {
        body();
        done = true;
    });
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(seconds));
    while (!done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Taken before the FIFO is freed, so a body that ends later through that help still gives
    // false.
    const bool inTime = done;
    if (!inTime && (kind_ == Planted::Fifo || kind_ == Planted::LinkToFifoOutside)) {
        // A writer freed here may write on after this side has closed again.
        ::signal(SIGPIPE, SIG_IGN);
        // Repeated because body may open the FIFO more than once.
        while (!done) {
            // Opened for both sides (through the link, too), it frees an open waiting for either.
            const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // Closing lets a reader that got through see end of file once no other writer is left.
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    runner.join();
    return inTime;
}

}  // namespace tbtest
