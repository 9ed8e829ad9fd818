#pragma once
// The station the IMU tests reach (stations/selftest/StationAccess.h), bound over the tables
// and records of the last search: the IMU and joystick counts, the current IMU's firmware and
// calibration, and its acquisition through the IMU table: every IMU into the tests' output mode
// and back, and the current IMU's samples by the retry rule (stations/selftest/ImuSampleRead.h).
#include "devlib/devcore/devcore.h"
#include "stations/selftest/StationAccess.h"

class CoreStation : public StationAccess {
  public:
    int imuCount() const override;
    int joystickCount() const override;
    int imuFirmwareBuild() const override;
    // Starts the current IMU unless it runs, then reads its latest sample into g_imuData; the
    // sample is g_imuData's first six words and temperature whatever the answer. False without
    // an IMU at the current index.
    bool readImuSample(ImuSample& sample) override;
    // Each IMU's configuration with the output mode 2 ("IMU get config failure", "IMU set config
    // failure" in the driver error log when a step gives up; the latter followed by ": " and the
    // IMU table's last-error text, which names the IMU and its reason), and back with mode 0.
    std::vector<std::string> setImuTestConfig() override;
    void restoreImuConfig() override;
    CalibrationFacts calibration() const override;
};

// The latest sample of the current station's IMU, as the IMU table's read leaves it. Written by
// whichever thread runs the test (the self-test worker, or the page's timer), one at a time.
extern ImuData g_imuData;
// Each IMU's configuration as the tests last read and set it.
extern ImuConfig g_imuConfigs[DEVCORE_STATION_COUNT];

// Binds a CoreStation (the connection does it when a search ends).
void BindCoreStation();
