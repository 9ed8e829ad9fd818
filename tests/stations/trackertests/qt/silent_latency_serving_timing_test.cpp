// The latency test on Qt's offscreen platform over an IMU and a camera on pseudo-terminals that
// fall silent once found, so that each tick waits out both reply time-outs: Done and Escape go
// through Qt's own event queue and end it before the next tick but one, with no tick after. The
// search that finds the two devices hangs on the machine answering in time, hence the timing label.
#include "devlib/devcore/devcore.h"
#include "devlib/serutil.h"
#include "platform/linepeer.h"
#include "res/ResourceIds.h"
#include "sim/stations/personalities.h"
#include "sim/stations/ptystation.h"
#include "stations/trackertests/DLG_Latency.h"
#include "tests/stations/trackertests/qt/ServingFixture.h"
#include "tests/support/envguard.h"

namespace {

using namespace trkqt;

class SilentLatencyServing : public SlowDevicesServing {
  protected:
    void SetUp() override {
        SlowDevicesServing::SetUp();
        serutilResetForTests();
        devcoreResetForTests();
        imuStation.bus().addDevice(sim::imuDevice(0, sim::imuStationDescriptor(0)));
        cameraStation.bus().addDevice(sim::cameraDevice(0, 104));
        ports->addPort(1, imuStation.path());
        ports->addPort(2, cameraStation.path());
        int portStatus[32] = {}, stationStatus[160] = {};
        // The slow timing's wider reply windows keep the search independent of the machine's load.
        ASSERT_EQ(devcoreOpen(-1, 2u << 16, nullptr, portStatus, stationStatus), 1) << devcoreLastError();
        ASSERT_EQ(devcoreGetImuOps(imuOps).count, 1);
        ASSERT_EQ(devcoreGetCameraOps(cameraOps).count, 1);
        imuOps.getHandles(imuHandles);
        cameraOps.getHandles(cameraHandles);
        for (sim::PtyStation* s : {&imuStation, &cameraStation})
            s->bus().updateFaults(0, [](sim::StationFaults& f) { f.silent = true; });
        devices.imuOps = &imuOps;
        devices.imuHandles = imuHandles;
        devices.cameraOps = &cameraOps;
        devices.cameraHandles = cameraHandles;
    }
    void TearDown() override {
        devcoreCloseAll();
        serutilResetForTests();
        devcoreResetForTests();
        platform::resetLinePeers();
        SlowDevicesServing::TearDown();
    }
    static int latencyTicks(const DLG_Latency& dlg) {
        return dlg.stats().counter() + (dlg.stats().full() ? 100 : 0);
    }

    tbtest::TempDir work;
    tbtest::CwdGuard cwd{work.path()};
    tbtest::EnvGuard ini{"VTPORTS_INI_DIR", work.path()};
    tbtest::EnvGuard cache{"XDG_CACHE_HOME", work.path()};
    sim::PtyStation imuStation;
    sim::PtyStation cameraStation;
    ImuOps imuOps{};
    CameraOps cameraOps{};
    DeviceHandle* imuHandles[8] = {};
    DeviceHandle* cameraHandles[8] = {};
    TrackerTestDevices devices;
};

TEST_F(SilentLatencyServing, DoneEndsIt) {
    DLG_Latency dlg(devices);
    runTicking(
        dlg, [&] { return latencyTicks(dlg); },
        [&](QWidget* top) {
            expectRepaintBetweenTicks(top);
            clickToEnd(dlg, IDC_LT_DONE);
        });
}

TEST_F(SilentLatencyServing, EscapeEndsIt) {
    DLG_Latency dlg(devices);
    runTicking(
        dlg, [&] { return latencyTicks(dlg); },
        [&](QWidget* top) {
            ended = deliver(top, [](QWidget* w) { qtinput::key(w, Qt::Key_Escape); });
            expectServedBetweenTicks(*ended, "Escape");
        });
}

}  // namespace
