/*
 * Opens a terminal device in raw mode and exchanges bytes with it under a time limit. The
 * descriptor is the only state: open() closes any earlier one, and a failed open leaves it at -1.
 * The descriptor does not block, so read() waits in poll() against a steady clock and returns what
 * it has at the deadline, possibly less than asked. drain() and ask() build on that.
 */
#include "termioshost.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

namespace {

speed_t speedOf(int baud) {
    switch (baud) {
        case 9600: return B9600;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        case 230400: return B230400;
        case 460800: return B460800;
        case 921600: return B921600;
        default: return B0;
    }
}

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool TermiosHost::open(const std::string& path, int baud) {
    close();
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) return false;
    if (!setBaud(baud)) {
        close();
        return false;
    }
    // Drops bytes queued before the open, so the first read sees only new ones.
    tcflush(fd_, TCIOFLUSH);
    return true;
}

void TermiosHost::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool TermiosHost::setBaud(int baud) {
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&t, speedOf(baud));
    cfsetospeed(&t, speedOf(baud));
    return tcsetattr(fd_, TCSANOW, &t) == 0;
}

bool TermiosHost::write(const std::vector<uint8_t>& bytes) {
    return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

std::vector<uint8_t> TermiosHost::read(size_t n, int timeoutMs) {
    std::vector<uint8_t> got;
    const double end = nowMs() + timeoutMs;
    while (got.size() < n) {
        const double left = end - nowMs();
        if (left <= 0) break;
        pollfd p{fd_, POLLIN, 0};
        // The cast cuts off fractions, so 0.4 ms left would become 0 and spin; adding 1 makes it
        // wait.
        if (poll(&p, 1, static_cast<int>(left) + 1) <= 0) continue;
        uint8_t buf[4096];
        // Never takes more than is still missing, so surplus bytes stay queued for the next read.
        const ssize_t r = ::read(fd_, buf, std::min(sizeof buf, n - got.size()));
        if (r > 0) got.insert(got.end(), buf, buf + r);
    }
    return got;
}

std::vector<uint8_t> TermiosHost::drain(int ms) { return read(1 << 20, ms); }

std::vector<uint8_t> TermiosHost::ask(const std::vector<uint8_t>& request, size_t n, int timeoutMs) {
    if (!write(request)) return {};
    return read(n, timeoutMs);
}
