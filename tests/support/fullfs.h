#pragma once
// A full file system for the tests of what the program does when its disk is full (no space
// left, where /dev/full would only show a refused write): a 64 KiB tmpfs mounted on a folder and
// filled to its last byte. It lives in a mount namespace of the calling thread's own, so no other
// thread of the test program and nothing else on the machine sees it, and it goes when the
// object does or the thread ends. Only root can make one; elsewhere it says why not, for
// GTEST_SKIP.
#include <functional>
#include <string>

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

// Runs body on a thread of its own on which folder is a full file system, and waits for it.
// Empty when the body ran, else why no full file system could be made (the body did not run).
std::string RunOnFullFileSystem(const std::string& folder, const std::function<void()>& body);

}  // namespace tbtest
