// Timers per (window, id) through the headless backend.
#include <gtest/gtest.h>

#include "tests/ui/TestDialogs.h"
#include "ui/headless/Session.h"

using namespace uitest;
using namespace std::chrono_literals;
using ui::headless::Session;

// Sets, replaces and kills timers on a modal dialog run by a headless session, and judges them by
// the tick counts its handler leaves behind. SetUp starts the dialog and waits until it is
// created, since the tests set their timers on a live window. The robot supplies input and waits,
// while further session.start calls put a message box or a second dialog on top of the first. The
// last test swaps in a dialog with a slow tick to check the order of clicks, paints and ticks.
class TimerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { registerTestTemplates(); }
    void SetUp() override {
        session.start([this] { dlg.doModal(); });
        ASSERT_TRUE(session.robot().waitUntil([this] { return dlg.isCreated(); }));
        session.robot().settle();
    }

    Session session;
    LoggingDialog dlg;
};

TEST_F(TimerTest, FiresRepeatedlyWithItsIdUntilKilled) {
    dlg.setTimer(3, 5);
    ASSERT_TRUE(session.robot().waitUntil([this] { return dlg.timerTicks.load() >= 3; }));
    EXPECT_EQ(dlg.lastTimer.load(), 3);
    dlg.killTimer(3);
    EXPECT_FALSE(dlg.hasTimer(3));
    // Lets a tick already under way finish before the count is read; the 50 ms that follow would
    // hold about ten 5 ms periods, so a surviving timer would show.
    session.robot().settle();
    int ticks = dlg.timerTicks.load();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(dlg.timerTicks.load(), ticks);
}

TEST_F(TimerTest, SameIdReplacesTheOldTimer) {
    // A 60-second period cannot elapse during the test, so the two ticks awaited below must come
    // from the 5 ms replacement.
    dlg.setTimer(1, 60000);
    dlg.setTimer(1, 5);  // replaces: fires soon, and there is still only one timer 1
    ASSERT_TRUE(session.robot().waitUntil([this] { return dlg.timerTicks.load() >= 2; }));
    dlg.setTimer(1, 60000);
    session.robot().settle();
    int ticks = dlg.timerTicks.load();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(dlg.timerTicks.load(), ticks);
    dlg.killTimer(1);
    EXPECT_FALSE(dlg.hasTimer(1));
}

TEST_F(TimerTest, RobotFiresATimerAtOnceAndRefusesAMissingOne) {
    // The long period leaves fireTimer as the only source of a tick, which is why the count can be
    // exactly 1.
    dlg.setTimer(5, 60000);
    session.robot().fireTimer(dlg, 5);
    EXPECT_EQ(dlg.timerTicks.load(), 1);
    EXPECT_THROW(session.robot().fireTimer(dlg, 6), ui::headless::RobotError);
}

TEST_F(TimerTest, KeepsFiringWhileAMessageBoxOrAModalDialogIsUp) {
    dlg.setTimer(2, 5);
    session.start([] { ui::messageBox("wait", "Box"); });
    ASSERT_TRUE(session.robot().waitUntil([this] { return session.robot().messageBoxUp(); }));
    int before = dlg.timerTicks.load();
    EXPECT_TRUE(session.robot().waitUntil([&] { return dlg.timerTicks.load() >= before + 3; }));
    session.robot().answerMessageBox(ui::IDOK);

    LoggingDialog inner;
    session.start([&] { inner.doModal(); });
    ASSERT_TRUE(session.robot().waitUntil([&] { return inner.isCreated(); }));
    // Read again once the inner dialog is up, so that ticks from the message box stage do not
    // count towards these three.
    before = dlg.timerTicks.load();
    EXPECT_TRUE(session.robot().waitUntil([&] { return dlg.timerTicks.load() >= before + 3; }));
    session.robot().pressEscape(inner);
    // inner is a local that the started lambda holds by reference, so its closing is awaited
    // before it goes out of scope.
    EXPECT_TRUE(session.robot().waitUntil([&] { return !inner.isCreated(); }));
}

TEST_F(TimerTest, HandlerThatOpensABoxIsNotReenteredByItsOwnTimer) {
    session.onUi([this] { dlg.boxInTimer = true; });
    dlg.setTimer(7, 5);
    dlg.setTimer(8, 5);  // another timer keeps running meanwhile
    ASSERT_TRUE(session.robot().waitUntil([this] { return session.robot().messageBoxUp(); }));
    int before = dlg.timerTicks.load();
    EXPECT_TRUE(session.robot().waitUntil([&] { return dlg.timerTicks.load() >= before + 5; }));
    EXPECT_EQ(dlg.boxesOpened.load(), 1);
    // Killed while the box is still up, so that no later tick of timer 7 can open another box once
    // the answer lets the handler return.
    dlg.killTimer(7);
    session.robot().answerMessageBox(ui::IDOK);
    EXPECT_EQ(dlg.boxesOpened.load(), 1);
}

TEST_F(TimerTest, TimersEndWithTheirWindow) {
    dlg.setTimer(4, 5);
    session.robot().pressEscape(dlg);
    ASSERT_TRUE(session.robot().waitUntil([this] { return session.finished(); }));
    EXPECT_FALSE(dlg.hasTimer(4));
}

namespace {

// A dialog whose tick takes longer than its period, as a tick that waits on a slow device does.
// It notes how many ticks had begun when each click and each paint came.
class OverrunningDialog : public LoggingDialog {
  public:
    static constexpr unsigned kPeriodMs = 20;
    // Longer than the period: a tick begun at 0 ms is due again at 20 ms but returns at 30 ms, so
    // the next one is already overdue.
    static constexpr auto kTickLength = 30ms;

    OverrunningDialog() {
        onTimer(&OverrunningDialog::OnSlowTimer);
        onCommand(kButton, &OverrunningDialog::OnClick);
        onPaint(&OverrunningDialog::OnPaint);
    }
    void OnSlowTimer(int) {
        // Counted before the sleep, so the number includes the tick under way.
        ticks.fetch_add(1);
        std::this_thread::sleep_for(kTickLength);
    }
    void OnClick() {
        ticksAtClicks.push_back(ticks.load());
        invalidate();
    }
    void OnPaint() { ticksAtPaints.push_back(ticks.load()); }

    std::atomic<int> ticks{0};
    std::vector<int> ticksAtClicks, ticksAtPaints;  // UI thread
};

}  // namespace

TEST_F(TimerTest, ClickAndItsPaintComeBeforeTheNextTickOfATimerThatOverrunsItsPeriod) {
    auto& robot = session.robot();
    OverrunningDialog slow;
    session.start([&] { slow.doModal(); });
    ASSERT_TRUE(robot.waitUntil([&] { return slow.isCreated(); }));
    slow.setTimer(1, OverrunningDialog::kPeriodMs);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(::testing::Message() << "click " << i);
        // Waits for a new tick to begin, so the click is likely to be queued during that tick's
        // sleep.
        const int after = slow.ticks.load() + 1;
        ASSERT_TRUE(robot.waitUntil([&] { return slow.ticks.load() >= after; })) << "the timer ticks";
        // The tick under way, or at most the one that began before the click was queued.
        const int before = slow.ticks.load();
        robot.click(slow, kButton);
        const auto [clicks, paints] =
            session.onUi([&] { return std::pair(slow.ticksAtClicks, slow.ticksAtPaints); });
        ASSERT_EQ(clicks.size(), static_cast<size_t>(i + 1));
        // If before is 7, a click noted at 7 or 8 passes and one at 9 fails.
        EXPECT_LE(clicks.back(), before + 1) << "the click waited for further ticks";
        ASSERT_FALSE(paints.empty());
        // Equal counts mean that no tick began between the click's handler and the latest paint.
        EXPECT_EQ(paints.back(), clicks.back()) << "the click's paint waited for a tick";
    }
    robot.pressEscape(slow);
    EXPECT_TRUE(robot.waitUntil([&] { return !slow.isCreated(); }));
}
