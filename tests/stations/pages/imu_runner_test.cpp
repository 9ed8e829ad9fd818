// The IMU test runner that the self-test worker calls on a page object of its own: the reference
// sample, sampling for the test's duration, stopping, counting, Cancel and the report.
#include <gtest/gtest.h>

#include <sstream>

#include "stations/pages/TAB_IMU.h"
#include "stations/selftest/ImuSampleCheck.h"
#include "stations/selftest/SelfTestReport.h"
#include "tests/stations/pages/PageFixture.h"

namespace {

// A blank line inside the text stays as an empty string, the last newline adds no entry, and empty
// text gives an empty vector; the tests below count on all three.
std::vector<std::string> lines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Differs from GoodSample in the Z gyro alone. It is noisy only against an earlier reference, so
// the scripts put it after a GoodSample.
ImuSample noisy() {
    ImuSample s = GoodSample();
    s.counts[kGyroZ] += 501;
    return s;
}

class ImuRunnerTest : public ::testing::Test {
  protected:
    ImuRunnerTest() : cwd_(dir_.path()) {
        // The report's path is relative, so its Data folder has to exist under the temporary
        // working directory before a test opens the report.
        dir_.write("Data/.keep", "");
        ResetAppGlobalsForTests();
        ResetTestSettingsForTests();
        SetDefaultTestThresholds();
        ClearStatusLines(true);
        platform::installTestClock(500.0);
        timeutilResetForTests();
        timeutilSelectBase(3);
        BindStation(station);
        // For the tests that call RunImuSelfTest directly: it judges by the limits it finds on the
        // page, while RunImuTests first sets them from the family flag.
        page.m_thresholds = ImuThresholdSet(ThresholdFamily::Tb3);
    }
    ~ImuRunnerTest() override {
        // Also runs when report() has already closed the file or the test never opened one, so a
        // close with nothing open must do no harm.
        CloseSelfTestReport();
        BindStation(nullptr);
        timeutilResetForTests();
        platform::removeTestClock();
    }
    // Closes the report before reading it so that the whole text is in the file; call it after the
    // last run of a test.
    std::vector<std::string> report() {
        CloseSelfTestReport();
        return lines(dir_.read(kSelfTestReportPath));
    }

    // Must stay declared before cwd_: the constructor takes its path for cwd_, and destruction in
    // reverse order ends cwd_ while the directory still exists.
    tbtest::TempDir dir_;
    tbtest::CwdGuard cwd_;
    std::shared_ptr<ScriptedStation> station = std::make_shared<ScriptedStation>();
    TAB_IMU page;  // never gets a window
};

TEST_F(ImuRunnerTest, AStillImuPassesAfterSamplingForTheDuration) {
    // The script's single sample answers all 41 reads.
    station->script({GoodSample()});
    OpenSelfTestReport();
    EXPECT_TRUE(page.RunImuSelfTest());
    EXPECT_EQ(g_statusLines.get(7), "FINAL RESULT: Passed");
    EXPECT_EQ(report(), std::vector<std::string>{"..IMU Self-Tests Passed"});
    // 50 ms per sample for 2 s, after the reference.
    EXPECT_EQ(station->reads.load(), 1 + 40);
}

// The reference itself is read and judged before the loop, so with no time to sample the result
// still rests on one read.
TEST_F(ImuRunnerTest, ADurationOfZeroJudgesOnlyTheReference) {
    g_imuTestDuration = 0;
    station->script({GoodSample()});
    EXPECT_TRUE(page.RunImuSelfTest());
    EXPECT_EQ(station->reads.load(), 1);
}

TEST_F(ImuRunnerTest, TheFirstSampleIsTheNoiseReference) {
    station->script({GoodSample(), GoodSample(), noisy()});
    OpenSelfTestReport();
    EXPECT_FALSE(page.RunImuSelfTest());
    // The noisy third sample has not taken the reference's place; the second one equals the first.
    EXPECT_EQ(g_prevSample, GoodSample().counts);
    EXPECT_EQ(g_statusLines.get(6), "IMU SELF-TESTS FAILED: Z Gyro Noisy");
    EXPECT_EQ(g_statusLines.get(7), "FINAL RESULT: Fail");
    // A failed sample ends the sampling.
    EXPECT_EQ(station->reads.load(), 3);
    // A bad sample leaves two lines, its reason and then the verdict, whereas a failed read leaves
    // only its own line.
    EXPECT_EQ(report(),
              (std::vector<std::string>{"..IMU SELF-TESTS FAILED: Z Gyro Noisy", "..IMU Self-Tests Failed"}));
}

TEST_F(ImuRunnerTest, AReadThatFailsInTheLoopEndsTheTest) {
    station->script({GoodSample(), GoodSample(), FailedRead()});
    OpenSelfTestReport();
    EXPECT_FALSE(page.RunImuSelfTest());
    EXPECT_EQ(g_statusLines.get(7), "FINAL RESULT: Fail");
    EXPECT_EQ(report(), std::vector<std::string>{"..IMU read error"});
}

// A good sample waits behind the failed read, so a runner that tried again for its reference would
// pass here.
TEST_F(ImuRunnerTest, NoReferenceSampleFailsTheTest) {
    station->script({FailedRead(), GoodSample()});
    EXPECT_FALSE(page.RunImuSelfTest());
    EXPECT_EQ(g_statusLines.get(7), "FINAL RESULT: Fail");
}

TEST_F(ImuRunnerTest, WithoutAnImuNothingIsRead) {
    station->imus = 0;
    EXPECT_FALSE(page.RunImuSelfTest());
    EXPECT_EQ(g_statusLines.get(6), "IMU Self-Tests Failed: NO IMU DETECTED");
    EXPECT_EQ(station->reads.load(), 0);
}

TEST_F(ImuRunnerTest, AWrongFirmwareStopsOrIsCounted) {
    station->script({GoodSample()});
    g_expectedImuFirmware = 41;  // the station has 40
    EXPECT_FALSE(page.RunImuSelfTest());
    EXPECT_EQ(g_statusLines.get(6), "IMU Self-Tests Failed: IMU FIRMWARE REVISION IS INCORRECT");
    EXPECT_EQ(station->reads.load(), 0);

    // With stopping off, the wrong firmware shows only in the count: the return value speaks for
    // the samples alone, so a caller has to look at both.
    g_stopAtFirstFailure = 0;
    g_failureCount = 0;
    EXPECT_TRUE(page.RunImuSelfTest());  // the samples themselves pass
    EXPECT_EQ(g_failureCount.load(), 1);

    // Stopping is still off, so the zero count comes from the matching revision.
    g_expectedImuFirmware = 40;
    g_failureCount = 0;
    EXPECT_TRUE(page.RunImuSelfTest());
    EXPECT_EQ(g_failureCount.load(), 0);
}

TEST_F(ImuRunnerTest, CancelEndsTheSamplingAsACancelledRun) {
    station->script({GoodSample()});
    // Set before the run starts: the reference is still read, then the loop ends before its first
    // sample, and the run returns false although that reading was good.
    g_cancelTests = true;
    EXPECT_FALSE(page.RunImuSelfTest());
    EXPECT_TRUE(g_testLoopEnded.load());
    EXPECT_EQ(station->reads.load(), 1);
}

TEST_F(ImuRunnerTest, TheRunnerPutsTheImusInTestModeAndCountsAFailure) {
    g_familyCorrin = true;
    g_iteration = 1;
    station->script({GoodSample(), noisy()});
    OpenSelfTestReport();
    // Emptied so that the Corrin limits expected below can only come from RunImuTests itself.
    page.m_thresholds = {};
    page.RunImuTests();
    EXPECT_EQ(page.m_thresholds, ImuThresholdSet(ThresholdFamily::Corrin));
    EXPECT_EQ(station->testModes.load(), 1);
    // The IMUs go back to normal mode after a failed run too.
    EXPECT_EQ(station->normalModes.load(), 1);
    EXPECT_EQ(g_testStatus.load(), 0);
    EXPECT_EQ(g_failureCount.load(), 1);
    const auto r = report();
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[0], "");
    EXPECT_EQ(r[1], "Running IMU Test (000).");
}

// The test mode's refusals come first, where the technician looks for why the station failed.
TEST_F(ImuRunnerTest, EachImuThatRefusedTheTestModeIsNamedInTheReport) {
    g_familyTb3 = true;
    g_iteration = 1;
    station->refusals = {
        "IMU set config failure: Failed to set mode for IMU2-0: Requested rate is not supported",
        "IMU set config failure: Failed to set mode for IMU3-0: Requested rate is not supported"};
    station->script({FailedRead()});
    OpenSelfTestReport();
    page.RunImuTests();
    // Two refusals and a failed read still make one failure: the count goes up once for the run,
    // not per report line.
    EXPECT_EQ(g_failureCount.load(), 1);
    EXPECT_EQ(report(),
              (std::vector<std::string>{
                  "", "Running IMU Test (000).",
                  "..IMU set config failure: Failed to set mode for IMU2-0: Requested rate is not supported",
                  "..IMU set config failure: Failed to set mode for IMU3-0: Requested rate is not supported",
                  "..IMU read error"}));
}

TEST_F(ImuRunnerTest, APassingRunnerSetsThePassedStatus) {
    g_familyTb2 = true;
    station->script({GoodSample()});
    page.RunImuTests();
    EXPECT_EQ(g_testStatus.load(), 1);
    EXPECT_EQ(g_failureCount.load(), 0);
}

// A refusal and a noisy sample would each write to the report, and it is opened as usual, so only
// the switch can keep it empty.
TEST_F(ImuRunnerTest, WithTheReportOffNothingIsWritten) {
    g_reportEnabled = 0;
    station->refusals = {"IMU set config failure"};
    station->script({GoodSample(), noisy()});
    OpenSelfTestReport();
    page.RunImuTests();
    EXPECT_TRUE(report().empty());
}

}  // namespace
