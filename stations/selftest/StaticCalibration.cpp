/*
 * Judges one IMU sample against its calibration record and lays the result out as status lines.
 * ComputeStaticCalibration moves each raw count to the reference temperature, takes off the zero
 * offset and divides by the scale to get rates and accelerations, then derives the pass flags,
 * deviations and vector error. StaticCalibrationLines only formats that result, and
 * RunStaticCalibrationTest joins the two and writes the lines. Nothing is kept between runs.
 */
#include "stations/selftest/StaticCalibration.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "stations/selftest/CalibrationCheck.h"

namespace {
// The record's sensor blocks.
constexpr int kAccelBlock = 0;
constexpr int kGyroBlock = 1;
constexpr double kPi = 3.1415927;
constexpr double kMaxRate = 25.0;       // deg/s
constexpr double kMaxLevelAccel = 0.2;  // G, X and Y
constexpr double kMinGravity = 0.8;     // G, Z
constexpr double kMaxGravity = 1.2;

// The raw count moved to the block's reference temperature where the axis has a thermal slope.
double compensated(const ImuCalSensor& block, int axis, int raw, double temperature) {
    const double slope = block.thermalSlope[axis];
    if (slope == 0.0) return raw;
    // With a reference of 40, a sample at 30, a slope of 2.5 and a raw count of 32000 this gives
    // 32025; a fraction is cut toward zero.
    return std::trunc((block.refTemperature - temperature) * slope + raw);
}

// The divisions by zero offset and scale run without this test, so an axis lacking either can hold
// infinity or NaN; the pass flags ask here first and fail it whatever the quotient.
bool calibrated(const ImuCalSensor& block, int axis) {
    return block.zeroOffset[axis] != 0.0 && block.scale[axis] != 0.0;
}

double averageAccelDeviation(const std::array<double, 3>& d) {
    std::array<double, 3> kept = d;
    // Each axis is compared with the other two by wrapping the index. Deviations of 0.5, 0.7 and
    // 12 drop the 12 and give 0.6; 2, 2 and 1 have no strict maximum and give 2.5.
    for (int i = 0; i < 3; ++i)
        if (d[i] > d[(i + 1) % 3] && d[i] > d[(i + 2) % 3]) kept[i] = 0.0;
    return (kept[0] + kept[1] + kept[2]) / 2.0;
}

// fmt must take one double, and also a %s exactly when result is given. Text beyond 127 characters
// is cut.
std::string line(const char* fmt, double value, const char* result = nullptr) {
    char text[128];
    if (result)
        std::snprintf(text, sizeof text, fmt, value, result);
    else
        std::snprintf(text, sizeof text, fmt, value);
    return text;
}

const char* verdict(bool pass) {
    return pass ? "Pass" : "Fail";
}
}  // namespace

StaticCalibrationResult ComputeStaticCalibration(const ImuSample& s, const ImuCalRecord& cal) {
    StaticCalibrationResult r;
    const ImuCalSensor& accel = cal.sensor[kAccelBlock];
    const ImuCalSensor& gyro = cal.sensor[kGyroBlock];
    r.gyroCalibrationNull = GyroCalibrationNull(cal);
    for (int a = 0; a < 3; ++a) {
        const double g = compensated(gyro, a, s.counts[kGyroX + a], s.temperature);
        const double c = compensated(accel, a, s.counts[kAccelX + a], s.temperature);
        // A compensated count of 32320 on a zero offset of 32000 is 101 per cent, so the deviation
        // is 1.
        r.gyroDeviation[a] = std::abs(g / gyro.zeroOffset[a] * 100.0 - 100.0);
        r.accelDeviation[a] = std::abs(c / accel.zeroOffset[a] * 100.0 - 100.0);
        // The scaled value is in radians per second; the last two factors make it degrees, so 0.1
        // becomes about 5.73.
        const double rate = (g - gyro.zeroOffset[a]) / gyro.scale[a] * 180.0 / kPi;
        // Z is shown with its sign turned; the limit check uses the absolute value, so the verdict
        // does not depend on it.
        r.gyroRate[a] = a == 2 ? -rate : rate;
        r.accel[a] = (c - accel.zeroOffset[a]) / accel.scale[a];
        r.gyroPass[a] = calibrated(gyro, a) && std::abs(r.gyroRate[a]) <= kMaxRate;
    }
    for (int a = 0; a < 2; ++a)
        r.accelPass[a] = calibrated(accel, a) && std::abs(r.accel[a]) <= kMaxLevelAccel;
    // The sign is dropped, so a device lying upside down at -1.0 G passes as well.
    const double z = std::abs(r.accel[2]);
    r.accelPass[2] = calibrated(accel, 2) && z <= kMaxGravity && z >= kMinGravity;
    r.averageGyroDeviation = (r.gyroDeviation[0] + r.gyroDeviation[1] + r.gyroDeviation[2]) / 3.0;
    r.averageAccelDeviation = averageAccelDeviation(r.accelDeviation);
    // The length does not depend on tilt: 0, 0, 1 and 0.6, 0, 0.8 both give an error of 0.
    r.accelVectorError =
        std::sqrt(r.accel[0] * r.accel[0] + r.accel[1] * r.accel[1] + r.accel[2] * r.accel[2]) - 1.0;
    return r;
}

std::vector<LineText> StaticCalibrationLines(const StaticCalibrationResult& r, double temperature) {
    std::vector<LineText> lines;
    if (r.gyroCalibrationNull) lines.push_back({kGyroCalibrationNullLine, kGyroCalibrationNullText});
    lines.push_back({1, "STATIC CALIBRATION TEST"});
    lines.push_back({2, "[ SENSOR ] \t [ VALUE ] \t\t [ RAW DATA ] \t\t[ RESULT ]"});
    const char* gyroFormats[] = {"X Gyro  \t\t %0.1f deg/s \t %s", "Y Gyro  \t\t %0.1f deg/s \t %s",
                                 "Z Gyro  \t\t %0.1f deg/s \t %s"};
    const char* accelFormats[] = {"X Accel \t\t %0.2f G \t\t %s", "Y Accel \t\t %0.2f G \t\t %s",
                                  "Z Accel \t\t %0.2f G \t\t %s"};
    for (int a = 0; a < 3; ++a)
        lines.push_back({3 + a, line(gyroFormats[a], r.gyroRate[a], verdict(r.gyroPass[a]))});
    for (int a = 0; a < 3; ++a)
        lines.push_back({6 + a, line(accelFormats[a], r.accel[a], verdict(r.accelPass[a]))});
    lines.push_back({10, "[ SUMMARY ]"});
    lines.push_back({11, line("Average gyro deviation: %0.2f%%", r.averageGyroDeviation)});
    lines.push_back({12, line("Average accel deviation: %0.2f%%", r.averageAccelDeviation)});
    lines.push_back({13, line("Accel vector error: %0.2f Gs", r.accelVectorError)});
    lines.push_back({15, "Temperature: " + line("%0.2f", temperature) + " Celsius"});
    lines.push_back({26, "Press 'Cancel' to complete the test.."});
    return lines;
}

void RunStaticCalibrationTest(const ImuSample& sample, const ImuCalRecord& calibration) {
    WriteStatusLines(
        StaticCalibrationLines(ComputeStaticCalibration(sample, calibration), sample.temperature));
}
