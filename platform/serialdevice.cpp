#include "platform/serialdevice.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "platform/baudrate.h"
#include "platform/clock.h"
#include "platform/linepeer.h"
#include "platform/testline.h"

namespace platform {
namespace {

constexpr double kLongestDrainPoll = 0.001;
// A simulated device takes the host's last byte within tens of microseconds after its line time
// has passed; a coarser poll would hold every drained write well past its line time.
constexpr double kCarriedPoll = 0.00001;

// Milliseconds left until a monotonic deadline, for poll().
int msUntil(double deadline) {
    double left = deadline - monotonicSeconds();
    if (left <= 0) return 0;
    return static_cast<int>(std::ceil(left * 1000.0));
}

// Waits until the host's bytes have left a simulated line (free), as a drain would; ETIMEDOUT
// when that is past the deadline.
bool waitLineFree(double free, double deadline) {
    if (free <= monotonicSeconds()) return true;
    if (free > deadline) {
        sleepUntil(deadline);
        errno = ETIMEDOUT;
        return false;
    }
    sleepUntil(free);
    return true;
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
    peerLineFree_ = -1e300;
    return true;
}

bool SerialDevice::openLine(std::shared_ptr<TestLine> line) {
    close();
    if (!line) {
        errno = ENODEV;
        return false;
    }
    line_ = std::move(line);
    lineBaud_ = 0;
    return true;
}

void SerialDevice::close() {
    if (line_) {
        int saved = errno;
        const double now = monotonicSeconds();
        line_->hostLineChanged(TIOCM_DTR, false, now);
        line_->hostLineChanged(TIOCM_RTS, false, now);
        line_.reset();
        errno = saved;
        return;
    }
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
    if (line_) return true;
    termios tio;
    return tcgetattr(fd_, &tio) == 0;
}

bool SerialDevice::applyRawSettings(unsigned baud) {
    if (line_) {
        lineBaud_ = baud;
        line_->hostSpeedChanged(static_cast<int>(baud), monotonicSeconds());
        // A line without modem lines is set up like a pseudo-terminal without a line peer.
        for (int line : {TIOCM_DTR, TIOCM_RTS}) line_->hostLineChanged(line, true, monotonicSeconds());
        return true;
    }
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
    lineBaud_ = baud;
    for (int line : {TIOCM_DTR, TIOCM_RTS}) {
        if (!setLine(line, true) && !(peer_ == nullptr && noModemLines(errno))) return false;
    }
    return true;
}

bool SerialDevice::setSpeed(unsigned baud) {
    if (line_) {
        lineBaud_ = baud;
        line_->hostSpeedChanged(static_cast<int>(baud), monotonicSeconds());
        return true;
    }
    if (!setBaudRate(fd_, baud)) return false;
    lineBaud_ = baud;
    return true;
}

bool SerialDevice::getSpeed(unsigned& baud) {
    if (line_) {
        baud = lineBaud_;
        return true;
    }
    return getBaudRate(fd_, baud);
}

bool SerialDevice::flushInput() {
    if (line_) {
        unsigned char scrap[256];
        const double now = monotonicSeconds();
        while (line_->takeDue(now, scrap, sizeof scrap) > 0) {
        }
        return true;
    }
    return tcflush(fd_, TCIFLUSH) == 0;
}

bool SerialDevice::inputQueue(int& count) {
    if (line_) {
        count = line_->inputCount(monotonicSeconds());
        return true;
    }
    return ioctl(fd_, FIONREAD, &count) == 0;
}

bool SerialDevice::waitReadable(double seconds) {
    if (line_) {
        const double deadline = monotonicSeconds() + (seconds > 0 ? seconds : 0);
        for (;;) {
            const double now = monotonicSeconds();
            if (line_->inputCount(now) > 0) return true;
            if (now >= deadline) return false;
            double next = line_->nextByteTime(now);
            sleepUntil(next > now && next < deadline ? next : deadline);
        }
    }
    pollfd pfd{fd_, POLLIN, 0};
    const double wait = seconds > 0 ? seconds : 0;
    const timespec timeout{static_cast<time_t>(wait), static_cast<long>((wait - std::floor(wait)) * 1e9)};
    return ppoll(&pfd, 1, &timeout, nullptr) > 0 && (pfd.revents & POLLIN);
}

ssize_t SerialDevice::read(void* buf, size_t n) {
    if (n == 0) return 0;
    if (line_) {
        if (line_->hungUp()) {
            errno = EIO;
            return -1;
        }
        return static_cast<ssize_t>(line_->takeDue(monotonicSeconds(), static_cast<unsigned char*>(buf), n));
    }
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
    if (line_) {
        // The line takes the bytes at once and carries them at its rate, as a terminal's driver
        // does; a drain waits until they have left.
        if (line_->hungUp() || !line_->hostBytes(p, n, monotonicSeconds(), static_cast<int>(lineBaud_))) {
            errno = EIO;
            return false;
        }
        done = n;
        return !drain || waitLineFree(line_->hostLineFree(monotonicSeconds()), deadline);
    }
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
    // A pseudo-terminal hands bytes straight across: its line peer, when it has one, says when a
    // wire would have carried them.
    if (peer_ && done > 0)
        peerLineFree_ = peer_->hostBytesWritten(done, static_cast<int>(lineBaud_), monotonicSeconds());
    if (!drain) return true;
    // The driver's output queue empties as the bytes leave; a terminal that cannot tell
    // counts as sent, unless its line peer says otherwise.
    for (;;) {
        int queued = 0;
        if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) return waitPeerCarried(deadline);
        if (monotonicSeconds() >= deadline) {
            errno = ETIMEDOUT;
            return false;
        }
        // The queued bytes' own line time, so a short frame is not held a whole millisecond.
        const double left = lineBaud_ > 0 ? queued * 10.0 / lineBaud_ : kLongestDrainPoll;
        sleepSeconds(std::min(kLongestDrainPoll, left));
    }
}

bool SerialDevice::waitPeerCarried(double deadline) {
    if (!peer_) return true;
    if (!waitLineFree(peerLineFree_, deadline)) return false;
    while (!peer_->hostBytesCarried()) {
        if (monotonicSeconds() >= deadline) {
            errno = ETIMEDOUT;
            return false;
        }
        sleepSeconds(kCarriedPoll);
    }
    return true;
}

bool SerialDevice::setLine(int tiocmLine, bool on) {
    if (line_) {
        if (line_->hostLineChanged(tiocmLine, on, monotonicSeconds())) return true;
        errno = ENOTTY;
        return false;
    }
    if (peer_) {
        peer_->hostLineChanged(tiocmLine, on);
        return true;
    }
    int bits = tiocmLine;
    return ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

bool SerialDevice::getLines(int& bits) {
    if (line_) {
        if (line_->deviceLines(monotonicSeconds(), &bits)) return true;
        errno = ENOTTY;
        return false;
    }
    if (peer_) {
        bits = peer_->deviceLines();
        return true;
    }
    return ioctl(fd_, TIOCMGET, &bits) == 0;
}

}  // namespace platform
