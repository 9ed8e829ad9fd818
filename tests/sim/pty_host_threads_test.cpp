// The pseudo-terminal carrying a simulated device's line, seen from the device.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/pty/ptyhost.h"
#include "sim/serialpeer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A device that only records what reaches it and when the host closed.
class RecordingPeer : public sim::SerialPeer {
  public:
    void hostBytes(const uint8_t* data, size_t n, double, int) override {
        std::lock_guard<std::mutex> lock(m_);
        received_.insert(received_.end(), data, data + n);
    }
    void hostOpened(double) override {}
    void hostClosed(double) override {
        std::lock_guard<std::mutex> lock(m_);
        ++closes_;
        receivedAtClose_ = received_.size();
    }
    void advance(double, std::vector<uint8_t>&) override {}
    double nextEventTime(double now) override { return now + 1.0; }

    Bytes received() {
        std::lock_guard<std::mutex> lock(m_);
        return received_;
    }
    int closes() {
        std::lock_guard<std::mutex> lock(m_);
        return closes_;
    }
    size_t receivedAtClose() {
        std::lock_guard<std::mutex> lock(m_);
        return receivedAtClose_;
    }

  private:
    std::mutex m_;
    Bytes received_;
    int closes_ = 0;
    size_t receivedAtClose_ = 0;
};

// A host that writes and closes its port at once: a real port's close waits for the bytes to
// leave, so they all reach the device, before it hears the host go. At 9600 baud the frame is
// on the line for 33 ms, far longer than the close takes.
TEST(PtyHost, BytesWrittenJustBeforeTheHostClosesStillReachTheDevice) {
    RecordingPeer device;
    sim::PtyHost pty(device);
    Bytes frame(32);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(0xA0 + i);

    const int fd = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios tio{};
    ASSERT_EQ(tcgetattr(fd, &tio), 0);
    cfmakeraw(&tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &tio), 0);
    ASSERT_EQ(::write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    ::close(fd);

    for (int i = 0; i < 500 && device.closes() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(device.closes(), 1);
    EXPECT_EQ(device.received(), frame);
    EXPECT_EQ(device.receivedAtClose(), frame.size()) << "the device heard the host go before its bytes";
}

}  // namespace
