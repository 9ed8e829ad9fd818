/*
 * Makes a tiny tmpfs with no space left and checks on it that old files survive and growing files
 * hold whole lines. FullFileSystem moves the calling thread into its own mount namespace, mounts
 * there and lets fill use up the space; RunOnFullFileSystem does so on a short-lived thread, which
 * leaves its caller's mounts alone. The file .filler acts as the switch between the two states:
 * removing it gives room, and fill writes it again.
 */
#include "tests/support/fullfs.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace tbtest {

namespace {

// Reads errno, so it has to run before another call can overwrite it.
std::string failed(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Writes until the file system refuses; the error, or empty once it is full.
std::string fill(const std::string& folder) {
    const std::string path = folder + "/.filler";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return failed("creating " + path);
    const std::vector<char> block(4096, 'f');
    // Whole blocks first, then single bytes into whatever the last one left.
    for (std::size_t size : {block.size(), std::size_t{1}}) {
        // A short write still returns more than 0, so the loop goes on until a write fails
        // outright, which sets the errno tested next.
        while (::write(fd, block.data(), size) > 0) {
        }
        if (errno != ENOSPC) {
            // The message is made before close, which may change errno.
            const std::string why = failed("filling " + path);
            ::close(fd);
            return why;
        }
    }
    ::close(fd);
    return {};
}

}  // namespace

FullFileSystem::FullFileSystem(const std::string& folder) : folder_(folder) {
    if (::geteuid() != 0) {
        why_ = "a full file system needs root to mount a tmpfs";
        return;
    }
    // The thread's own mount namespace, whose mounts reach no other.
    if (::unshare(CLONE_NEWNS) != 0) {
        why_ = failed("unshare(CLONE_NEWNS)");
        return;
    }
    // A new namespace can still share mount events with the one it was copied from; without this
    // step the tmpfs could show up outside the thread.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why_ = failed("making the mounts private");
        return;
    }
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
        why_ = failed("mounting a 64 KiB tmpfs on " + folder);
        return;
    }
    // Set before filling, so the destructor unmounts even when fill fails and why_ reports an
    // error.
    mounted_ = true;
    why_ = fill(folder);
}

FullFileSystem::~FullFileSystem() {
    // A detaching unmount succeeds even while a file on the tmpfs is still open.
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

std::string RefillFileSystem(const std::string& folder) {
    return fill(folder);
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code err;
    for (const auto& entry : std::filesystem::directory_iterator(folder, err))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, and expectKept compares two listings element by element.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {
// The letter follows from the number of files already listed: the first is all 'a', the second all
// 'b', and the 27th 'a' again.
std::vector<std::pair<std::string, std::string>> lettered(const std::vector<std::string>& paths,
                                                          std::size_t size) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& path : paths)
        files.emplace_back(path, std::string(size, 'a' + files.size() % 26));
    return files;
}
}  // namespace

OldFilesOnFullDisk::OldFilesOnFullDisk(const std::string& disk, const std::vector<std::string>& paths,
                                       std::size_t size)
    : OldFilesOnFullDisk(disk, lettered(paths, size)) {}

OldFilesOnFullDisk::OldFilesOnFullDisk(const std::string& disk,
                                       std::vector<std::pair<std::string, std::string>> files) {
    namespace fs = std::filesystem;
    fs::remove(disk + "/.filler");
    for (auto& [path, contents] : files) {
        fs::create_directories(fs::path(path).parent_path());
        // The temporary stream closes at the end of the statement, so the contents have taken
        // their room before the disk is refilled.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
        paths_.push_back(path);
        contents_.push_back(std::move(contents));
    }
    EXPECT_EQ(RefillFileSystem(disk), "") << disk;
    // Folders are listed after the refill, so .filler is among the names if a file lies directly
    // on the disk. Each folder is listed once, however many files share it.
    for (const std::string& path : paths_) {
        const std::string folder = fs::path(path).parent_path().string();
        bool known = false;
        for (const auto& f : folders_) known = known || f.first == folder;
        if (!known) folders_.emplace_back(folder, FolderNames(folder));
    }
}

void OldFilesOnFullDisk::expectKept(const std::string& what) const {
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        std::ifstream in(paths_[i], std::ios::binary);
        const std::string now{std::istreambuf_iterator<char>(in), {}};
        // Comparing inside EXPECT_TRUE keeps a failure message to the two sizes instead of
        // printing both contents.
        EXPECT_TRUE(now == contents_[i]) << what << ": " << paths_[i] << " holds " << now.size()
                                         << " bytes, not its old " << contents_[i].size();
    }
    for (const auto& [folder, names] : folders_)
        EXPECT_EQ(FolderNames(folder), names) << what << ": a fresh file left in " << folder;
}

namespace {
constexpr const char* kMarkers[] = {"BEFORE-FULL", "WHILE-FULL", "AFTER-ROOM"};
constexpr std::size_t kLineLength = 400;  // longer than the room the last block is left with
constexpr long long kRoomLeft = 300;      // at most, in the last block once the disk is filled

// A line of about length characters: the marker, its number, filling, " END".
std::string markedLine(const char* marker, int n, std::size_t length) {
    std::string line = std::string(marker) + " " + std::to_string(n) + " ";
    // For length 400, "BEFORE-FULL 0 " takes 14 characters and " END" 4, so 382 fill characters
    // follow. The comparison keeps the unsigned subtraction from wrapping; a length that is too
    // small still gets one 'x'.
    line.append(length > line.size() + 4 ? length - line.size() - 4 : 1, 'x');
    return line + " END";
}

long long fileSize(const std::string& path) {
    std::error_code err;
    const auto size = std::filesystem::file_size(path, err);
    // A file that does not exist yet counts as empty.
    return err ? 0 : static_cast<long long>(size);
}

// The lines of text that hold marker, each checked to be whole: one marker, its " END" at the end.
int countWholeLines(const std::string& text, const char* marker) {
    int count = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        int markers = 0;
        // All the markers are counted, not just the requested one, because a cut line with the
        // next one run into it holds two.
        for (const char* m : kMarkers)
            for (std::size_t at = line.find(m); at != std::string::npos; at = line.find(m, at + 1)) ++markers;
        if (markers > 0) {
            EXPECT_EQ(markers, 1) << "lines glued together: " << line;
            EXPECT_TRUE(line.size() >= 4 && line.compare(line.size() - 4, 4, " END") == 0)
                << "a torn line: " << line;
        }
        if (line.find(marker) != std::string::npos) ++count;
        start = end + 1;
    }
    return count;
}
}  // namespace

std::string ExpectWholeLinesAcrossAFullDisk(const std::string& disk, const GrowingFileWriter& writer) {
    std::string content;
    int before = 0;
    constexpr int kWhileFull = 3, kAfterRoom = 3;
    const std::string skipped = RunOnFullFileSystem(disk, [&] {
        std::filesystem::remove(disk + "/.filler");
        writer.open();
        const long long block = ::sysconf(_SC_PAGESIZE);  // a tmpfs gives room by the page
        for (;;) {
            // With 4096-byte pages and 401 bytes a line, nine lines make 3609 and leave 487. The
            // next is given min(400, 487 - 300 + 50) = 237 characters, and the 249 bytes then left
            // end the loop.
            const long long left = block - fileSize(writer.path()) % block;
            if (left <= kRoomLeft) break;
            // Short of the room to leave when the block has little more; a line's own prefix and
            // end take less than 50 characters.
            const long long length = std::min<long long>(kLineLength, left - kRoomLeft + 50);
            writer.writeLine(markedLine("BEFORE-FULL", before++, static_cast<std::size_t>(length)));
            // A failed ASSERT leaves just this lambda; the checks after it still run, on empty
            // content.
            ASSERT_LT(before, 100) << "the file does not grow";
        }
        // The filler cannot take the rest of the file's last page, so the first line written now
        // finds part of the room it needs.
        ASSERT_EQ(RefillFileSystem(disk), "");
        for (int n = 0; n < kWhileFull; ++n) writer.writeLine(markedLine("WHILE-FULL", n, kLineLength));
        std::filesystem::remove(disk + "/.filler");
        for (int n = 0; n < kAfterRoom; ++n) writer.writeLine(markedLine("AFTER-ROOM", n, kLineLength));
        writer.close();
        // Read here because the mount is gone once the body has returned.
        std::ifstream in(writer.path(), std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), {});
    });
    if (!skipped.empty()) return skipped;
    EXPECT_TRUE(content.empty() || content.back() == '\n') << "the file ends in a torn line";
    EXPECT_EQ(countWholeLines(content, "BEFORE-FULL"), before) << "a line written before the disk was full";
    EXPECT_EQ(countWholeLines(content, "WHILE-FULL"), 0) << "a line the disk had no room for";
    EXPECT_EQ(countWholeLines(content, "AFTER-ROOM"), writer.writesOn ? kAfterRoom : 0);
    return {};
}

std::string RunOnFullFileSystem(const std::string& folder, const std::function<void()>& body) {
    std::string why;
    // The new namespace belongs to this thread and ends with it. Capturing why by reference works
    // because join comes before the return.
    std::thread runner([&] {
        FullFileSystem full(folder);
        why = full.why();
        if (full.made()) body();
    });
    runner.join();
    return why;
}

}  // namespace tbtest
