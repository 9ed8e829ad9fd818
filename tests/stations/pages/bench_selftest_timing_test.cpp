// A self-test run against a simulated IMU over the device core, from the page's button to the
// main dialog's result: the report of a passing and of a failing IMU (time-free, kept as golden
// files), the run with the report off, and pushing that stops. The IMU's samples hang on the
// machine keeping the core's reply windows and the push rate: timing tests.
#include <filesystem>

#include "stations/selftest/SelfTestReport.h"
#include "tests/stations/pages/BenchRunFixture.h"

class BenchSelfTestTest : public BenchRunFixture {};

TEST_F(BenchSelfTestTest, AStillImuPassesForTheWholeDurationWithItsReport) {
    connect();
    EXPECT_EQ(runSelfTests(), "FINAL RESULT: TESTS PASSED");
    EXPECT_EQ(report(), golden("selftest_pass.txt"));
    EXPECT_EQ(g_statusLines.get(7), "FINAL RESULT: Passed");
    EXPECT_TRUE(enabled(IDC_TEST_LOG));
    EXPECT_FALSE(SelfTestReportOpen());
    // Show Info and the report's header each started the IMU polled; the run started it once in
    // its pushed mode, kept it pushing for the two seconds (at about 180 Hz), and put it back.
    EXPECT_EQ(bench.imuStarts(1), 3);
    EXPECT_GT(bench.imuPushedSamples(1), 180u);
    EXPECT_FALSE(bench.imuPushing(1));
    EXPECT_EQ(bench.imuReadPeriod(1), 0);
}

TEST_F(BenchSelfTestTest, AGyroAtZeroFailsWithTheReasonInTheReport) {
    connect(stillExcept(kGyroY, 0));
    EXPECT_EQ(runSelfTests(), "FINAL RESULT: TESTS FAILED - CLICK 'TEST LOG' FOR DETAILS");
    EXPECT_EQ(report(), golden("selftest_fail_gyro_y.txt"));
    EXPECT_EQ(g_statusLines.get(6), "IMU SELF-TESTS FAILED: Y Gyro At 0 Bias");
    EXPECT_FALSE(bench.imuPushing(1));
}

TEST_F(BenchSelfTestTest, WithTheReportOffNoFileIsMadeAndAFailureSaysSoPlainly) {
    connect(stillExcept(kAccelX, 0));
    g_reportEnabled = 0;
    EXPECT_EQ(runSelfTests(), "FINAL RESULT: TESTS FAILED");
    EXPECT_FALSE(std::filesystem::exists(work.file("Data/SelfTestReport.txt")));
    EXPECT_FALSE(enabled(IDC_TEST_LOG));
}

TEST_F(BenchSelfTestTest, PushingThatStopsEndsTheTestWithAReadError) {
    sim::ImuScenario samples = tbtest::StationBench::stillImu(30);
    samples.pushLimit = 30;  // about 0.17 s of the run's pushing
    connect(samples);
    g_imuTestDuration = 5;
    EXPECT_EQ(runSelfTests(), "FINAL RESULT: TESTS FAILED - CLICK 'TEST LOG' FOR DETAILS");
    EXPECT_EQ(report(), golden("selftest_read_error.txt"));
    EXPECT_EQ(g_statusLines.get(7), "FINAL RESULT: Fail");
    EXPECT_EQ(bench.imuReadPeriod(1), 0) << "back in the polled mode";
}
