// Timers per (window, id) through the headless backend.
#include <gtest/gtest.h>

#include "tests/ui/TestDialogs.h"
#include "ui/headless/Session.h"

using namespace uitest;
using namespace std::chrono_literals;
using ui::headless::Session;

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
    session.robot().settle();
    int ticks = dlg.timerTicks.load();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(dlg.timerTicks.load(), ticks);
}

TEST_F(TimerTest, SameIdReplacesTheOldTimer) {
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
    before = dlg.timerTicks.load();
    EXPECT_TRUE(session.robot().waitUntil([&] { return dlg.timerTicks.load() >= before + 3; }));
    session.robot().pressEscape(inner);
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
