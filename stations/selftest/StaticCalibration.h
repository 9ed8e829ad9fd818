#pragma once
// The static calibration test: one still sample of the station's IMU, compensated for
// temperature with its calibration record, read as rates and accelerations and judged against
// a level, resting device.
#include <array>
#include <vector>

#include "devlib/calfile.h"
#include "stations/selftest/ImuSample.h"

struct StaticCalibrationResult {
    std::array<double, 3> gyroRate{};  // degrees per second, X Y Z
    std::array<double, 3> accel{};     // G, X Y Z
    std::array<bool, 3> gyroPass{};
    std::array<bool, 3> accelPass{};
    std::array<double, 3> gyroDeviation{};  // per cent of the zero offset
    std::array<double, 3> accelDeviation{};
    double averageGyroDeviation = 0.0;
    // The mean of the two smaller accelerometer deviations: the one strictly larger than both
    // others (the axis that carries gravity) is left out; without a strict maximum all three
    // are summed and halved.
    double averageAccelDeviation = 0.0;
    double accelVectorError = 0.0;  // length of the acceleration in G, minus 1
    bool gyroCalibrationNull = false;
};

// A resting device passes with every rate within 25 deg/s, X and Y within 0.2 G and Z between
// 0.8 and 1.2 G. An axis whose zero offset or scale is 0 (a record never read) fails.
StaticCalibrationResult ComputeStaticCalibration(const ImuSample& sample, const ImuCalRecord& calibration);

// The test's status lines for a result at the sample's temperature.
std::vector<LineText> StaticCalibrationLines(const StaticCalibrationResult& result, double temperature);

// Computes the result and writes its lines.
void RunStaticCalibrationTest(const ImuSample& sample, const ImuCalRecord& calibration);
