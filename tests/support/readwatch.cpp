/*
 * Collects the names of files read in a folder from a fanotify group. The constructor marks the
 * folder or leaves a reason in why_; filesRead then empties the event queue into read_, which
 * keeps its names from call to call.
 */
#include "tests/support/readwatch.h"

#include <fcntl.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tbtest {

ReadWatch::ReadWatch(const std::string& folder) {
    if (::geteuid() != 0) {
        why_ = "watching reads needs root (fanotify)";
        return;
    }
    fd_ = ::fanotify_init(FAN_CLASS_NOTIF | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        why_ = std::string("fanotify_init: ") + std::strerror(errno);
        return;
    }
    // FAN_EVENT_ON_CHILD brings in the files directly inside the folder; without it the mark
    // covers the folder alone.
    if (::fanotify_mark(fd_, FAN_MARK_ADD, FAN_ACCESS | FAN_EVENT_ON_CHILD, AT_FDCWD, folder.c_str()) != 0)
        why_ = "watching " + folder + ": " + std::strerror(errno);
}

ReadWatch::~ReadWatch() {
    if (fd_ >= 0) ::close(fd_);
}

std::set<std::string> ReadWatch::filesRead() {
    alignas(fanotify_event_metadata) char events[8192];
    for (;;) {
        const ssize_t n = fd_ >= 0 ? ::read(fd_, events, sizeof events) : -1;
        if (n <= 0) break;
        ssize_t left = n;
        for (auto* e = reinterpret_cast<fanotify_event_metadata*>(events); FAN_EVENT_OK(e, left);
             e = FAN_EVENT_NEXT(e, left)) {
            // An overflow event carries no descriptor, so there is nothing to name or close.
            if (e->fd < 0) continue;
            std::error_code err;
            const auto path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(e->fd), err);
            if (!err) read_.insert(path.filename().string());
            ::close(e->fd);
        }
    }
    return read_;
}

}  // namespace tbtest
