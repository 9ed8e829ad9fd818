#pragma once
// The calibration data check: whether the station's calibration image was read and parsed, its
// checksum, whether it holds a thermal calibration, and whether its gyroscope offsets are empty.
#include <cstdint>
#include <vector>

#include "devlib/calfile.h"
#include "stations/selftest/ImuSample.h"

// What the last connection read of the current station's calibration.
struct CalibrationFacts {
    const ImuCalRecord* record = nullptr;  // none: no IMU
    uint8_t checksum = 0;                  // 8-bit sum of the image but its last byte
    bool parsed = false;                   // the image was read and parsed into the record
};

// The warning both calibration tests give when the three gyroscope zero offsets sum to 0.
inline constexpr int kGyroCalibrationNullLine = 17;
inline constexpr const char* kGyroCalibrationNullText =
    "Gyro Calibration is NULL - Invalid calibration detected!";
bool GyroCalibrationNull(const ImuCalRecord& record);

// The check's status lines. A record that was not parsed from an image gives
// "Calibration Data Verification: Fail".
std::vector<LineText> CalibrationCheckLines(const ImuCalRecord& record, uint8_t checksum, bool parsed);

// Empties all 27 status lines and writes the check's lines (with no record, as an unparsed
// empty one).
void CheckCalibrationData(const CalibrationFacts& facts);
