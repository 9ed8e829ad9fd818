/*
 * Plays the device end of a serial line on the master of a pseudo-terminal. The master does not
 * block, so write and read each try the call first, then poll in slices of at most 10 ms until a
 * deadline set at entry. readExactly and readUntilQuiet are loops over read, each with a deadline
 * of its own.
 */
#include "tests/support/ptypair.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "platform/baudrate.h"
#include "platform/clock.h"

namespace tbtest {
namespace {

// Rounds up, so that 0 means the deadline has passed: 0.4 ms left gives 1, and 250 ms gives 251.
int msLeft(double deadline) {
    double left = deadline - platform::monotonicSeconds();
    return left <= 0 ? 0 : static_cast<int>(left * 1000.0) + 1;
}

}  // namespace

PtyPair::PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("ptsname failed");
    slave_ = name;
    // The master's settings are the line's: raw, so that nothing is echoed or translated.
    termios tio;
    if (tcgetattr(master_, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(master_, TCSANOW, &tio);
    }
}

PtyPair::~PtyPair() {
    hangUp();
}

bool PtyPair::write(std::string_view bytes, double timeout) {
    double deadline = platform::monotonicSeconds() + timeout;
    while (!bytes.empty()) {
        ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        // EAGAIN is a full buffer and EINTR an interrupted call, both worth another try; other
        // errors end the call, though earlier bytes may have gone out.
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        int wait = msLeft(deadline);
        if (wait == 0) return false;
        pollfd pfd{master_, POLLOUT, 0};
        poll(&pfd, 1, std::min(wait, 10));
    }
    return true;
}

// After hangUp the descriptor is -1, which poll skips, so the call waits out its time and returns
// an empty string.
std::string PtyPair::read(size_t max, double timeout) {
    std::string out;
    double deadline = platform::monotonicSeconds() + timeout;
    out.resize(max);
    for (;;) {
        ssize_t n = ::read(master_, out.data(), max);
        if (n > 0) {
            out.resize(static_cast<size_t>(n));
            return out;
        }
        int wait = msLeft(deadline);
        if (wait == 0) return {};
        // While no one holds the slave open the master reads EIO and polls as hung up; wait a
        // little instead of spinning.
        pollfd pfd{master_, POLLIN, 0};
        if (poll(&pfd, 1, std::min(wait, 10)) > 0 && !(pfd.revents & POLLIN)) platform::sleepSeconds(0.001);
    }
}

std::string PtyPair::readExactly(size_t n, double timeout) {
    std::string out;
    double deadline = platform::monotonicSeconds() + timeout;
    while (out.size() < n) {
        double left = deadline - platform::monotonicSeconds();
        if (left <= 0) break;
        // Asks for the missing count, so later bytes stay queued for the next read.
        out += read(n - out.size(), left);
    }
    return out;
}

std::string PtyPair::readUntilQuiet(double quietSeconds, double timeout) {
    std::string out;
    double deadline = platform::monotonicSeconds() + timeout;
    // Checked between reads, so the call can outlast timeout by up to about quietSeconds.
    while (platform::monotonicSeconds() < deadline) {
        std::string more = read(65536, quietSeconds);
        if (more.empty()) break;
        out += more;
    }
    return out;
}

void PtyPair::hangUp() {
    if (master_ >= 0) ::close(master_);
    // Makes a second call, such as the destructor's, do nothing.
    master_ = -1;
}

unsigned PtyPair::lineSpeed() const {
    unsigned baud = 0;
    platform::getBaudRate(master_, baud);
    return baud;
}

}  // namespace tbtest
