#include "platform/serialdevice.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cmath>

#include "platform/baudrate.h"
#include "platform/clock.h"
#include "platform/linepeer.h"

namespace platform {
namespace {

// Milliseconds left until a monotonic deadline, for poll().
int msUntil(double deadline) {
    double left = deadline - monotonicSeconds();
    if (left <= 0) return 0;
    return static_cast<int>(std::ceil(left * 1000.0));
}

// Pseudo-terminals carry no modem lines; the kernel answers these for them.
bool noModemLines(int err) {
    return err == ENOTTY || err == EINVAL;
}

}  // namespace

bool SerialDevice::open(const std::string& path) {
    close();
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        errno = err;
        return false;
    }
    // Not every openable file is a terminal; the settings step reports that.
    ioctl(fd, TIOCEXCL);
    fd_ = fd;
    peer_ = findLinePeer(path);
    return true;
}

void SerialDevice::close() {
    if (fd_ < 0) return;
    int saved = errno;
    if (peer_) {
        peer_->hostLineChanged(TIOCM_DTR, false);
        peer_->hostLineChanged(TIOCM_RTS, false);
    }
    // A pseudo-terminal's state outlives our close; leave it openable for the next user.
    ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
    peer_.reset();
    errno = saved;
}

bool SerialDevice::readSettings() {
    termios tio;
    return tcgetattr(fd_, &tio) == 0;
}

bool SerialDevice::applyRawSettings(unsigned baud) {
    termios tio;
    if (tcgetattr(fd_, &tio) != 0) return false;
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | CSIZE);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    // With O_NONBLOCK an empty line then reads EAGAIN, and end of file means the far end hung up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd_, TCSANOW, &tio) != 0) return false;
    if (!setBaudRate(fd_, baud)) return false;
    for (int line : {TIOCM_DTR, TIOCM_RTS}) {
        if (!setLine(line, true) && !(peer_ == nullptr && noModemLines(errno))) return false;
    }
    return true;
}

bool SerialDevice::setSpeed(unsigned baud) {
    return setBaudRate(fd_, baud);
}

bool SerialDevice::getSpeed(unsigned& baud) {
    return getBaudRate(fd_, baud);
}

bool SerialDevice::flushInput() {
    return tcflush(fd_, TCIFLUSH) == 0;
}

bool SerialDevice::inputQueue(int& count) {
    return ioctl(fd_, FIONREAD, &count) == 0;
}

ssize_t SerialDevice::read(void* buf, size_t n) {
    if (n == 0) return 0;
    ssize_t got = ::read(fd_, buf, n);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    if (got == 0) {
        errno = EIO;  // a hung-up terminal reads end of file
        return -1;
    }
    return got;
}

bool SerialDevice::write(const void* data, size_t n, double deadline, bool drain, size_t* written) {
    auto* p = static_cast<const unsigned char*>(data);
    size_t scratch = 0;
    size_t& done = written ? *written : scratch;
    done = 0;
    while (n > 0) {
        ssize_t put = ::write(fd_, p, n);
        if (put > 0) {
            p += put;
            n -= static_cast<size_t>(put);
            done += static_cast<size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && errno != EAGAIN) return false;
        int wait = msUntil(deadline);
        if (wait == 0) {
            errno = ETIMEDOUT;
            return false;
        }
        pollfd pfd{fd_, POLLOUT, 0};
        if (poll(&pfd, 1, wait) < 0 && errno != EINTR) return false;
        if (pfd.revents & (POLLERR | POLLNVAL)) {
            errno = EIO;
            return false;
        }
    }
    if (!drain) return true;
    // The driver's output queue empties as the bytes leave; a terminal that cannot tell
    // (a pseudo-terminal hands bytes straight across) counts as sent.
    for (;;) {
        int queued = 0;
        if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) return true;
        if (monotonicSeconds() >= deadline) {
            errno = ETIMEDOUT;
            return false;
        }
        sleepSeconds(0.001);
    }
}

bool SerialDevice::setLine(int tiocmLine, bool on) {
    if (peer_) {
        peer_->hostLineChanged(tiocmLine, on);
        return true;
    }
    int bits = tiocmLine;
    return ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

bool SerialDevice::getLines(int& bits) {
    if (peer_) {
        bits = peer_->deviceLines();
        return true;
    }
    return ioctl(fd_, TIOCMGET, &bits) == 0;
}

}  // namespace platform
