#pragma once
// The station the IMU tests reach (stations/selftest/StationAccess.h), bound over the tables
// and records of the last search: the IMU and joystick counts, the current IMU's firmware and
// its calibration. The IMU's acquisition (its configuration, start and read) comes with the
// device core's IMU records; until then this station's sample reads fail and the mode steps do
// nothing, as the unbound station's.
#include "stations/selftest/StationAccess.h"

class CoreStation : public StationAccess {
  public:
    int imuCount() const override;
    int joystickCount() const override;
    int imuFirmwareBuild() const override;
    CalibrationFacts calibration() const override;
};

// Binds a CoreStation (the connection does it when a search ends).
void BindCoreStation();
