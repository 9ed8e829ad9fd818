/*
 * Turns a calibration record into fixed status lines. CheckCalibrationData clears the display,
 * substitutes an empty record when there is none, and writes what CalibrationCheckLines composes
 * without touching the display itself.
 */
#include "stations/selftest/CalibrationCheck.h"

#include <string>

#include "app/shared/StatusLines.h"

namespace {
constexpr int kAccelBlock = 0, kGyroBlock = 1, kThirdBlock = 2;
}

bool GyroCalibrationNull(const ImuCalRecord& r) {
    const double* offset = r.sensor[kGyroBlock].zeroOffset;
    return offset[0] + offset[1] + offset[2] == 0.0;
}

std::vector<LineText> CalibrationCheckLines(const ImuCalRecord& r, uint8_t checksum, bool parsed) {
    std::vector<LineText> lines;
    lines.push_back({2, "[ CALIBRATION DATA TEST ]"});
    lines.push_back({3, std::string("Calibration Data Verification: ") + (parsed ? "Pass" : "Fail")});
    lines.push_back({4, "Calibration Data Checksum = " + std::to_string(checksum)});
    // Just the first slope of each of the three sensor blocks enters the sum; a non-zero total is
    // reported as thermal calibration present.
    const double thermal = r.sensor[kAccelBlock].thermalSlope[0] + r.sensor[kGyroBlock].thermalSlope[0] +
                           r.sensor[kThirdBlock].thermalSlope[0];
    lines.push_back(
        {7, thermal != 0.0 ? "THERMAL CALIBRATION WAS DETECTED" : "NO THERMAL CALIBRATION DETECTED"});
    if (GyroCalibrationNull(r)) lines.push_back({kGyroCalibrationNullLine, kGyroCalibrationNullText});
    return lines;
}

void CheckCalibrationData(const CalibrationFacts& facts) {
    ClearStatusLines(true);
    static const ImuCalRecord kEmpty{};
    WriteStatusLines(CalibrationCheckLines(facts.record ? *facts.record : kEmpty, facts.checksum,
                                           facts.record && facts.parsed));
}
