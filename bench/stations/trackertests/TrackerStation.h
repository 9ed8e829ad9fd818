#pragma once
// One simulated IMU station on COM1 over a pseudo-terminal for the tracker dialogs' benchmarks,
// in a folder of its own (the ports' ini and the descriptor cache in it), from a program that
// has not searched yet. open() finds it and hands its IMU (and its joystick, when asked) to the
// dialogs; at the end every port is closed, the station let go and the core reset.
#include <optional>

#include "app/shared/AppGlobals.h"
#include "devlib/devcore/devcore.h"
#include "devlib/serutil.h"
#include "devlib/timeutil.h"
#include "platform/linepeer.h"
#include "sim/stations/ptystation.h"
#include "stations/trackertests/TrackerTestDevices.h"
#include "tests/support/envguard.h"
#include "tests/support/tempdir.h"

class TrackerStation {
  public:
    TrackerStation() {
        ResetAppGlobalsForTests();
        serutilResetForTests();
        devcoreResetForTests();
        timeutilResetForTests();
        station_.emplace();
        ports_.addPort(1, station_->path());
    }
    ~TrackerStation() {
        devcoreCloseAll();
        station_.reset();
        serutilResetForTests();
        devcoreResetForTests();
        timeutilResetForTests();
        platform::resetLinePeers();
    }
    TrackerStation(const TrackerStation&) = delete;
    TrackerStation& operator=(const TrackerStation&) = delete;

    sim::StationBus& bus() { return station_->bus(); }

    // Searches every port; true when it found one IMU (and one joystick, when asked for).
    bool open(bool withJoystick = false) {
        int portStatus[32] = {}, stationStatus[160] = {};
        if (devcoreOpen(-1, 0, nullptr, portStatus, stationStatus) != 1 ||
            devcoreGetImuOps(imuOps_).count != 1 ||
            (withJoystick && devcoreGetJoystickOps(joystickOps_).count != 1))
            return false;
        imuOps_.getHandles(imuHandles_);
        devices_.imuOps = &imuOps_;
        devices_.imuHandles = imuHandles_;
        if (withJoystick) {
            joystickOps_.getHandles(joystickHandles_);
            devices_.joystickOps = &joystickOps_;
            devices_.joystickHandles = joystickHandles_;
        }
        return true;
    }
    // What open() found, for the dialogs.
    const TrackerTestDevices& devices() const { return devices_; }

  private:
    tbtest::TempDir work_;
    tbtest::CwdGuard cwd_{work_.path()};
    tbtest::EnvGuard ini_{"VTPORTS_INI_DIR", work_.path()};
    tbtest::EnvGuard cache_{"XDG_CACHE_HOME", work_.path()};
    tbtest::ComDir ports_;
    std::optional<sim::PtyStation> station_;
    ImuOps imuOps_{};
    JoystickOps joystickOps_{};
    DeviceHandle* imuHandles_[8] = {};
    DeviceHandle* joystickHandles_[8] = {};
    TrackerTestDevices devices_;
};
