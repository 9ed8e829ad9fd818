/*
 * Carries bytes between a host and a simulated device, each stamped with the time it arrives. The
 * host's calls first bring the simulation up to now through runUntil, which hands toDevice_ to the
 * device and collects its answers in toHost_; takeDue then gives out those whose time has come.
 */
#include "tests/support/simline.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/clock.h"

namespace tbtest {

namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();
constexpr int kEventLimit = 1 << 22;  // a device that schedules without end cannot hang a test

// Ten bits a character: a start bit, eight data bits and a stop bit. At 115200 baud that is about
// 86.8 microseconds; a speed of 0 or less counts as 115200.
double charTime(int baud) {
    return 10.0 / (baud > 0 ? baud : 115200);
}

}  // namespace

SimLine::SimLine(sim::SerialPeer& device, std::shared_ptr<platform::LinePeer> lines, int kind)
    : device_(device), lines_(std::move(lines)), kind_(kind) {}

void SimLine::runUntil(double now) {
    std::vector<uint8_t> out;
    for (int events = 0; events < kEventLimit; ++events) {
        const double toDevice = toDevice_.empty() ? kNever : toDevice_.front().time;
        const double fromDevice = device_.nextEventTime(simTime_);
        if (std::min(toDevice, fromDevice) > now) break;
        // On a tie the host's byte goes first, so the device has heard it before its own event
        // runs.
        if (toDevice <= fromDevice) {
            const Byte b = toDevice_.front();
            toDevice_.pop_front();
            simTime_ = std::max(simTime_, b.time);
            device_.hostBytes(&b.value, 1, b.time, b.baud);
            continue;
        }
        const double at = std::max(fromDevice, simTime_);
        simTime_ = at;
        out.clear();
        device_.advance(at, out);
        for (uint8_t v : out) {
            // Bytes of one event are spread out: three at time 1.0 on an idle line at 115200 baud
            // arrive at 1.0, 1.0000868 and 1.0001736.
            lastToHost_ = std::max(at, lastToHost_ + charTime(hostBaud_));
            toHost_.push_back({lastToHost_, v, hostBaud_});
        }
        // A device whose event brought nothing and that names the same time again is done.
        if (out.empty() && device_.nextEventTime(at) <= at) break;
    }
    simTime_ = std::max(simTime_, now);
}

bool SimLine::hostBytes(const uint8_t* data, size_t n, double now, int baud) {
    runUntil(now);
    if (!device_.acceptsHostWrite(now)) return false;
    hostBaud_ = baud > 0 ? baud : hostBaud_;
    // Starts after bytes still on the line. Two bytes sent at 2.0 on a free line at 9600 baud
    // arrive at about 2.00104 and 2.00208.
    double t = std::max(now, hostFree_);
    for (size_t i = 0; i < n; ++i) {
        t += charTime(hostBaud_);
        toDevice_.push_back({t, data[i], hostBaud_});
    }
    hostFree_ = t;
    return true;
}

void SimLine::hostSpeedChanged(int baud, double now) {
    runUntil(now);
    if (baud > 0) hostBaud_ = baud;
    device_.hostSpeedChanged(baud, now);
}

size_t SimLine::takeDue(double now, uint8_t* out, size_t max) {
    runUntil(now);
    size_t n = 0;
    while (n < max && !toHost_.empty() && toHost_.front().time <= now) {
        out[n++] = toHost_.front().value;
        toHost_.pop_front();
    }
    return n;
}

int SimLine::inputCount(double now) {
    runUntil(now);
    int n = 0;
    for (const Byte& b : toHost_) {
        // toHost_ is in time order, so the first byte not yet due ends the count.
        if (b.time > now) break;
        ++n;
    }
    return n;
}

double SimLine::nextByteTime(double now) {
    runUntil(now);
    double t = device_.nextEventTime(now);
    if (!toHost_.empty()) t = std::min(t, toHost_.front().time);
    // A byte on its way to the device counts too, since it may bring an answer.
    if (!toDevice_.empty()) t = std::min(t, toDevice_.front().time);
    return t;
}

bool SimLine::hostLineChanged(int tiocmLine, bool on, double now) {
    runUntil(now);
    if (!lines_) return false;
    lines_->hostLineChanged(tiocmLine, on);
    return true;
}

bool SimLine::deviceLines(double now, int* bits) {
    runUntil(now);
    if (!lines_) return false;
    *bits = lines_->deviceLines();
    return true;
}

TestClock::TestClock(double start) {
    platform::installTestClock(start);
}

TestClock::~TestClock() {
    platform::removeTestClock();
}

}  // namespace tbtest
