// The lens focusing tool over a stand-in camera: each procedure's start and camera set-up, the
// texts and markers a measurement gives, the halts, and the worker's end before the viewer
// opens and before the dialog closes.
#include <gtest/gtest.h>

#include <memory>

#include "cameratools/focus/DLG_LUMO2_Focus.h"
#include "cameratools/focus/FocusSettings.h"
#include "res/ResourceIds.h"
#include "tests/cameratools/StandInCamera.h"

namespace {

using camtest::Start;

// A record that ends a measurement. The fourth and fifth values are in thousandths of what the
// dialog shows: 7000 reads as GAIN: 7.0 and 5000 as SHUTTER SPEED: 5.0.
CameraData Final(int targets) {
    return {0, targets, 0, 7000, 5000};
}
// A record for a single target's area. It carries the area in the fifth value, where the final
// record has the shutter, so the first value (150 or 0) decides how the rest is read.
CameraData Area(int area) {
    return {150, 0, 0, 0, area};
}

class FocusTool : public camtest::CameraFixture {
  protected:
    ~FocusTool() override {
        if (dlg && !session.finished()) {
            session.onUi([this] {
                dlg->m_stop = 1;
                dlg->endDialog(ui::IDCANCEL);
            });
            session.robot().waitUntil([this] { return session.finished(); });
        }
    }
    // The automatic answer is set before the dialog starts, so that no message box can hold the UI
    // thread. A failed assertion in here leaves only this helper; the calling test runs on.
    void open() {
        dlg = std::make_unique<DLG_LUMO2_Focus>();
        session.robot().setAutoAnswer(ui::IDOK);
        session.start([this] { dlg->doModal(); });
        ASSERT_TRUE(session.robot().waitUntil([this] { return dlg->isCreated(); }));
        session.robot().settle();
    }
    std::string text(int id) {
        return session.onUi([&] { return dlg->control(id).text(); });
    }
    // Starts a procedure and lets the timer see the measurement whose target count text is given.
    void measure(int radio, const std::string& countText) {
        session.robot().click(*dlg, radio);
        // Records have to be queued before the click. Once the script is empty the reads time out
        // and leave the texts alone, so the awaited count stays in place.
        ASSERT_TRUE(session.robot().waitUntil([&] { return text(IDC_FT_TARGET_COUNT) == countText; }))
            << text(IDC_FT_TARGET_COUNT);
        // The count text alone does not show that the measurement is ready for the timer, so the
        // flag is awaited before the timer is fired by hand.
        ASSERT_TRUE(session.robot().waitUntil([&] { return dlg->m_ready.load(); }));
        session.robot().fireTimer(*dlg, 1);
        session.robot().settle();
    }
    ui::Color at(int x, int y) {
        return session.onUi([&] { return dlg->surface().pixel(x, y); });
    }
    // The rows of the bar's inside that are blue / red.
    std::vector<int> rowsOf(ui::Color c) {
        std::vector<int> rows;
        // One column through the bar is enough. A marker with its top at y shows its fill colour
        // in the two rows below, y + 1 and y + 2; the top row itself does not match.
        for (int y = 16; y < 425; ++y)
            if (at(40, y) == c) rows.push_back(y);
        return rows;
    }
    const ui::Color blue{70, 70, 240};
    const ui::Color red{175, 0, 0};
    // Members are destroyed in reverse order: the session goes first, while the dialog its UI
    // thread has been running still exists.
    std::unique_ptr<DLG_LUMO2_Focus> dlg;
    ui::headless::Session session;
};

TEST_F(FocusTool, OpensWithNoProcedureAndOnlyTheInstructionsTitle) {
    open();
    // -1 stands for no procedure; the timer is not set until one is started.
    EXPECT_EQ(dlg->m_procedure.load(), -1);
    EXPECT_EQ(text(IDC_FT_INSTRUCTIONS_TITLE), "FOCUSING INSTRUCTIONS");
    EXPECT_EQ(text(IDC_FT_TARGETS_IN_GRID), "");
    EXPECT_EQ(text(IDC_FT_STATUS), "");
    EXPECT_FALSE(session.onUi([&] { return dlg->hasTimer(1); }));
}

TEST_F(FocusTool, VisibleWithEveryTargetSeenPutsTheBlueMarkerAtTheTop) {
    // Differs from the record's shutter of 5.0, so the checks below can tell the value sent back
    // in the configuration from the one shown in the text.
    camera.config.exposure = 0.004;
    camera.queueRead(DEV_OK, Final(22));
    open();
    measure(IDC_FT_VISIBLE, "TARGET COUNT: 22");
    EXPECT_EQ(text(IDC_FT_STATUS), "100% Of Targets Specified Seen.");
    EXPECT_EQ(text(IDC_FT_TARGETS_IN_GRID), "VALID TARGETS IN GRID: 22");
    EXPECT_EQ(text(IDC_FT_AREA_GOAL), "TARGET AREA GOAL: 10.0");
    EXPECT_EQ(text(IDC_FT_SHUTTER), "SHUTTER SPEED: 5.0");
    EXPECT_EQ(text(IDC_FT_GAIN), "GAIN: 7.0");
    EXPECT_EQ(text(IDC_FT_EXPOSURE_TYPE), "EXPOSURE TYPE: 2 (Auto)");
    EXPECT_EQ(text(IDC_FT_MAX_TARGET_COUNT), "MAX TARGET COUNT: 22");
    // 100 per cent puts the top at 425 - 410 = 15. No red is looked for, as the first measurement
    // is also the best.
    EXPECT_EQ(rowsOf(blue), (std::vector<int>{16, 17}));
    // Only the first start is compared, because the worker starts the camera again and again while
    // the procedure runs; the configuration goes out just once.
    EXPECT_EQ(camera.startsSeen().at(0), (Start{1, 10, {}}));
    const auto configs = camera.configsSent();
    ASSERT_EQ(configs.size(), 1u);  // once per start
    EXPECT_EQ(configs[0].shutterMode, 2);
    EXPECT_EQ(configs[0].reg151, 22);
    EXPECT_EQ(configs[0].save, 1);
    EXPECT_DOUBLE_EQ(configs[0].exposure, 0.004);  // as read
    EXPECT_FALSE(session.onUi([&] { return dlg->control(IDC_FT_IR).isEnabled(); }));
}

TEST_F(FocusTool, TooManyTargetsHaltTheTool) {
    camera.queueRead(DEV_OK, Final(23));
    open();
    measure(IDC_FT_VISIBLE, "TARGET COUNT: 23");
    EXPECT_EQ(text(IDC_FT_STATUS), "ERROR: TOO MANY TARGETS SEEN (HALTED)");
    EXPECT_EQ(dlg->m_stop.load(), 1);
    ASSERT_TRUE(session.robot().waitUntil([&] { return camera.inside == 0; }));
    const std::size_t starts = camera.startsSeen().size();
    // A worker still running would start the camera again and take this record, and the count of 5
    // would replace the halt text.
    camera.queueRead(DEV_OK, Final(5));
    session.robot().fireTimer(*dlg, 1);
    EXPECT_EQ(camera.startsSeen().size(), starts);  // the worker has ended
    EXPECT_EQ(text(IDC_FT_STATUS), "ERROR: TOO MANY TARGETS SEEN (HALTED)");
}

TEST_F(FocusTool, TwoPerCentDrawsNoBlueMarker) {
    // 1 of 50 is 2 per cent, just under the smallest share that is drawn; the next test takes the
    // other side of that limit. The fixture restores the default count of 22 for each test.
    g_visibleTargetCount = 50;
    camera.queueRead(DEV_OK, Final(1));
    open();
    measure(IDC_FT_VISIBLE, "TARGET COUNT: 1");
    EXPECT_TRUE(rowsOf(blue).empty());
}

TEST_F(FocusTool, ThreePerCentDrawsIt) {
    g_visibleTargetCount = 100;
    camera.queueRead(DEV_OK, Final(3));
    open();
    measure(IDC_FT_VISIBLE, "TARGET COUNT: 3");
    // 425 - 3 x 410 / 100, truncated: the marker's top at 413, its inside 414-415.
    EXPECT_EQ(rowsOf(blue), (std::vector<int>{414, 415}));
}

TEST_F(FocusTool, IrAverageAreaOf12AgainstGoal10MarksAt343) {
    g_irShutter = 3.0;
    g_irGain = 4.0;
    // Counting this record would make the average (99 + 12) / 2 = 55.5 instead of 12.
    camera.queueRead(DEV_OK, Area(99));  // the first read's area is not counted
    camera.queueRead(DEV_OK, Area(12));
    camera.queueRead(DEV_OK, Final(2));  // twice the count
    open();
    measure(IDC_FT_IR, "TARGET COUNT: 1");
    EXPECT_EQ(text(IDC_FT_AVG_AREA), "AVG AREA: 12.00");
    EXPECT_EQ(text(IDC_FT_MIN_AVG_AREA), "MIN AVG AREA: 12.0");
    EXPECT_EQ(text(IDC_FT_STATUS), "FOCUS CAMERA NOW");  // 1 of the visible count, 22
    EXPECT_EQ(text(IDC_FT_TARGETS_IN_GRID), "VALID TARGETS IN GRID: 20");
    EXPECT_EQ(text(IDC_FT_EXPOSURE_TYPE), "EXPOSURE TYPE: 10 (Manual)");
    // The share is no atomic, unlike the stop flag, so it is read on the UI thread that works with
    // it.
    const std::optional<double> share = session.onUi([&] { return dlg->m_areaPercentage; });
    ASSERT_TRUE(share.has_value());
    EXPECT_DOUBLE_EQ(*share, 120.0);
    // 12 against the goal of 10 is 120 per cent: 425 - 20 x 4.1 = 343 for the top, and the fill in
    // the two rows below.
    EXPECT_EQ(rowsOf(blue), (std::vector<int>{344, 345}));
    EXPECT_EQ(camera.startsSeen().at(0), (Start{1, 40, {1}}));
    const auto config = camera.configsSent().at(0);
    EXPECT_EQ(config.shutterMode, 10);
    EXPECT_EQ(config.reg151, 20);
    // The settings are scaled on their way to the camera: a shutter of 3.0 becomes 0.003 and a
    // gain of 4.0 becomes 4000.
    EXPECT_DOUBLE_EQ(config.exposure, 0.003);
    EXPECT_EQ(config.reg121, 4000);
}

TEST_F(FocusTool, IrReadsStillPendingCountNoAreaAgain) {
    // The camera takes a while between its records: the reads in between leave the last record
    // in place, and the first record to arrive is the one not counted.
    for (int area : {99, 11, 13}) {
        camera.queueRead(DEV_PENDING, {});
        camera.queueRead(DEV_OK, Area(area));
        camera.queueRead(DEV_PENDING, {});
    }
    camera.queueRead(DEV_OK, Final(4));
    open();
    measure(IDC_FT_IR, "TARGET COUNT: 2");
    EXPECT_EQ(text(IDC_FT_AVG_AREA), "AVG AREA: 12.00");
}

TEST_F(FocusTool, IrAreaBetterThanTheGoalHalts) {
    // The 0 is the record not counted; 10 and 9 average 9.5, under the default goal of 10. The
    // area's error is shown in place of the count's text, although only 2 of 22 targets are seen.
    for (int area : {0, 10, 9}) camera.queueRead(DEV_OK, Area(area));
    camera.queueRead(DEV_OK, Final(4));
    open();
    measure(IDC_FT_IR, "TARGET COUNT: 2");
    EXPECT_EQ(text(IDC_FT_AVG_AREA), "AVG AREA: 9.50");
    EXPECT_EQ(text(IDC_FT_STATUS), "ERROR: LED AREA BETTER THAN STANDARD");
    EXPECT_EQ(dlg->m_stop.load(), 1);
}

TEST_F(FocusTool, NoTargetsCountedMeansNoAverageArea) {
    // The only area is the first one, which is skipped, and the final count is 0, so there is
    // nothing to average and the text changes to N/A.
    camera.queueRead(DEV_OK, Area(5));
    camera.queueRead(DEV_OK, Final(0));
    open();
    measure(IDC_FT_IR, "TARGET COUNT: 0");
    EXPECT_EQ(text(IDC_FT_AVG_AREA), "AVERAGE AREA: N/A");
    EXPECT_TRUE(rowsOf(blue).empty());
}

TEST_F(FocusTool, UvWithGoal0DrawsNoAreaMarker) {
    // The UV goal is left at its default of 0. An average of 12 then has no share of the goal, and
    // it neither draws a marker nor halts the tool.
    camera.queueRead(DEV_OK, Area(1));
    camera.queueRead(DEV_OK, Area(12));
    camera.queueRead(DEV_OK, Final(2));
    open();
    measure(IDC_FT_UV, "TARGET COUNT: 1");
    EXPECT_EQ(text(IDC_FT_AREA_GOAL), "TARGET AREA GOAL: 0.0");
    EXPECT_FALSE(session.onUi([&] { return dlg->m_areaPercentage; }).has_value());
    EXPECT_TRUE(rowsOf(blue).empty());
    EXPECT_TRUE(rowsOf(red).empty());
    EXPECT_EQ(text(IDC_FT_STATUS), "FOCUS CAMERA NOW");
}

TEST_F(FocusTool, ALibraryFailureIsShownAndTheWorkerGoesOn) {
    // A result of 0 is a failed read that delivers no data, so the count of 5 awaited below can
    // only come from the second record.
    camera.queueRead(0, {});
    camera.queueRead(DEV_OK, Final(5));
    open();
    session.robot().click(*dlg, IDC_FT_VISIBLE);
    ASSERT_TRUE(session.robot().waitUntil([&] { return text(IDC_FT_TARGET_COUNT) == "TARGET COUNT: 5"; }));
    // One start for the failed read and at least one more for the record after it.
    EXPECT_GE(camera.startsSeen().size(), 2u);
}

TEST_F(FocusTool, DoneAndANewProcedureWaitForTheWorker) {
    camera.queueRead(DEV_OK, Final(5));
    open();
    session.robot().click(*dlg, IDC_FT_VISIBLE);
    // A second start shows that the worker is in its loop, so the next click meets a running
    // worker and not one that has yet to begin.
    ASSERT_TRUE(session.robot().waitUntil([&] { return camera.startsSeen().size() >= 2; }));
    session.robot().click(*dlg, IDC_FT_VISIBLE);  // again: the old worker ends first
    // The highest number of calls that were ever inside the camera together; a new worker
    // overlapping the old one could raise it to 2.
    EXPECT_EQ(camera.mostInside.load(), 1);
    session.robot().click(*dlg, IDC_FT_DONE);
    ASSERT_TRUE(session.robot().waitUntil([&] { return session.finished(); }));
    EXPECT_EQ(camera.inside.load(), 0);
    const std::size_t starts = camera.startsSeen().size();
    // Real time, not the test clock. A read with an empty script takes about 2 ms, so a worker
    // that had outlived the dialog would have time for several more starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(camera.startsSeen().size(), starts);
}

TEST_F(FocusTool, LaunchViewerStopsTheWorkerAndFreesTheProcedures) {
    open();
    session.robot().click(*dlg, IDC_FT_IR);
    // No record is queued: every read times out and the worker keeps starting the camera, which is
    // all this test needs.
    ASSERT_TRUE(session.robot().waitUntil([&] { return camera.startsSeen().size() >= 2; }));
    session.robot().click(*dlg, IDC_FT_LAUNCH_VIEWER);
    ui::Window* viewer = nullptr;
    // The viewer is modal over the dialog, so it is open as soon as the innermost modal window is
    // no longer the dialog itself.
    ASSERT_TRUE(session.robot().waitUntil([&] {
        viewer = session.onUi([&] { return session.context().innermostModalWindow(); });
        return viewer != dlg.get();
    }));
    // The viewer uses the same camera, which takes one thread at a time, so the worker has to be
    // out of it by now.
    EXPECT_EQ(camera.inside.load(), 0);
    const std::size_t starts = camera.startsSeen().size();
    session.robot().click(*viewer, 2);
    EXPECT_TRUE(session.robot().waitUntil(
        [&] { return text(IDC_FT_STATUS) == "CLICK 'RESTART' TO BEGIN PROCEDURE"; }));
    // Closing the viewer does not resume the procedure; the user has to choose one again, so all
    // three buttons are enabled and none is checked.
    EXPECT_EQ(camera.startsSeen().size(), starts);
    for (int id : {IDC_FT_VISIBLE, IDC_FT_IR, IDC_FT_UV}) {
        EXPECT_TRUE(session.onUi([&] { return dlg->control(id).isEnabled(); }));
        EXPECT_EQ(session.onUi([&] { return dlg->control(id).check(); }), 0);
    }
}

}  // namespace
