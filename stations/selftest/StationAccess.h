#pragma once
// What the IMU tests ask of the connected station: its IMU count and firmware, a sample, the
// test output mode, its calibration, its joysticks. The connection binds an implementation over
// the device core's tables and the records of the last connection; without one there is no
// station (no IMU, every sample read fails, the mode steps do nothing). Bind before a test runs:
// the pages, the self-test worker and the tools all use the binding in force.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "stations/selftest/CalibrationCheck.h"
#include "stations/selftest/ImuSample.h"

class StationAccess {
  public:
    virtual ~StationAccess() = default;
    virtual int imuCount() const { return 0; }
    virtual int joystickCount() const { return 0; }
    // The firmware build of the current station's IMU record.
    virtual int imuFirmwareBuild() const { return -1; }
    // ReadImuSample of the current station; the sample holds what the read left (the shared
    // sample's values) whatever the answer.
    virtual bool readImuSample(ImuSample& sample) {
        (void)sample;
        return false;
    }
    // Every IMU into the tests' output mode (2) and back to the normal one (0). The test mode
    // gives the driver error log's line for each IMU that did not take it (which one, and why),
    // since one such IMU keeps every IMU of the bench from starting.
    virtual std::vector<std::string> setImuTestConfig() { return {}; }
    virtual void restoreImuConfig() {}
    virtual CalibrationFacts calibration() const { return {}; }
};

// The binding in force (the empty one when none is bound); shared, so a worker's copy stays
// valid while the binding changes.
std::shared_ptr<StationAccess> CurrentStation();
// nullptr unbinds.
void BindStation(std::shared_ptr<StationAccess> station);

// The temperature of the latest sample a test read of the current station (degrees Celsius; 0
// before any). The camera warm-up display shows it.
extern std::atomic<double> g_imuTemperature;

// Reads samples of the current station until one comes or boundSeconds have passed since the
// first try, and gives its temperature; 0 when none came (a temperature that reads exactly 0
// counts as failed too).
double ReadImuTemperature(double boundSeconds);
