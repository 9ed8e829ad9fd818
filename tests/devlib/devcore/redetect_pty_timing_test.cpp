// Re-detection over a pseudo-terminal, the real serial path: a port kept open from the last
// detection is probed again at 115200 whatever speed it was left at. The probe's time-outs of
// 20 ms (here with a timing multiplier) hang on the machine keeping them, hence the timing label.
#include <gtest/gtest.h>

#include <vector>

#include "sim/stations/personalities.h"
#include "sim/stations/ptystation.h"
#include "tests/devlib/devcore/devcorerig.h"
#include "tests/support/envguard.h"

namespace {

// COM1 a station of its own, every other COM port resolving to nothing, the ports' ini and the
// descriptor cache in a folder of the test's own.
class RedetectPty : public dctest::PtyOpenRig {
  protected:
    static constexpr unsigned kLoadedMachine = 8u << 16;
    int open(unsigned flags) {
        return devcoreOpen(-1, flags | kLoadedMachine, nullptr, portStatus_, stationStatus_);
    }

    tbtest::TempDir noIni_;
    tbtest::EnvGuard ini_{"VTPORTS_INI_DIR", noIni_.path()};
    tbtest::EnvGuard cache_{"XDG_CACHE_HOME", noIni_.path()};
    tbtest::ComDir ports_;
    sim::PtyStation station_;
    int portStatus_[DEVCORE_PORT_STATUS_COUNT] = {};
    int stationStatus_[DEVCORE_STATION_COUNT] = {};
};

// A camera found at 230400 is put back to 115200 when the ports are detected again; its port
// must follow it there before the probe.
TEST_F(RedetectPty, AnOpenPortIsProbedAt115200Again) {
    sim::StationDeviceConfig camera = sim::cameraDevice(0, 104);
    camera.baud = 230400;
    station_.bus().addDevice(camera);
    ports_.addPort(1, station_.path());
    ASSERT_EQ(open(0), 1) << devcoreLastError();
    ASSERT_EQ(portStatus_[0], PORT_DEVICES_FOUND);
    ASSERT_EQ(g_devcore.ports[0].baud, 230400) << "found at the second speed";

    station_.bus().clearFrames();
    ASSERT_EQ(open(DEVCORE_OPEN_REDETECT), 1) << devcoreLastError();
    EXPECT_EQ(portStatus_[0], PORT_DEVICES_FOUND);
    EXPECT_EQ(station_.bus().deviceBaud(0), 115200) << "put back";
    EXPECT_EQ(g_devcore.ports[0].baud, 115200);
    EXPECT_EQ(devcoreClass(CLASS_CAMERAS).deviceCount, 1);
    std::vector<int> pingSpeeds;
    for (const auto& f : station_.bus().frames())
        if (f.bytes.size() == 3 && (f.bytes[1] & 0x0F) == 0) pingSpeeds.push_back(f.hostBaud);
    ASSERT_FALSE(pingSpeeds.empty());
    EXPECT_EQ(pingSpeeds.front(), 115200);
}

}  // namespace
