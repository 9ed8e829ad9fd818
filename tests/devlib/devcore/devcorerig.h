#pragma once
// The device core on a test clock, with simulated stations on in-process lines: each station is
// a StationBus on a SimLine bound to a port index and opened by devcoreOpenPort at 115200.
// The test clock and the library's time base read the same, 1.0 at the start, so the times the
// simulated devices see and the core's own can be compared; the precise time base is in force.
// Below it, the rigs of the tests over pseudo-terminals, on the real clock.

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "devlib/devcore/devcore_internal.h"
#include "devlib/osutil.h"
#include "devlib/serutil.h"
#include "devlib/timeutil.h"
#include "platform/clock.h"
#include "platform/linepeer.h"
#include "sim/stations/ptystation.h"
#include "sim/stations/stationbus.h"
#include "tests/devlib/devcore/acquisitionrig.h"
#include "tests/support/simline.h"
#include "tests/support/tempdir.h"

namespace dctest {

using Bytes = std::vector<uint8_t>;

constexpr double kCharTime = 10.0 / 115200;  // one character at 115200 baud

struct Station {
    explicit Station(const sim::StationBusConfig& config) : bus(config) {}
    sim::StationBus bus;
    std::shared_ptr<tbtest::SimLine> line;
};

class DevcoreRig : public ::testing::Test {
  protected:
    void SetUp() override {
        resetLibrary();
        platform::sleepSeconds(1.0);
    }
    void TearDown() override {
        serutilResetForTests();
        devcoreResetForTests();
        timeutilResetForTests();
    }

    // For the next case of a table: no station, no port open, the core as at the start (the
    // clock runs on).
    void startAfresh() {
        serutilResetForTests();
        devcoreResetForTests();
        stations_.clear();
        g_devcore.switches.highResTime = 1;
    }

    // A station on port index (COM index+1), opened; its port record.
    Station& station(int index, int kind = DEVCORE_PORT_PLAIN, bool lines = true,
                     const sim::StationBusConfig& config = {}) {
        auto s = std::make_unique<Station>(config);
        s->line = std::make_shared<tbtest::SimLine>(s->bus, lines ? s->bus.linePeer() : nullptr, kind);
        serutilBindTestLine(index, s->line);
        stations_.push_back(std::move(s));
        EXPECT_EQ(devcoreOpenPort(index, 115200), 1) << serutilLastError();
        return *stations_.back();
    }
    StationPort* port(int index) { return &g_devcore.ports[index]; }

    // A record of the pool on the port, classified as type and named.
    DeviceRecord* record(int portIndex, int address, int type, int linkKind = 0, uint16_t linkId = 0) {
        DeviceRecord* r = devcoreAllocDevice();
        devcoreInitDevice(r, port(portIndex), address, type, linkKind);
        r->frame.linkId = linkId;
        devcoreNameDevice(r);
        return r;
    }

    static double now() { return timeutilNow(); }
    static void wait(double seconds) { timeutilSleep(seconds); }
    static std::string lastError() { return devcoreLastError(); }

    // The frames a station's bus has seen by now, and their bytes.
    static std::vector<sim::StationFrame> frames(Station& s) {
        s.line->catchUp(platform::monotonicSeconds());
        return s.bus.frames();
    }
    static std::vector<Bytes> frameBytes(Station& s) {
        std::vector<Bytes> out;
        for (const auto& f : frames(s)) out.push_back(f.bytes);
        return out;
    }

    tbtest::TempDir work_;
    tbtest::CwdGuard cwd_{work_.path()};
    tbtest::TestClock clock_{0.0};
    std::deque<std::unique_ptr<Station>> stations_;
};

// The core on the real clock with simulated stations on pseudo-terminals, the real serial path,
// each opened port by port at 115200; time-outs carry a timing multiplier for a loaded machine.
class PtyPortRig : public ::testing::Test {
  protected:
    void SetUp() override {
        resetLibrary();
        g_devcore.switches.timingMultiplier = 4;
    }
    void TearDown() override {
        serutilResetForTests();
        devcoreResetForTests();
        platform::resetLinePeers();
    }
    // A station on COM index+1, opened.
    sim::PtyStation& station(int index) {
        stations_.push_back(std::make_unique<sim::PtyStation>());
        ports_.addPort(index + 1, stations_.back()->path());
        EXPECT_EQ(devcoreOpenPort(index, 115200), 1) << serutilLastError();
        return *stations_.back();
    }
    // A record of the pool on the port, classified as type and named.
    static DeviceRecord* record(int index, int address, int type = DEVCORE_TYPE_IMU) {
        DeviceRecord* r = devcoreAllocDevice();
        devcoreInitDevice(r, &g_devcore.ports[index], address, type, 0);
        devcoreNameDevice(r);
        return r;
    }
    static std::string lastError() { return devcoreLastError(); }

    tbtest::TempDir work_;
    tbtest::CwdGuard cwd_{work_.path()};
    tbtest::ComDir ports_;
    std::vector<std::unique_ptr<sim::PtyStation>> stations_;
};

// The core on the real clock for detection over pseudo-terminals: as at the start, and every
// port closed after the test.
class PtyOpenRig : public ::testing::Test {
  protected:
    void SetUp() override {
        serutilResetForTests();
        devcoreResetForTests();
        osutilResetForTests();
        timeutilResetForTests();
    }
    void TearDown() override {
        devcoreCloseAll();
        serutilResetForTests();
        devcoreResetForTests();
        timeutilResetForTests();
    }

    tbtest::TempDir work_;
    tbtest::CwdGuard cwd_{work_.path()};
};

// When the host first and last raised DTR on the bus (-1: never), and whether it dropped it last.
inline double firstPowerOn(const sim::StationBus& bus) {
    for (const auto& c : bus.lineLog())
        if (c.line == "DTR" && c.on) return c.time;
    return -1;
}
inline double lastPowerOn(const sim::StationBus& bus) {
    double t = -1;
    for (const auto& c : bus.lineLog())
        if (c.line == "DTR" && c.on) t = c.time;
    return t;
}
inline bool dtrLow(const sim::StationBus& bus) {
    const auto log = bus.lineLog();
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (it->line == "DTR") return !it->on;
    return false;
}
// One cycle of a synchronous push that takes three samples a cycle: the start, then the three
// reads, with a start asked for after each of the first two (it must send nothing mid-cycle).
inline void readThreeSampleCycle(int cycle) {
    ASSERT_EQ(devcoreImuStart(nullptr), 1) << devcoreLastError();
    for (int i = 0; i < 3; ++i) {
        ImuData out{};
        ASSERT_EQ(readImus(&out, 1), 1) << cycle << "/" << i << " " << devcoreLastError();
        EXPECT_EQ(devcoreImuCycleComplete(), i == 2 ? 1 : 0);
        if (i < 2) {
            ASSERT_EQ(devcoreImuStart(nullptr), 1) << "mid-cycle";
        }
    }
}

// What the library log of the current folder holds.
inline std::string libraryLog() {
    std::ifstream in("vtcore.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A device config at address, of type, at 115200.
inline sim::StationDeviceConfig device(uint8_t address, int type = DEVCORE_TYPE_IMU, int linkKind = 0,
                                       uint16_t linkId = 0) {
    sim::StationDeviceConfig c;
    c.address = address;
    c.type = type;
    c.linkKind = linkKind;
    c.linkId = linkId;
    return c;
}

}  // namespace dctest
