/*
 * Records each fsync made while a watch is on, then passes it to the real one. The record is
 * global: a new watch clears it, and the end of a watch stops the recording, so watches must not
 * overlap.
 */
#include "tests/platform/fsyncwatch.h"

#include <sys/stat.h>

#include <mutex>

extern "C" int __real_fsync(int fd);

namespace {
std::mutex g_mutex;
bool g_watching = false;
std::string g_watchedName;
std::vector<tbtest::Flushed> g_flushed;
}  // namespace

extern "C" int __wrap_fsync(int fd) {
    {
        std::lock_guard lock(g_mutex);
        struct stat file {};
        if (g_watching && ::fstat(fd, &file) == 0) {
            struct stat name {};
            // lstat does not follow a link, so a link under the watched name gives its own inode.
            const bool held = ::lstat(g_watchedName.c_str(), &name) == 0;
            g_flushed.push_back({file.st_dev, file.st_ino, S_ISDIR(file.st_mode), held ? name.st_ino : 0});
        }
    }
    // Called after the lock is released, so a slow flush does not hold up other threads.
    return __real_fsync(fd);
}

namespace tbtest {

FsyncWatch::FsyncWatch(std::string watchedName) {
    std::lock_guard lock(g_mutex);
    g_watching = true;
    g_watchedName = std::move(watchedName);
    g_flushed.clear();
}

FsyncWatch::~FsyncWatch() {
    std::lock_guard lock(g_mutex);
    g_watching = false;
}

std::vector<Flushed> FsyncWatch::flushed() const {
    std::lock_guard lock(g_mutex);
    return g_flushed;
}

}  // namespace tbtest
