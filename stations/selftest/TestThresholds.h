#pragma once
// The defaults of every test setting and threshold (app/shared/TestSettings.h), set once when the
// main dialog starts, and the choice of the IMU self test's thresholds by the station's family.
#include "app/shared/TestSettings.h"

// Gives every test setting, threshold set and inertial response limit its default.
void SetDefaultTestThresholds();

// Copies into thresholds the set of each family whose flag is set, in the order of
// ThresholdFamily, so the last one set wins; with no flag set thresholds keep their values.
void SelectImuThresholds(ImuTestThresholds& thresholds);
