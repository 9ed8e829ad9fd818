// Cancel during a self-test run: the worker stops between samples, the IMUs go back to their
// normal mode, and only the run's worker calls the station meanwhile.
#include <thread>

#include "tests/shell/SelfTestRunFixture.h"

class SelfTestCancelTest : public SelfTestRunFixture {};

TEST_F(SelfTestCancelTest, CancelEndsTheRunOnTheWorkerAndSaysSo) {
    connect();
    g_imuTestDuration = 30;
    const auto uiThread = onUi([] { return std::this_thread::get_id(); });
    const int readsBefore = station->reads.load();
    session.robot().click(dlg->m_imuPage, IDC_STATION_SELF_TESTS);
    ASSERT_TRUE(session.robot().waitUntil([&] { return station->reads.load() > readsBefore + 3; }));
    session.robot().click(*dlg, IDC_CANCEL_TESTS);
    ASSERT_TRUE(session.robot().waitUntil([&] { return line(3) == "TESTS CANCELLED BY USER"; }));
    session.robot().settle();
    EXPECT_TRUE(g_testLoopEnded.load());
    EXPECT_EQ(station->normalModes.load(), 1);
    // The UI thread read the temperature for Show Info and for the report's header, before the
    // worker started; every read of the run is the worker's.
    const auto reads = station->threadsOfReads();
    ASSERT_GT(reads.size(), static_cast<size_t>(readsBefore) + 1);
    EXPECT_EQ(reads[static_cast<size_t>(readsBefore)], uiThread);
    for (size_t i = static_cast<size_t>(readsBefore) + 1; i < reads.size(); ++i)
        EXPECT_NE(reads[i], uiThread) << i;
    for (const auto& t : station->threadsOfModes()) EXPECT_NE(t, uiThread);
    // The page watched the run's flags and came back idle.
    ASSERT_TRUE(session.robot().waitUntil(
        [&] { return onUi([&] { return dlg->m_imuPage.m_statusText; }) == "[ SYSTEM IS IDLE ]"; }));
}
