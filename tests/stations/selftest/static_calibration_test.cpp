// The static calibration test: temperature compensation, rates and accelerations, the verdict
// per axis, the summary, and the lines it writes.
#include <gtest/gtest.h>

#include <cmath>

#include "stations/selftest/StaticCalibration.h"
#include "tests/stations/selftest/SelfTestFixture.h"

namespace {

// Accelerometer: zero 10000, 10000 counts per G. Gyroscope: zero 30000, a scale that makes one
// count one degree per second. No thermal slopes.
constexpr double kDegreesPerRadian = 180.0 / 3.1415927;

// sensor[0] is the accelerometer and sensor[1] the gyroscope. Tests copy this record and spoil one
// value at a time, so that a changed verdict has a single cause.
ImuCalRecord record() {
    ImuCalRecord r{};
    r.revision = 31;
    for (int a = 0; a < 3; ++a) {
        r.sensor[0].zeroOffset[a] = 10000;
        r.sensor[0].scale[a] = 10000;
        r.sensor[1].zeroOffset[a] = 30000;
        // The scale is in counts per radian per second, and results are in degrees. 24 counts over
        // zero divided by this scale and turned into degrees give 24 deg/s again.
        r.sensor[1].scale[a] = kDegreesPerRadian;
    }
    return r;
}

// A device at rest: level, 1 G on Z, no rotation.
ImuSample resting() {
    ImuSample s;
    // Accelerometer X, Y, Z come first, then gyroscope X, Y, Z. Z reads (20000 - 10000) / 10000 =
    // 1 G, and the other five sit on their zero offsets.
    s.counts = {10000, 10000, 20000, 30000, 30000, 30000};
    s.temperature = 25.0;
    return s;
}

// Here axis is a place among the six counts, such as kGyroX, not the 0 to 2 that index the
// results.
ImuSample with(int axis, int count) {
    ImuSample s = resting();
    s.counts[axis] = count;
    return s;
}

// The base for the tests below: the sample they alter must pass on all six axes. The vector error
// is the length of the acceleration less 1, so 1 G on Z alone gives 0.
TEST(StaticCalibrationTest, ARestingDevicePasses) {
    const StaticCalibrationResult r = ComputeStaticCalibration(resting(), record());
    for (int a = 0; a < 3; ++a) {
        EXPECT_TRUE(r.gyroPass[a]) << a;
        EXPECT_TRUE(r.accelPass[a]) << a;
    }
    EXPECT_DOUBLE_EQ(r.accel[2], 1.0);
    EXPECT_NEAR(r.accelVectorError, 0.0, 1e-12);
}

TEST(StaticCalibrationTest, EachAxisIsJudgedAtItsLimits) {
    const struct {
        const char* name;
        ImuSample sample;
        bool gyro;  // which verdict
        // 0 to 2 within the sensor that the flag above picks, unlike the index given to with().
        int axis;
        double value;
        bool pass;
    } cases[] = {
        {"Z at 1.0 G", with(kAccelZ, 20000), false, 2, 1.0, true},
        {"Z at 0.8 G", with(kAccelZ, 18000), false, 2, 0.8, true},
        {"Z at 0.79 G", with(kAccelZ, 17900), false, 2, 0.79, false},
        {"Z at 1.2 G", with(kAccelZ, 22000), false, 2, 1.2, true},
        {"Z at 1.21 G", with(kAccelZ, 22100), false, 2, 1.21, false},
        {"Z upside down", with(kAccelZ, 0), false, 2, -1.0, true},
        {"X at 0.2 G", with(kAccelX, 12000), false, 0, 0.2, true},
        {"X at 0.21 G", with(kAccelX, 12100), false, 0, 0.21, false},
        {"Y at -0.2 G", with(kAccelY, 8000), false, 1, -0.2, true},
        {"Y at -0.21 G", with(kAccelY, 7900), false, 1, -0.21, false},
        {"gyro X at 24 deg/s", with(kGyroX, 30024), true, 0, 24.0, true},
        {"gyro Y at -26 deg/s", with(kGyroY, 29974), true, 1, -26.0, false},
        // Z turns the other way.
        {"gyro Z at 24 counts", with(kGyroZ, 30024), true, 2, -24.0, true},
        {"gyro Z at -26 counts", with(kGyroZ, 29974), true, 2, 26.0, false},
    };
    for (const auto& c : cases) {
        const StaticCalibrationResult r = ComputeStaticCalibration(c.sample, record());
        // The value is checked besides the verdict, so a wrong sign shows even where the verdict,
        // which goes by size, would be the same.
        EXPECT_NEAR(c.gyro ? r.gyroRate[c.axis] : r.accel[c.axis], c.value, 1e-6) << c.name;
        EXPECT_EQ(c.gyro ? r.gyroPass[c.axis] : r.accelPass[c.axis], c.pass) << c.name;
    }
}

TEST(StaticCalibrationTest, AnAxisWithoutZeroOffsetOrScaleFails) {
    // A record that was never read holds zeros: its verdicts must not read "Pass".
    const ImuCalRecord empty{};
    const StaticCalibrationResult none = ComputeStaticCalibration(resting(), empty);
    for (int a = 0; a < 3; ++a) {
        EXPECT_FALSE(none.gyroPass[a]) << a;
        EXPECT_FALSE(none.accelPass[a]) << a;
    }
    ImuCalRecord noScale = record();
    // At rest Y sits on its zero offset and would pass as 0 G, so the missing scale is the one
    // reason left to fail.
    noScale.sensor[0].scale[1] = 0;
    EXPECT_FALSE(ComputeStaticCalibration(resting(), noScale).accelPass[1]);
    ImuCalRecord noOffset = record();
    // The sample's count of 0 equals the missing offset, so the difference is 0 and the rate alone
    // would pass. The failure must come from the offset being absent.
    noOffset.sensor[1].zeroOffset[0] = 0;
    // 30000 deg/s off a zero offset of 0, but even a still gyro would fail without one.
    EXPECT_FALSE(ComputeStaticCalibration(with(kGyroX, 0), noOffset).gyroPass[0]);
}

// The sum is divided by 2 whether or not an axis was left out. Deviations of 5, 10 and 15 per cent
// lose the 15 and give 7.5; with 5, 15 and 15 no single one is largest, so all stay and give 17.5.
TEST(StaticCalibrationTest, TheSummaryLeavesOutTheStrictlyLargestAccelDeviation) {
    const struct {
        const char* name;
        // Deviation is measured from the zero offset on Z too, not from the 1 G expected there:
        // 11500 against 10000 is 15 per cent.
        int x, y, z;  // accelerometer counts; deviation in per cent is count / 100 - 100
        double average;
    } cases[] = {
        {"Z largest", 10500, 11000, 11500, (5.0 + 10.0) / 2},
        {"X largest", 11500, 10500, 11000, (5.0 + 10.0) / 2},
        {"tie at the top keeps all three", 10500, 11500, 11500, (5.0 + 15.0 + 15.0) / 2},
        {"all equal", 11000, 11000, 11000, 30.0 / 2},
        {"a lower tie leaves the top out", 10500, 10500, 11500, (5.0 + 5.0) / 2},
    };
    for (const auto& c : cases) {
        ImuSample s = resting();
        s.counts[kAccelX] = c.x;
        s.counts[kAccelY] = c.y;
        s.counts[kAccelZ] = c.z;
        EXPECT_NEAR(ComputeStaticCalibration(s, record()).averageAccelDeviation, c.average, 1e-9) << c.name;
    }
}

TEST(StaticCalibrationTest, GyroDeviationIsTheMeanAndTheVectorErrorTheLengthOverOne) {
    ImuSample s = resting();
    // Gyro counts of 33000 and 27000 are both 10 per cent off 30000, so the sign is dropped, and
    // unlike the accelerometer's average all three axes count. The accelerations are 0.1, 0.1 and
    // 1 G, of length sqrt(1.02), which leaves an error of about 0.00995.
    s.counts = {11000, 11000, 20000, 33000, 30000, 27000};
    const StaticCalibrationResult r = ComputeStaticCalibration(s, record());
    EXPECT_NEAR(r.averageGyroDeviation, (10.0 + 0.0 + 10.0) / 3, 1e-9);
    EXPECT_NEAR(r.accelVectorError, std::sqrt(0.01 + 0.01 + 1.0) - 1.0, 1e-12);
}

TEST(StaticCalibrationTest, ThermalSlopesMoveTheCountToTheReferenceTemperature) {
    ImuCalRecord r = record();
    r.sensor[0].thermalSlope[2] = 2.5;  // counts per degree
    // The reference temperature belongs to the sensor and the slope to the axis. X therefore
    // shares this temperature but stays at 0 G, as its own slope is 0. On Z the cut count 19986
    // gives 0.9986; with the fraction kept it would be 0.998675 and miss the tolerance.
    r.sensor[0].refTemperature = 25.0;
    ImuSample s = resting();
    s.temperature = 30.3;
    // (25 - 30.3) x 2.5 + 20000 = 19986.75, truncated.
    EXPECT_NEAR(ComputeStaticCalibration(s, r).accel[2], 0.9986, 1e-12);
    // Axes without a slope keep their raw count.
    EXPECT_NEAR(ComputeStaticCalibration(s, r).accel[0], 0.0, 1e-12);
}

TEST(StaticCalibrationTest, TheLinesShowValuesVerdictsAndSummary) {
    ImuSample s = resting();
    // Z gyro is 5 counts under zero and shows as 5.0, since that axis is reversed. Gyro deviations
    // of 0.04, 0 and about 0.017 per cent average to 0.02. Z deviates by 79 per cent and is left
    // out, so the accelerometer's average is 10.00.
    s.counts = {11000, 9000, 17900, 30012, 30000, 29995};
    s.temperature = 28.456;
    const std::vector<LineText> lines =
        StaticCalibrationLines(ComputeStaticCalibration(s, record()), s.temperature);
    // The first figure is the line on the display. The numbers left out, such as 9 and 14, get no
    // text, which sets the blocks apart.
    const std::vector<LineText> expected = {
        {1, "STATIC CALIBRATION TEST"},
        {2, "[ SENSOR ] \t [ VALUE ] \t\t [ RAW DATA ] \t\t[ RESULT ]"},
        {3, "X Gyro  \t\t 12.0 deg/s \t Pass"},
        {4, "Y Gyro  \t\t 0.0 deg/s \t Pass"},
        {5, "Z Gyro  \t\t 5.0 deg/s \t Pass"},
        {6, "X Accel \t\t 0.10 G \t\t Pass"},
        {7, "Y Accel \t\t -0.10 G \t\t Pass"},
        {8, "Z Accel \t\t 0.79 G \t\t Fail"},
        {10, "[ SUMMARY ]"},
        {11, "Average gyro deviation: 0.02%"},
        {12, "Average accel deviation: 10.00%"},
        {13, "Accel vector error: -0.20 Gs"},
        {15, "Temperature: 28.46 Celsius"},
        {26, "Press 'Cancel' to complete the test.."},
    };
    EXPECT_EQ(lines, expected);
}

class StaticCalibrationLinesTest : public SelfTestFixture {};

TEST_F(StaticCalibrationLinesTest, AnEmptyGyroCalibrationIsFlaggedAndTheTestGoesOn) {
    ImuCalRecord r = record();
    // All three gyro offsets are zeroed; the accelerometer's part of the record stays valid.
    r.sensor[1].zeroOffset[0] = 0;
    r.sensor[1].zeroOffset[1] = 0;
    r.sensor[1].zeroOffset[2] = 0;
    RunStaticCalibrationTest(resting(), r);
    EXPECT_EQ(line(17), "Gyro Calibration is NULL - Invalid calibration detected!");
    EXPECT_EQ(line(1), "STATIC CALIBRATION TEST");
    EXPECT_EQ(line(3).substr(line(3).size() - 4), "Fail");
}

}  // namespace
