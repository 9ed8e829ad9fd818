#pragma once
// A full file system for the tests of what the program does when its disk is full (no space
// left, where /dev/full would only show a refused write): a 64 KiB tmpfs mounted on a folder and
// filled to its last byte. It lives in a mount namespace of the calling thread's own, so no other
// thread of the test program and nothing else on the machine sees it, and it goes when the
// object does or the thread ends. Only root can make one; elsewhere it says why not, for
// GTEST_SKIP.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tbtest {

class FullFileSystem {
  public:
    // Mounts it on folder (an existing one) for the calling thread and the threads it starts
    // from now on; what the folder held is hidden until the object goes.
    explicit FullFileSystem(const std::string& folder);
    ~FullFileSystem();
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool made() const { return why_.empty(); }
    // Why none could be made; empty when it was.
    const std::string& why() const { return why_; }

  private:
    std::string folder_;
    std::string why_;
    bool mounted_ = false;
};

// Fills the full file system at folder to its last byte again, after a test made room in it for
// files of its own (by removing folder/.filler); the error, or empty.
std::string RefillFileSystem(const std::string& folder);

// The names in folder, sorted: what a write that failed may not have left behind.
std::vector<std::string> FolderNames(const std::string& folder);

// Files with old contents on a full file system, for a test of files written whole: room is made
// for them, each is given size bytes of a letter of its own and the disk is filled again, so new
// contents find no room. Made on the thread that sees the full file system (folders on the way
// are made).
class OldFilesOnFullDisk {
  public:
    OldFilesOnFullDisk(const std::string& disk, const std::vector<std::string>& paths,
                       std::size_t size = 8192);
    // The same with the old contents given: (path, contents) pairs.
    OldFilesOnFullDisk(const std::string& disk, std::vector<std::pair<std::string, std::string>> files);
    // Every file holds its old contents, and their folders no name that they did not hold before
    // (no fresh file was left behind); failures name what.
    void expectKept(const std::string& what) const;

  private:
    std::vector<std::string> paths_;
    std::vector<std::string> contents_;
    std::vector<std::pair<std::string, std::vector<std::string>>> folders_;
};

// A file that grows, as its writer uses it, for lines written across a full disk.
struct GrowingFileWriter {
    std::function<void()> open;                              // makes the file (there is room)
    std::function<void(const std::string& text)> writeLine;  // one line, given without its end
    std::function<void()> close;
    std::function<std::string()> path;  // the file, once open
    bool writesOn = true;               // a line that finds room after a refused one is written
};

// Writes lines through writer on a full file system mounted on disk, on a thread of its own:
// "BEFORE-FULL <n>" lines while there is room, until the file's last block has room for part of
// a line only; the disk is filled; "WHILE-FULL <n>" lines (the first is cut where the block ends,
// the others find no room); the disk is given room again; "AFTER-ROOM <n>" lines. Each line ends
// in " END". Checks that the file then holds whole lines only: every line that was written before
// the disk was full, none written while it was, and, for a writer that writes on, every one
// written after. Empty, or why no full file system could be made (nothing was checked).
std::string ExpectWholeLinesAcrossAFullDisk(const std::string& disk, const GrowingFileWriter& writer);

// Runs body on a thread of its own on which folder is a full file system, and waits for it.
// Empty when the body ran, else why no full file system could be made (the body did not run).
std::string RunOnFullFileSystem(const std::string& folder, const std::function<void()>& body);

}  // namespace tbtest
