#include "tests/support/fullfs.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

namespace tbtest {

namespace {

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
        while (::write(fd, block.data(), size) > 0) {
        }
        if (errno != ENOSPC) {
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
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why_ = failed("making the mounts private");
        return;
    }
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
        why_ = failed("mounting a 64 KiB tmpfs on " + folder);
        return;
    }
    mounted_ = true;
    why_ = fill(folder);
}

FullFileSystem::~FullFileSystem() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

std::string RefillFileSystem(const std::string& folder) {
    return fill(folder);
}

std::string RunOnFullFileSystem(const std::string& folder, const std::function<void()>& body) {
    std::string why;
    std::thread runner([&] {
        FullFileSystem full(folder);
        why = full.why();
        if (full.made()) body();
    });
    runner.join();
    return why;
}

}  // namespace tbtest
