// The calibration data check: its verdict, checksum, thermal calibration and empty gyroscope
// lines.
#include <gtest/gtest.h>

#include "stations/selftest/CalibrationCheck.h"
#include "tests/stations/selftest/SelfTestFixture.h"

namespace {

// A record that passes as calibrated: block 1 holds the gyroscope offsets, and they are not 0. The
// empty braces zero all the rest, so the slopes are 0 and no thermal calibration is found until a
// test sets one.
ImuCalRecord calibrated() {
    ImuCalRecord r{};
    r.revision = 31;
    for (int a = 0; a < 3; ++a) r.sensor[1].zeroOffset[a] = 30000;
    return r;
}

class CalibrationCheckTest : public SelfTestFixture {};

TEST_F(CalibrationCheckTest, AParsedImageIsVerifiedAndItsChecksumShown) {
    g_statusLines.set(20, "from an earlier test");
    g_statusLines.set(26, "prompt");
    const ImuCalRecord r = calibrated();
    // The checksum is shown in decimal: 0xA7 is 10 * 16 + 7 = 167.
    CheckCalibrationData({&r, 0xA7, true});
    EXPECT_EQ(line(2), "[ CALIBRATION DATA TEST ]");
    EXPECT_EQ(line(3), "Calibration Data Verification: Pass");
    EXPECT_EQ(line(4), "Calibration Data Checksum = 167");
    EXPECT_EQ(line(7), "NO THERMAL CALIBRATION DETECTED");
    EXPECT_EQ(line(17), "");
    // Every line was emptied first, the prompt line too.
    EXPECT_EQ(line(20), "");
    EXPECT_EQ(line(26), "");
}

// A pass needs both a record and the parsed flag. The last case has the flag set but a null
// record, and must fail without the record being read.
TEST_F(CalibrationCheckTest, OnlyAParsedImageIsVerified) {
    const ImuCalRecord r = calibrated();
    const struct {
        const char* name;
        CalibrationFacts facts;
        const char* verdict;
    } cases[] = {
        {"parsed", {&r, 1, true}, "Calibration Data Verification: Pass"},
        {"read but not parsed", {&r, 1, false}, "Calibration Data Verification: Fail"},
        {"no IMU", {nullptr, 0, true}, "Calibration Data Verification: Fail"},
    };
    for (const auto& c : cases) {
        CheckCalibrationData(c.facts);
        EXPECT_EQ(line(3), c.verdict) << c.name;
    }
}

TEST_F(CalibrationCheckTest, ThermalCalibrationIsTheFirstSlopeOfAnyBlock) {
    for (int block = 0; block < 3; ++block) {
        // A fresh record for each pass, so that only the block under test has a slope and an
        // earlier one cannot cause the detection.
        ImuCalRecord r = calibrated();
        r.sensor[block].thermalSlope[0] = 0.5;
        CheckCalibrationData({&r, 0, true});
        EXPECT_EQ(line(7), "THERMAL CALIBRATION WAS DETECTED") << block;
    }
    ImuCalRecord other = calibrated();
    other.sensor[0].thermalSlope[1] = 0.5;  // only the first axis's slope counts
    CheckCalibrationData({&other, 0, true});
    EXPECT_EQ(line(7), "NO THERMAL CALIBRATION DETECTED");
}

TEST_F(CalibrationCheckTest, EmptyGyroOffsetsAreInvalid) {
    ImuCalRecord r = calibrated();
    for (int a = 0; a < 3; ++a) r.sensor[1].zeroOffset[a] = 0;
    CheckCalibrationData({&r, 0, true});
    EXPECT_EQ(line(17), "Gyro Calibration is NULL - Invalid calibration detected!");
    // With no record at all the gyroscope line is the same as for three zero offsets.
    CheckCalibrationData({nullptr, 0, false});
    EXPECT_EQ(line(17), "Gyro Calibration is NULL - Invalid calibration detected!");
}

}  // namespace
