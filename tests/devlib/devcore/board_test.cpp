// The embedded board on the test clock: its range and sync port from "hardware.cfg", every port
// powered 3.0 s after the last close and left 3.5 s to settle, the signal port kept open.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "devlib/devcore/devcore.h"
#include "devlib/gpio.h"
#include "tests/devlib/devcore/detectrig.h"

namespace {

using dctest::Station;

// Opens the core with open(-2, 0) on simulated stations and checks what it makes of
// "hardware.cfg". The fixture puts a temporary directory in place of the GPIO sysfs root while a
// test runs. One test follows a single opening in time, from the last close through power-on to
// the first frame, then asks the sync operations about the signal port. The other runs a table of
// file texts and compares the range and sync port left in g_devcore.open.
class DevcoreBoard : public dctest::DetectRig {
  protected:
    // The board's GPIO back end sees an empty sysfs of the test's own, never the machine's.
    void SetUp() override {
        DetectRig::SetUp();
        gpioResetForTests();
        gpioSetSysfsRoot(sys_.path().c_str());
    }
    // The rig goes down first, while GPIO paths still lead into the test's directory; the root is
    // given back last.
    void TearDown() override {
        DetectRig::TearDown();
        gpioResetForTests();
        gpioSetSysfsRoot(nullptr);
    }
    tbtest::TempDir sys_;
};

TEST_F(DevcoreBoard, PortsArePoweredTogetherAndSettleBeforeTheScan) {
    // The file names just the signal port, so the range falls back to ports 0 to 7.
    work_.write("hardware.cfg", "#SDP\nsdpPortSignal = 6\n");
    sim::StationBusConfig off;
    off.poweredAtStart = false;
    Station& imu =
        attach(0, {sim::imuDevice(0, sim::imuStationDescriptor(0))}, DEVCORE_PORT_PLAIN, true, off);
    Station& signal = attach(6, {}, DEVCORE_PORT_PLAIN, true, off);
    devcoreCloseAll();
    // The 3.0 s before power-on count from this time, so it is set to the moment the test measures
    // from.
    g_devcore.open.lastPortClose = now();
    const double closed = now();
    ASSERT_EQ(open(-2, 0), 1) << lastError();
    EXPECT_EQ(g_devcore.open.firstPort, 0);
    EXPECT_EQ(g_devcore.open.lastPort, 7);
    EXPECT_EQ(g_devcore.open.syncPort, 6);
    EXPECT_EQ(g_devcore.open.portsPerUnit, 1);
    const double powered = dctest::firstPowerOn(imu.bus);
    EXPECT_NEAR(powered - closed, 3.0, 0.001);
    ASSERT_FALSE(frames(imu).empty());
    EXPECT_GE(frames(imu).front().time - powered, 3.5);
    EXPECT_LT(frames(imu).front().time - powered, 3.5 + 0.01);
    EXPECT_EQ(portStatus[0], PORT_DEVICES_FOUND);
    EXPECT_EQ(portStatus[6], PORT_SYNC_INPUT);
    EXPECT_TRUE(g_devcore.ports[6].open);
    EXPECT_FALSE(signal.bus.powered()) << "the signal port is powered off";
    // Port 7 lies in the range but has no station attached, so it is tried and fails, while port 8
    // is not tried.
    EXPECT_EQ(portStatus[7], PORT_CANNOT_OPEN);
    EXPECT_EQ(portStatus[8], PORT_NOT_SCANNED) << "outside the board's range";
    for (const auto& f : frames(imu)) EXPECT_EQ(f.hostBaud, 115200) << "no second speed on the board";
    SyncOps sync;
    devcoreGetSyncOps(sync);
    // The level starts at 5, a value the line can't have, so that the 0 below shows readSync wrote
    // it.
    int source = 0, level = 5;
    EXPECT_EQ(sync.getSyncSource(source), 1);
    EXPECT_EQ(source, 1) << "TTL on the board";
    EXPECT_EQ(sync.readSync(level), 1) << lastError();
    EXPECT_EQ(level, 0) << "DSR of the powered-off signal port";
    EXPECT_EQ(sync.setSync(), 0);
    EXPECT_EQ(lastError(), "Can't set sync: not supported");
}

TEST_F(DevcoreBoard, TheRangeComesFromTheFileWithDefaultsForBadPorts) {
    struct Case {
        const char* name;
        const char* file;
        int first, last, sync;
        bool logged;
    };
    // Without a usable last port the range ends seven past the first, but not past 31: 3 gives 10,
    // while 28 gives 31 and not 35. A bad first port becomes 0 and leaves a good last port alone.
    // The sync port follows the first port unless the file settles it otherwise.
    const Case cases[] = {
        {"no file", nullptr, 0, 7, 0, false},
        {"a range", "#SDP\nsdpPortFirst = 2\nsdpPortLast = 5\n", 2, 5, 2, false},
        {"the first port alone", "#SDP\nsdpPortFirst = 28\n", 28, 31, 28, false},
        {"a first port past 31", "#SDP\nsdpPortFirst = 40\nsdpPortLast = 5\n", 0, 5, 0, true},
        {"a last port past 31", "#SDP\nsdpPortFirst = 3\nsdpPortLast = 99\n", 3, 10, 3, true},
        {"a range backwards", "#SDP\nsdpPortFirst = 6\nsdpPortLast = 2\n", 6, 13, 6, true},
        {"a negative signal port", "#SDP\nsdpPortSignal = -5\n", 0, 7, 0, true},
        {"GPIO hardware without signal port", "#SDP\nsdpHardware = 2\n", 0, 7, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        // The old log goes, so that a "hardware.cfg: " line found below belongs to this case.
        std::remove("vtcore.log");
        osutilResetForTests();
        if (c.file)
            work_.write("hardware.cfg", c.file);
        else
            std::remove("hardware.cfg");
        open(-2, 0);
        EXPECT_EQ(g_devcore.open.firstPort, c.first);
        EXPECT_EQ(g_devcore.open.lastPort, c.last);
        EXPECT_EQ(g_devcore.open.syncPort, c.sync);
        EXPECT_EQ(dctest::libraryLog().find("hardware.cfg: ") != std::string::npos, c.logged)
            << dctest::libraryLog();
        devcoreGetPortStatus(portStatus);
        if (c.first > 0) {
            // Statuses are indexed from the first port: with first port 2, entry 30 stands for
            // port 32, one past the highest.
            EXPECT_EQ(portStatus[32 - c.first], PORT_BEYOND_RANGE);
        }
    }
}

}  // namespace
