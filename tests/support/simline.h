#pragma once
// An in-process serial line (platform/testline.h) with any simulated device on its far end, at
// line rate: each byte the host writes reaches the device one character time after the one
// before, and no two bytes reach the host closer than a character time at the host's speed.
// Bind it to a port with serutilBindTestLine; on a test clock (TestClock below) a 50 ms
// time-out then takes microseconds and every time is exact. One thread at a time uses it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "platform/linepeer.h"
#include "platform/testline.h"
#include "sim/serialpeer.h"

namespace tbtest {

class SimLine : public platform::TestLine {
  public:
    // The device must outlive the line; lines may be null (the line then has no modem lines).
    explicit SimLine(sim::SerialPeer& device, std::shared_ptr<platform::LinePeer> lines = nullptr,
                     int kind = 0);

    // The far end hangs up: the host's reads fail from now on.
    void hangUp() { hungUp_ = true; }
    // Plays the device forward to now without the host touching the line (to look at what the
    // device has heard by then).
    void catchUp(double now) { runUntil(now); }

    bool hostBytes(const uint8_t* data, size_t n, double now, int baud) override;
    // By default the host's drained writes return at once (the exact times of the transport's
    // tests count on that); with drainAtLineRate they wait until the line has carried the bytes,
    // as a serial driver's output queue drains, so a burst of sends keeps to the line rate.
    void drainAtLineRate(bool on = true) { drainAtLineRate_ = on; }
    double hostLineFree(double now) override { return drainAtLineRate_ && hostFree_ > now ? hostFree_ : now; }
    void hostSpeedChanged(int baud, double now) override;
    size_t takeDue(double now, uint8_t* out, size_t max) override;
    int inputCount(double now) override;
    double nextByteTime(double now) override;
    int kind() override { return kind_; }
    bool hungUp() override { return hungUp_; }
    bool hostLineChanged(int tiocmLine, bool on, double now) override;
    bool deviceLines(double now, int* bits) override;

  private:
    struct Byte {
        double time;
        uint8_t value;
        int baud;
    };

    // Plays the device forward to now, event by event, in time order.
    void runUntil(double now);

    sim::SerialPeer& device_;
    std::shared_ptr<platform::LinePeer> lines_;
    int kind_;
    bool hungUp_ = false;
    std::deque<Byte> toDevice_;
    std::deque<Byte> toHost_;
    double hostFree_ = -1e300;  // when the host's last byte has reached the device
    bool drainAtLineRate_ = false;
    double lastToHost_ = -1e300;  // when the last byte reached the host
    int hostBaud_ = 115200;
    double simTime_ = -1e300;
};

// Installs a test clock (platform/clock.h) reading start for the guard's lifetime.
class TestClock {
  public:
    explicit TestClock(double start = 1000.0);
    ~TestClock();
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;
};

}  // namespace tbtest
