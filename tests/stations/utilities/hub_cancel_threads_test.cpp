// Cancel during a pass of the hub tests: the tests are marked done at once, but the library is
// closed, the main dialog told and the page enabled only at the first tick after the pass's
// worker has finished with the library.
#include "app/shared/StatusLines.h"
#include "tests/stations/utilities/UtilitiesMainFixture.h"

namespace {

class HubCancel : public UtilitiesMainFixture {};

TEST_F(HubCancel, TheEndWaitsForTheRunningPass) {
    sim::PtyStation& s = bench.addHubStation(
        1, 9, {tbtest::StationBench::imuImage(12, 41001), tbtest::StationBench::imuImage(12, 52002)});
    open();
    click(IDC_UT_DESK_LINE_TESTS);
    // The search is over and the first pass has begun (it waits 100 ms twice more).
    ASSERT_TRUE(
        session.robot().waitUntil([&] { return g_statusLines.get(3).rfind("DESKLINE HUB DETECTED", 0) == 0; },
                                  std::chrono::milliseconds(30000)));

    session.robot().click(*dlg, IDC_CANCEL_TESTS);
    tick();
    EXPECT_TRUE(onUi([&] { return page().m_hubTestsDone.load(); }));
    ASSERT_FALSE(onUi([&] { return page().m_hubPassFinished.load(); })) << "the pass runs on";
    EXPECT_TRUE(pageTimer()) << "the end waits for the pass";
    EXPECT_FALSE(pageEnabled());
    EXPECT_TRUE(s.pty().hostOpen()) << "the pass still has its port";

    ASSERT_TRUE(
        session.robot().waitUntil([&] { return onUi([&] { return page().m_hubPassFinished.load(); }); }));
    EXPECT_EQ(line(17), "TEST ITERATION 1/5") << "the pass ran to its end";
    tick();
    EXPECT_FALSE(pageTimer());
    EXPECT_TRUE(pageEnabled());
    EXPECT_TRUE(enabled(IDC_CONNECT));
    EXPECT_FALSE(enabled(IDC_CANCEL_TESTS));
    EXPECT_FALSE(g_cancelTests.load());
    EXPECT_TRUE(portClosed(1, s));
    EXPECT_EQ(onUi([&] { return page().m_hubPass.load(); }), 1) << "no pass after the cancel";
}

}  // namespace
