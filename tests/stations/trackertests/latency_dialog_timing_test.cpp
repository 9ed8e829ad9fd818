// The latency test as a window over simulated stations on pseudo-terminals: the one-byte command
// to an IMU and a camera through the device library and back. The verdicts hang on the machine
// answering within a few milliseconds, hence the timing label.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "app/shared/AppGlobals.h"
#include "devlib/devcore/devcore.h"
#include "devlib/serutil.h"
#include "devlib/timeutil.h"
#include "platform/linepeer.h"
#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "sim/stations/personalities.h"
#include "sim/stations/ptystation.h"
#include "stations/trackertests/DLG_Latency.h"
#include "stations/trackertests/TestColors.h"
#include "tests/support/envguard.h"
#include "tests/support/tempdir.h"
#include "ui/headless/Session.h"

namespace {

constexpr unsigned kLoadedMachine = 2u << 16;

// Each test has one simulated IMU on port 1 and one camera on port 2, found through the real
// device library. Faults can be changed while the dialog is running, which is how the tests turn a
// good station into a slow or silent one.
class LatencyOverStations : public ::testing::Test {
  protected:
    // The globals and the libraries' state outlive a test, so they are reset before the stations
    // are put on their ports.
    LatencyOverStations() {
        res::registerAll();
        ResetAppGlobalsForTests();
        serutilResetForTests();
        devcoreResetForTests();
        timeutilResetForTests();
        imuStation.bus().addDevice(sim::imuDevice(0, sim::imuStationDescriptor(0)));
        cameraStation.bus().addDevice(sim::cameraDevice(0, 104));
        ports.addPort(1, imuStation.path());
        ports.addPort(2, cameraStation.path());
    }
    // The order matters: the session runs the dialog's doModal, so it goes before the dialog, and
    // the dialog measures through the library's handles, so it goes before devcoreCloseAll. The
    // stations are members and are still there while the library closes.
    ~LatencyOverStations() override {
        session.reset();
        dlg.reset();
        devcoreCloseAll();
        serutilResetForTests();
        devcoreResetForTests();
        timeutilResetForTests();
        platform::resetLinePeers();
    }

    // Finds the stations and runs the dialog over what was found.
    void open() {
        int portStatus[32] = {}, stationStatus[160] = {};
        ASSERT_EQ(devcoreOpen(-1, kLoadedMachine, nullptr, portStatus, stationStatus), 1)
            << devcoreLastError();
        ASSERT_EQ(devcoreGetImuOps(imuOps).count, 1);
        ASSERT_EQ(devcoreGetCameraOps(cameraOps).count, 1);
        imuOps.getHandles(imuHandles);
        cameraOps.getHandles(cameraHandles);
        TrackerTestDevices devices;
        // The devices are handed over as pointers to the fixture's own tables and arrays, which
        // therefore have to outlive the dialog.
        devices.imuOps = &imuOps;
        devices.imuHandles = imuHandles;
        devices.cameraOps = &cameraOps;
        devices.cameraHandles = cameraHandles;
        dlg = std::make_unique<DLG_Latency>(devices);
        session = std::make_unique<ui::headless::Session>();
        session->start([this] { dlg->doModal(); });
        // doModal runs within the session, so the controls may be read only once the window
        // exists.
        ASSERT_TRUE(session->robot().waitUntil([this] { return dlg->isCreated(); }));
    }
    // Waits for n more ticks.
    void ticks(int n) {
        const int from = tickCount();
        ASSERT_TRUE(
            session->robot().waitUntil([&] { return tickCount() >= from + n; }, std::chrono::seconds(30)));
    }
    // The counter restarts at 1 on the 100th tick, when full() becomes true. Adding 100 from then
    // on keeps the count rising, from 99 to 101, so that a wait across the restart still ends.
    int tickCount() {
        return session->onUi([this] { return dlg->stats().counter() + (dlg->stats().full() ? 100 : 0); });
    }
    std::string text(int id) {
        return session->onUi([&] { return dlg->control(id).text(); });
    }
    // A text without a number, such as "N/A", gives 0, so a check against a lower bound also fails
    // when nothing has been measured.
    int number(int id) { return std::atoi(text(id).c_str()); }
    void delay(sim::PtyStation& s, double us) {
        s.bus().updateFaults(0, [us](sim::StationFaults& f) { f.replyDelayUs = us; });
    }

    // The folder is declared before the guards that take its path, so it is made before them and
    // removed after them.
    tbtest::TempDir work;
    tbtest::CwdGuard cwd{work.path()};
    tbtest::EnvGuard ini{"VTPORTS_INI_DIR", work.path()};
    tbtest::EnvGuard cache{"XDG_CACHE_HOME", work.path()};
    tbtest::ComDir ports;
    sim::PtyStation imuStation;
    sim::PtyStation cameraStation;
    ImuOps imuOps{};
    CameraOps cameraOps{};
    DeviceHandle* imuHandles[8] = {};
    DeviceHandle* cameraHandles[8] = {};
    std::unique_ptr<DLG_Latency> dlg;
    std::unique_ptr<ui::headless::Session> session;
};

TEST_F(LatencyOverStations, AQuickReplyIsOkAndASlowOneHigh) {
    delay(imuStation, 5000);
    open();
    ticks(10);
    EXPECT_EQ(text(IDC_LT_STATUS), "[ Latency OK ]");
    EXPECT_EQ(session->onUi([&] { return dlg->controlColors(&dlg->control(IDC_LT_STATUS)).textColor; }),
              kTestPassColor);
    const int latest = number(IDC_LT_IMU_FIRST + 3);
    // The lower bound is the delay set in the station, which the measured time must contain; the
    // upper one is the limit of the OK verdict.
    EXPECT_GE(latest, 5000);
    EXPECT_LE(latest, 30000);
    EXPECT_LE(number(IDC_LT_IMU_FIRST + 1), number(IDC_LT_IMU_FIRST));
    EXPECT_EQ(text(IDC_LT_IMU_FIRST + 4), "0");
    EXPECT_EQ(text(IDC_LT_CAMERA_FIRST + 4), "0");

    // The delay changes under a running dialog, and a tick already under way may still have met
    // the old one. The verdict is that of the latest tick, so a few more are awaited before it is
    // read.
    delay(imuStation, 35000);
    ticks(3);
    EXPECT_EQ(text(IDC_LT_STATUS), "[ Latency HIGH ]");
    EXPECT_EQ(session->onUi([&] { return dlg->controlColors(&dlg->control(IDC_LT_STATUS)).textColor; }),
              kTestFailColor);
    EXPECT_GT(number(IDC_LT_IMU_FIRST), 35000) << "the largest";
}

TEST_F(LatencyOverStations, ASilentCameraCountsFailures) {
    open();
    ticks(3);
    EXPECT_EQ(text(IDC_LT_CAMERA_FIRST + 4), "0");
    cameraStation.bus().updateFaults(0, [](sim::StationFaults& f) { f.silent = true; });
    ticks(4);
    // Three failures are asked for after four ticks, since the first of them may have had its
    // answer before the camera fell silent. The IMU's count stays at 0 because failures are kept
    // for each device.
    EXPECT_GE(number(IDC_LT_CAMERA_FIRST + 4), 3);
    EXPECT_EQ(text(IDC_LT_IMU_FIRST + 4), "0");
    // Escape closes this dialog: the session finishes once doModal has returned.
    session->robot().pressEscape(*dlg);
    EXPECT_TRUE(session->robot().waitUntil([this] { return session->finished(); }));
}

}  // namespace
