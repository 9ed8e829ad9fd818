// The simulated station on a pseudo-terminal: a host opening the terminal raw talks to it, its
// line peer is registered for a host in this process, and a hang-up reaches the host.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

#include "platform/clock.h"
#include "platform/linepeer.h"
#include "platform/serialdevice.h"
#include "sim/stations/ptystation.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The host's end of the terminal, raw at 115200.
class Host {
  public:
    explicit Host(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
        termios tio{};
        if (fd_ >= 0 && tcgetattr(fd_, &tio) == 0) {
            cfmakeraw(&tio);
            cfsetspeed(&tio, B115200);
            tcsetattr(fd_, TCSANOW, &tio);
        }
    }
    ~Host() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    void send(const Bytes& b) { ASSERT_EQ(write(fd_, b.data(), b.size()), static_cast<ssize_t>(b.size())); }
    // Up to n bytes, waiting at most 2 s for each.
    Bytes read(size_t n) {
        Bytes got;
        while (got.size() < n) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0) break;
            uint8_t b[64];
            const ssize_t r = ::read(fd_, b, std::min(sizeof b, n - got.size()));
            if (r <= 0) break;
            got.insert(got.end(), b, b + r);
        }
        return got;
    }
    // What a read gives once the line has hung up: errno, or -1 for the end of file.
    int readError() {
        pollfd p{fd_, POLLIN, 0};
        poll(&p, 1, 2000);
        uint8_t b;
        const ssize_t r = ::read(fd_, &b, 1);
        return r < 0 ? errno : (r == 0 ? -1 : 0);
    }

  private:
    int fd_;
};

sim::StationDeviceConfig device(uint8_t address) {
    sim::StationDeviceConfig c;
    c.address = address;
    return c;
}

TEST(PtyStation, AHostOnTheTerminalTalksToTheDevices) {
    sim::PtyStation station;
    station.bus().addDevice(device(0));
    station.bus().addDevice(device(2));
    Host host(station.path());
    ASSERT_TRUE(host.ok());
    host.send({0xA5, 0x20, 0x3B});
    EXPECT_EQ(host.read(1), Bytes{0x20});
    host.send({0xA5, 0x01, 0x00, 0x5A});
    EXPECT_EQ(host.read(3), (Bytes{0x01, 0x01, 0xFE}));
}

TEST(PtyStation, TheBusIsItsTerminalsLinePeerUnlessToldOtherwise) {
    {
        sim::PtyStation station;
        auto peer = platform::findLinePeer(station.path());
        ASSERT_NE(peer, nullptr);
        peer->hostLineChanged(TIOCM_DTR, false);
        EXPECT_FALSE(station.bus().powered());
        EXPECT_EQ(peer->deviceLines(), 0);
    }
    sim::PtyStation plain({}, false);
    EXPECT_EQ(platform::findLinePeer(plain.path()), nullptr);
    EXPECT_TRUE(plain.bus().powered());
}

// A pseudo-terminal takes the host's bytes at once; the station's line peer keeps the wire's
// time, so a burst of drained writes keeps to the line instead of piling up before the devices.
TEST(PtyStation, TheHostsDrainedWritesWaitForTheLine) {
    sim::PtyStation station;
    platform::SerialDevice host;
    ASSERT_TRUE(host.open(station.path()));
    ASSERT_TRUE(host.applyRawSettings(115200));
    constexpr int kFrames = 100;
    const Bytes ping = {0xA5, 0x50, 0x0B};  // to an address nobody has
    const double start = platform::monotonicSeconds();
    for (int i = 0; i < kFrames; ++i)
        ASSERT_TRUE(host.write(ping.data(), ping.size(), platform::monotonicSeconds() + 0.2, true)) << i;
    EXPECT_GE(platform::monotonicSeconds() - start, kFrames * 3 * 10.0 / 115200);
    for (int i = 0; i < 200 && station.bus().frames().size() < kFrames; ++i) platform::sleepSeconds(0.01);
    EXPECT_EQ(station.bus().frames().size(), static_cast<size_t>(kFrames));
}

TEST(PtyStation, AHangUpReachesTheHost) {
    sim::PtyStation station;
    station.bus().addDevice(device(0));
    Host host(station.path());
    ASSERT_TRUE(host.ok());
    station.hangUp();
    const int error = host.readError();
    EXPECT_TRUE(error == EIO || error == -1) << error;
}

}  // namespace
