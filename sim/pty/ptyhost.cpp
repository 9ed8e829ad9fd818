#include "sim/pty/ptyhost.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "sim/pty/ptyspeed.h"

namespace sim {

namespace {

// A host that stops reading gets what a real line would lose: bytes beyond this wait are dropped.
constexpr size_t kBacklogLimit = 256 * 1024;
constexpr int kClosedPollMs = 2;

}  // namespace

double PtyHost::now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

PtyHost::PtyHost(SerialPeer& device, bool lineTime) : device_(device), lineTime_(lineTime) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error(std::string("pseudo-terminal: ") + std::strerror(errno));
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0)
        throw std::runtime_error(std::string("pseudo-terminal name: ") + std::strerror(errno));
    path_ = name;
    // Set the line raw once, then let go: the master reports a hang-up until the host opens it.
    const int slave = open(name, O_RDWR | O_NOCTTY);
    if (slave >= 0) {
        ptyMakeRaw(slave);
        close(slave);
    }
    thread_ = std::thread([this] { run(); });
}

PtyHost::~PtyHost() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(masterMutex_);
    if (master_ >= 0) close(master_);
    if (hungUpKeeper_ >= 0) close(hungUpKeeper_);
}

void PtyHost::hangUp() {
    std::lock_guard<std::mutex> lock(masterMutex_);
    if (master_ < 0) return;
    // A terminal's number is free again once its last end closes, and another process may take
    // it at once: the path would then open someone else's line. Holding a slave end keeps the
    // number taken, so the path stays gone, as a pulled adapter's does.
    if (hungUpKeeper_ < 0) hungUpKeeper_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    close(master_);
    master_ = -1;
    hungUp_ = true;
}

void PtyHost::deliver(std::vector<uint8_t>& out) {
    if (!out.empty()) {
        if (backlog_.size() + out.size() > kBacklogLimit) {
            dropped_ += out.size();
        } else {
            backlog_.insert(backlog_.end(), out.begin(), out.end());
        }
        out.clear();
    }
    while (!backlog_.empty()) {
        const ssize_t n = write(master_, backlog_.data(), backlog_.size());
        if (n <= 0) break;  // full: the rest waits for the host to read
        backlog_.erase(backlog_.begin(), backlog_.begin() + n);
    }
}

void PtyHost::takeHostBytes(const uint8_t* data, size_t n, double now, int baud) {
    const double charSeconds = lineTime_ && baud > 0 ? 10.0 / baud : 0.0;
    for (size_t i = 0; i < n; ++i) {
        hostLineFree_ = std::max(hostLineFree_, now) + charSeconds;
        fromHost_.push_back({hostLineFree_, data[i], baud});
    }
}

void PtyHost::passDueHostBytes(double now) {
    // One byte at a time, each at its own time: the device times frames and gaps by them.
    while (!fromHost_.empty() && fromHost_.front().due <= now) {
        const HostByte b = fromHost_.front();
        fromHost_.pop_front();
        device_.hostBytes(&b.value, 1, b.due, b.baud);
        ++hostBytesDone_;
    }
}

void PtyHost::run() {
    std::vector<uint8_t> out;
    uint8_t buffer[4096];
    while (!stop_) {
        std::unique_lock<std::mutex> lock(masterMutex_);
        if (master_ < 0) {
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        double t = now();
        double wake = device_.nextEventTime(t);
        if (!fromHost_.empty()) wake = std::min(wake, fromHost_.front().due);
        // Sleep until the next packet or reply is due (at most 5 ms), to the microsecond.
        const double wait = std::clamp(wake - t, 0.0, 0.005);
        const timespec timeout{0, static_cast<long>(wait * 1e9)};
        pollfd pfd{master_, static_cast<short>(POLLIN | (backlog_.empty() ? 0 : POLLOUT)), 0};
        lock.unlock();
        const int ready = ppoll(&pfd, 1, &timeout, nullptr);
        lock.lock();
        if (master_ < 0) continue;
        t = now();
        if (ready > 0 && (pfd.revents & POLLHUP) && !(pfd.revents & POLLIN)) {
            // A serial port's close waits for its output to leave: what the host sent before it
            // closed is already on the wire and still reaches the device, then the host is gone.
            passDueHostBytes(t);
            if (hostOpen_ && fromHost_.empty()) {
                hostOpen_ = false;
                backlog_.clear();
                device_.hostClosed(t);
            }
            // The device lives on while nobody listens; its output goes nowhere.
            device_.advance(t, out);
            dropped_ += out.size();
            out.clear();
            const double next = fromHost_.empty() ? t + kClosedPollMs / 1000.0 : fromHost_.front().due;
            lock.unlock();
            std::this_thread::sleep_for(
                std::chrono::duration<double>(std::clamp(next - t, 0.0, kClosedPollMs / 1000.0)));
            continue;
        }
        if (!hostOpen_) {
            hostOpen_ = true;
            hostBaud_ = 0;
            device_.hostOpened(t);
        }
        // The host may change its speed without sending: the device then hears it at the new one.
        if (const int baud = ptyHostBaud(master_); baud > 0 && baud != hostBaud_) {
            hostBaud_ = baud;
            device_.hostSpeedChanged(baud, t);
        }
        if (ready > 0 && (pfd.revents & POLLIN)) {
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n > 0) takeHostBytes(buffer, static_cast<size_t>(n), t, ptyHostBaud(master_));
        }
        t = now();
        passDueHostBytes(t);
        device_.advance(t, out);
        deliver(out);
    }
}

}  // namespace sim
