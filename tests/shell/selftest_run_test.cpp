// A self-test run from the IMU page's button to the result on the main dialog, with its report;
// the page's static calibration test and its end; the noise tests' and camera warm-up's states.
#include <cerrno>
#include <filesystem>
#include <optional>

#include "cameratools/noise/DLG_ImageNoiseTests.h"
#include "stations/selftest/SelfTestReport.h"
#include "tests/shell/SelfTestRunFixture.h"
#include "tests/support/fullfs.h"

namespace {
// Drives runs against a station whose IMU samples are scripted, and compares the final result line
// with the exact text of the report file. A failing run uses a good sample with one axis count
// replaced, so that only that axis gives a reason to fail. The later tests fire the page's or the
// dialog's timer by hand and check the state after each tick. Samples and station data are put in
// place before the run starts, while test settings are changed after connect(), because the
// dialog's start gives them their defaults.
ImuSample withCount(int axis, int count) {
    ImuSample s = GoodSample();
    s.counts[axis] = count;
    return s;
}
}  // namespace

class SelfTestRunTest : public SelfTestRunFixture {};

TEST_F(SelfTestRunTest, AStillImuPassesWithItsReport) {
    connect();
    EXPECT_EQ(runSelfTests(), "FINAL RESULT: TESTS PASSED");
    EXPECT_EQ(report(), header() + "..IMU Self-Tests Passed\n");
    EXPECT_EQ(line(2), "");  // the station page was chosen again and its buttons came back
    EXPECT_EQ(activePage(), &dlg->m_imuPage);
    EXPECT_TRUE(enabled(IDC_TEST_LOG));
    EXPECT_TRUE(enabled(IDC_CONNECT));
    EXPECT_FALSE(SelfTestReportOpen());
    EXPECT_FALSE(onUi([&] { return dlg->hasTimer(1); }));
    // One change into test mode is matched by one change back, so the IMU is not left in test
    // mode.
    EXPECT_EQ(station->testModes.load(), 1);
    EXPECT_EQ(station->normalModes.load(), 1);
}

TEST_F(SelfTestRunTest, AGyroAtZeroFailsWithTheReasonInTheReport) {
    station->script({withCount(kGyroY, 0)});
    connect();
    EXPECT_EQ(runSelfTests(), "FINAL RESULT: TESTS FAILED - CLICK 'TEST LOG' FOR DETAILS");
    // A failed check writes two lines, first the reason with its axis and then the verdict.
    EXPECT_EQ(report(), header() +
                            "..IMU SELF-TESTS FAILED: Y Gyro At 0 Bias\n"
                            "..IMU Self-Tests Failed\n");
}

TEST_F(SelfTestRunTest, WithTheReportOffNoFileIsMadeAndAFailureSaysSoPlainly) {
    station->script({withCount(kAccelX, 0)});
    connect();
    // The dialog's start sets this to 1, so it is turned off only once the dialog is up.
    g_reportEnabled = 0;
    EXPECT_EQ(runSelfTests(), "FINAL RESULT: TESTS FAILED");
    EXPECT_FALSE(std::filesystem::exists(work.file("Data/SelfTestReport.txt")));
    EXPECT_FALSE(enabled(IDC_TEST_LOG));
}

// On a full disk the report stays empty: the technician is told why, once, sees the run's
// result, and is not sent to the empty report for the details.
TEST_F(SelfTestRunTest, OnAFullDiskTheResultDoesNotPointToTheEmptyReport) {
    station->script({withCount(kGyroY, 0)});
    connect();
    // The report is written on the UI thread and the run's worker, which it starts.
    std::optional<tbtest::FullFileSystem> full;
    onUi([&] { full.emplace(work.file("Data")); });
    // Where such a file system cannot be made the test is skipped, not failed. The reason is
    // copied first, because reset() destroys the object that holds it.
    if (!full->made()) {
        const std::string why = full->why();
        onUi([&] { full.reset(); });
        GTEST_SKIP() << why;
    }
    EXPECT_EQ(runSelfTests(), "FINAL RESULT: TESTS FAILED");
    EXPECT_EQ(onUi([&] { return report(); }), "");
    // Only boxes with this caption and the out-of-space text are counted, so an unrelated message
    // does not disturb the result.
    int shown = 0;
    for (const auto& box : session.record().messageBoxes)
        if (box.caption == "Application Error" && box.text == SelfTestReportWriteErrorText(ENOSPC)) ++shown;
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(SelfTestReportOpen());
    onUi([&] { full.reset(); });
}

TEST_F(SelfTestRunTest, PushingThatStopsEndsTheTestWithAReadError) {
    station->script({GoodSample(), GoodSample(), FailedRead()});
    connect();
    // The default is 2; the longer run leaves more time to reach the third read, the one that
    // fails.
    g_imuTestDuration = 5;
    EXPECT_EQ(runSelfTests(), "FINAL RESULT: TESTS FAILED - CLICK 'TEST LOG' FOR DETAILS");
    // A read error ends the report by itself: neither the passed nor the failed verdict follows
    // it.
    EXPECT_EQ(report(), header() + "..IMU read error\n");
    // The IMU goes back to its normal mode after a read error too.
    EXPECT_EQ(station->normalModes.load(), 1);
}

TEST_F(SelfTestRunTest, ASecondRunReplacesTheFirstReport) {
    station->script({withCount(kAccelZ, 0)});
    connect();
    runSelfTests();
    station->script({GoodSample()});
    EXPECT_EQ(runSelfTests(), "FINAL RESULT: TESTS PASSED");
    // The comparison covers the whole file, so a second report appended to the first would fail
    // here.
    EXPECT_EQ(report(), header() + "..IMU Self-Tests Passed\n");
}

// A Lumo station has no camera, so its camera record is the empty one: an older type.
TEST_F(SelfTestRunTest, ALumoStationWithoutACameraIsReportedAsAnUnsupportedType) {
    g_imuInfo[0].header.stationTypeCode = 21;
    connect();
    EXPECT_EQ(runSelfTests(), "FINAL RESULT: TESTS PASSED");
    // The warning stands before the header and does not change the result, which is still a pass.
    EXPECT_EQ(report(), "WARNING: Unsupported Type Detected\n" + header() + "..IMU Self-Tests Passed\n");
}

TEST_F(SelfTestRunTest, CancellingTheStaticTestGivesConnectAndShowInfoBack) {
    connect();
    session.robot().click(dlg->m_imuPage, IDC_IMU_STATIC_CALIBRATION);
    EXPECT_EQ(station->testModes.load(), 1);
    EXPECT_TRUE(enabled(IDC_CANCEL_TESTS));
    // This timer belongs to the IMU page; the main dialog has one with the same number.
    session.robot().fireTimer(dlg->m_imuPage, 1);
    EXPECT_EQ(line(1), "STATIC CALIBRATION TEST");
    session.robot().click(*dlg, IDC_CANCEL_TESTS);
    // The click on Cancel raises a flag, and the page's next tick finds it and ends the test.
    session.robot().fireTimer(dlg->m_imuPage, 1);
    session.robot().settle();
    EXPECT_EQ(onUi([&] { return dlg->m_imuPage.m_statusText; }), "[ SYSTEM IS IDLE ]");
    // This replaces the "Cancelling" text that the click itself put on the same line.
    EXPECT_EQ(g_statusLines.get(25), "[OPERATION CANCELLED]");
    EXPECT_EQ(station->normalModes.load(), 1);
    EXPECT_TRUE(enabled(IDC_CONNECT));
    EXPECT_TRUE(enabled(IDC_SHOW_INFO));
    EXPECT_FALSE(enabled(IDC_CANCEL_TESTS));
}

TEST_F(SelfTestRunTest, NoiseTestsWithoutARunEndAtTheNextTick) {
    connect();
    // The noise dialog is modal, so the call returns only after it is closed. Posting lets the
    // test go on and close it, where onUi would wait for the return.
    session.context().post([&] { dlg->OnImageNoiseTests(0, 0); });
    DLG_ImageNoiseTests* noise = modal<DLG_ImageNoiseTests>();
    ASSERT_NE(noise, nullptr);
    session.robot().click(*noise, ui::IDCANCEL);
    session.robot().settle();
    EXPECT_EQ(g_noiseTestsStarted.load(), 0);
    EXPECT_EQ(line(3), "TESTS ABORTED...");
    // Closing the dialog only writes the text and leaves state 3; the next tick brings the state
    // back to 1 and stops the timer.
    EXPECT_EQ(state(), 3);
    session.robot().fireTimer(*dlg, 1);
    EXPECT_EQ(state(), 1);
    EXPECT_FALSE(onUi([&] { return dlg->hasTimer(1); }));
    EXPECT_EQ(line(3), "TESTS ABORTED...");
}

TEST_F(SelfTestRunTest, TheCameraWarmupShowsTheInitialAndCurrentTemperature) {
    connect();
    g_reportEnabled = 0;
    onUi([&] { dlg->OnCameraWarmup(0, 0); });
    EXPECT_EQ(state(), 4);
    g_imuTemperature = 25.5;
    session.robot().fireTimer(*dlg, 1);
    // The first tick has fixed 25.5 as the initial temperature, so from here on only the current
    // one may change. Both are shown with two decimals.
    g_imuTemperature = 27.25;
    session.robot().fireTimer(*dlg, 1);
    EXPECT_EQ(line(3), "[ EXERCISING CAMERA NOW ]");
    EXPECT_EQ(line(4), "INITIAL TEMPERATURE = 25.50");
    EXPECT_EQ(line(5), "CURRENT TEMPERATURE = 27.25");
    g_testLoopEnded = true;
    session.robot().fireTimer(*dlg, 1);
    EXPECT_FALSE(onUi([&] { return dlg->hasTimer(1); }));
    // The label is bare again, without the 25.50 of the warm-up that has ended.
    EXPECT_EQ(onUi([&] { return dlg->m_warmupText; }), "INITIAL TEMPERATURE = ");
}
