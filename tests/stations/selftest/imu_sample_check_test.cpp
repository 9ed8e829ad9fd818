// The IMU self test's judgement of a sample: the order of its checks, what stops it and what is
// counted, and what goes to the report.
#include <gtest/gtest.h>

#include "stations/selftest/ImuSampleCheck.h"
#include "tests/stations/selftest/SelfTestFixture.h"

namespace {

// As the tests below use them: gyroscopes may reach 48000 and accelerometers 40000, the floor is
// 20000 for both, a count may differ from the reference by 500, and the temperature may reach 47.
const ImuTestThresholds kLimits{48000, 40000, 20000, 20000, 500, 47};

// A sample that passes every check: inside the ranges, the same as the reference, cool.
ImuSample good() {
    ImuSample s;
    s.counts = {30000, 30000, 30000, 30000, 30000, 30000};
    s.temperature = 30.0;
    return s;
}

ImuSample with(int axis, int count) {
    ImuSample s = good();
    s.counts[axis] = count;
    return s;
}

class ImuSampleCheckTest : public SelfTestFixture {
  protected:
    // The reference equals good(), so an untouched axis differs by 0 and only the axis a test
    // changes can count as noisy.
    ImuSampleCheckTest() { g_prevSample = good().counts; }
    std::vector<std::string> failures(const ImuSample& s) const {
        return ImuSampleFailures(s, g_prevSample, kLimits);
    }
};

std::string failed(const std::string& what) {
    return "IMU SELF-TESTS FAILED: " + what;
}

// Only the first failure is compared, because most of these samples break several rules. A count
// of 40001 is too high and also 10001 away from the reference, but the range check comes before
// the noise check. The last two rows stay in range and miss the noise limit by one: 30501 - 30000
// = 501.
TEST_F(ImuSampleCheckTest, EachCheckNamesItsAxisAndFault) {
    const struct {
        ImuSample sample;
        std::string first;
    } cases[] = {
        {with(kAccelY, 0), failed("Y Accel At 0 Bias")},
        {with(kGyroZ, 0), failed("Z Gyro At 0 Bias")},
        {with(kAccelX, 40001), failed("X Accel Value Too High")},
        {with(kGyroY, 48001), failed("Y Gyro Value Too High")},
        {with(kAccelY, 19999), failed("Y Accel Value Too Low")},
        {with(kAccelZ, 16999), failed("Z Accel Value Too Low")},
        {with(kGyroX, 19999), failed("X Gyro Value Too Low")},
        {with(kAccelZ, 30501), failed("Z Accel Noisy")},
        {with(kGyroX, 29499), failed("X Gyro Noisy")},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> f = failures(c.sample);
        ASSERT_FALSE(f.empty()) << c.first;
        EXPECT_EQ(f.front(), c.first);
    }
}

TEST_F(ImuSampleCheckTest, LimitsThemselvesPass) {
    const ImuSample passing[] = {
        with(kAccelX, 40000),
        with(kGyroZ, 48000),
        with(kAccelY, 20000),
        // The Z accelerometer carries gravity: its floor is 3000 counts lower.
        with(kAccelZ, 17000),
        with(kGyroY, 20000),
    };
    for (const ImuSample& s : passing) {
        // The reference follows each sample; otherwise 40000 against 30000 would fail as noise.
        g_prevSample = s.counts;  // noise aside
        EXPECT_TRUE(failures(s).empty());
    }
    g_prevSample = good().counts;
    EXPECT_TRUE(failures(with(kAccelX, 30500)).empty());  // a difference of exactly the noise limit
    ImuSample warm = good();
    warm.temperature = 47.0;
    EXPECT_TRUE(failures(warm).empty());
    warm.temperature = 47.5;
    EXPECT_EQ(failures(warm), std::vector<std::string>{failed("IMU Temperature Too High")});
}

TEST_F(ImuSampleCheckTest, AZeroGyroIsFoundBeforeAnyRangeCheck) {
    // Gyro Y at 0 is also too low and noisy, and the accelerometer X is too high.
    ImuSample s = with(kGyroY, 0);
    s.counts[kAccelX] = 45000;
    // The checks run in rounds over the axes: zero bias first, then range, then noise. Gyro Y
    // therefore leads the list with its zero, although accelerometer X comes before it within the
    // later rounds.
    EXPECT_EQ(failures(s),
              (std::vector<std::string>{failed("Y Gyro At 0 Bias"), failed("X Accel Value Too High"),
                                        failed("Y Gyro Value Too Low"), failed("X Accel Noisy"),
                                        failed("Y Gyro Noisy")}));
}

TEST_F(ImuSampleCheckTest, StopAtFirstFailureReportsTheFirstAndCountsNothing) {
    g_failureCount = 5;
    OpenSelfTestReport();
    ImuSample s = with(kGyroY, 0);
    s.counts[kAccelX] = 45000;
    // The last argument is the stop flag and the one before it the report level. With the stop
    // flag set, the first failure is shown and written, and the count stays at 5.
    EXPECT_FALSE(EvaluateImuSelfTest(s, kLimits, 1, 1));
    EXPECT_EQ(g_failureCount.load(), 5);
    EXPECT_EQ(line(6), failed("Y Gyro At 0 Bias"));
    CloseSelfTestReport();
    EXPECT_EQ(reportLines(), std::vector<std::string>{".." + failed("Y Gyro At 0 Bias")});
}

TEST_F(ImuSampleCheckTest, GoingOnCountsEveryFailureAndShowsTheLast) {
    g_testStatus = 0;
    OpenSelfTestReport();
    ImuSample s = with(kGyroY, 0);
    s.temperature = 60.0;
    // At 0 Bias, Too Low, Noisy, Temperature.
    EXPECT_FALSE(EvaluateImuSelfTest(s, kLimits, 1, 0));
    EXPECT_EQ(g_failureCount.load(), 4);
    EXPECT_EQ(line(6), failed("IMU Temperature Too High"));
    // A failing sample leaves the status at 0; only a passing one sets it to 1, as the next test
    // shows.
    EXPECT_EQ(g_testStatus.load(), 0);
    CloseSelfTestReport();
    EXPECT_EQ(reportLines().size(), 4u);
}

TEST_F(ImuSampleCheckTest, APassingSampleSetsThePassedStatusAndLeavesTheLinesAlone) {
    g_testStatus = 0;
    g_statusLines.set(6, "older");
    EXPECT_TRUE(EvaluateImuSelfTest(good(), kLimits, 1, 1));
    EXPECT_EQ(g_testStatus.load(), 1);
    EXPECT_EQ(line(6), "older");
}

TEST_F(ImuSampleCheckTest, ReportLevelTwoWritesTheSampleFirst) {
    OpenSelfTestReport();
    ImuSample s;
    // Six different counts show that each axis lands on its own line. The sample is its own
    // reference, so noise plays no part, and with the stop flag only the first low axis is
    // reported. The temperature loses its fraction: 36.9 is written as 36.
    s.counts = {1, 2, 3, 30000, 30001, 30002};
    s.temperature = 36.9;
    g_prevSample = s.counts;
    EvaluateImuSelfTest(s, kLimits, 2, 1);
    CloseSelfTestReport();
    EXPECT_EQ(reportLines(),
              (std::vector<std::string>{"..IMU CHECK", "..X ACC = 1", "..Y ACC = 2", "..Z ACC = 3",
                                        "..X GYR = 30000", "..Y GYR = 30001", "..Z GYR = 30002",
                                        "..TEMP (DEG C) = 36", ".." + failed("X Accel Value Too Low")}));
}

TEST_F(ImuSampleCheckTest, ReportLevelZeroWritesNothing) {
    OpenSelfTestReport();
    // The sample does fail, and the stop flag is off, so the empty report comes from level 0
    // alone.
    EvaluateImuSelfTest(with(kAccelX, 0), kLimits, 0, 0);
    CloseSelfTestReport();
    EXPECT_EQ(report(), "");
}

}  // namespace
