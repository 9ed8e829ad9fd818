// The joystick display and the button board as windows over stand-in joystick tables.
#include <gtest/gtest.h>

#include "res/ResourceIds.h"
#include "stations/trackertests/DLG_ExtButtonBoard.h"
#include "stations/trackertests/DLG_Joystick.h"
#include "stations/trackertests/TestColors.h"
#include "tests/stations/trackertests/DialogFixture.h"

namespace trktest {
namespace {

// Replaces the fake's whole list, so no record of an earlier step is left to be read. It does not
// tick: a test feeds first and then ticks to have the record read.
void feed(const std::array<uint8_t, 10>& record) {
    std::lock_guard g(fake().lock);
    fake().joystickRecords = {record};
}

class JoystickDialog : public DialogFixture<DLG_Joystick> {
  protected:
    JoystickDialog() { g_connectionState = 2; }
    // The control table is indexed by the enum's value, so its entries must stand in the order of
    // JoystickIndicator.
    bool ticked(JoystickIndicator i) { return checked(kJoystickIndicatorControls[static_cast<int>(i)].box); }
    ui::Color labelColor(JoystickIndicator i) {
        return textColor(kJoystickIndicatorControls[static_cast<int>(i)].label);
    }
};

TEST_F(JoystickDialog, EachIndicatorTicksOnItsCondition) {
    using J = JoystickIndicator;
    // The centre needs exactly 127 on both axes and a maximum needs exactly 0 or 255: 126 and 254
    // miss. The button cases hold the stick at 100, which is neither, and set a single bit each.
    // The last one shows that the bit above the trigger's does not tick the trigger.
    struct Case {
        uint16_t buttons, x, y;
        J indicator;
        bool ticks;
    } cases[] = {
        {0, 127, 127, J::CenterAll, true},  {0, 127, 126, J::CenterAll, false},
        {0, 255, 100, J::RightMax, true},   {0, 254, 100, J::RightMax, false},
        {0, 0, 100, J::LeftMax, true},      {0, 100, 255, J::UpMax, true},
        {0, 100, 0, J::DownMax, true},      {0x01, 100, 100, J::Button1, true},
        {0x02, 100, 100, J::Button2, true}, {0x04, 100, 100, J::Button3, true},
        {0x08, 100, 100, J::Button4, true}, {0x10, 100, 100, J::JoystickButton, true},
        {0x20, 100, 100, J::Trigger, true}, {0x40, 100, 100, J::Trigger, false},
    };
    open(tables.devices(1, 1, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "buttons " << c.buttons << " x " << c.x << " y " << c.y);
        // Ticks stay until a reset. Without this click the centre ticked by the first case would
        // still stand in the second, which expects it clear.
        robot().click(*dlg, IDC_JS_RESET);
        feed(joystickRecord(c.buttons, c.x, c.y));
        tick();
        EXPECT_EQ(ticked(c.indicator), c.ticks);
        EXPECT_EQ(labelColor(c.indicator), c.ticks ? kTestPassColor : ui::kBlack);
    }
}

// The box remembers that the maximum was reached once, while the label's colour tells whether it
// is reached now. At 200 the box therefore stays ticked and the label goes back to black.
TEST_F(JoystickDialog, TicksStayWhileTheLabelFollowsTheStick) {
    open(tables.devices(1, 1, 0));
    feed(joystickRecord(0, 255, 127));
    tick();
    feed(joystickRecord(0, 200, 127));
    tick();
    EXPECT_TRUE(ticked(JoystickIndicator::RightMax));
    EXPECT_EQ(labelColor(JoystickIndicator::RightMax), ui::kBlack);
}

TEST_F(JoystickDialog, TheCrossHairCrossesAtTheStick) {
    open(tables.devices(1, 1, 0));
    feed(joystickRecord(0, 200, 60));
    tick();
    const CrossHair at = CrossHairAt(200, 60);
    // The bars are told apart from the dialog's own background, so the test does not depend on the
    // colour they are drawn in.
    const ui::Color face = session->onUi([&] { return dlg->backgroundColor(); });
    const auto pixel = [&](int x, int y) {
        return session->onUi([&] { return dlg->surface().pixel(x, y); });
    };
    EXPECT_NE(pixel(30, at.row), face) << "the horizontal bar's row";
    EXPECT_NE(pixel(at.column, 140), face) << "the vertical bar's column";
    // Guards against a surface that is painted all over, which would satisfy the two checks above:
    // 20 pixels under the horizontal bar and away from the vertical one there must be plain
    // background.
    EXPECT_EQ(pixel(30, at.row + 20), face);
}

TEST_F(JoystickDialog, AfterResetTheCentreWaitsForTheNextReading) {
    open(tables.devices(1, 1, 0));
    feed(joystickRecord(0, 127, 127));
    tick();
    ASSERT_TRUE(ticked(JoystickIndicator::CenterAll));
    robot().pressEscape(*dlg);
    EXPECT_FALSE(ticked(JoystickIndicator::CenterAll));
    EXPECT_FALSE(session->finished()) << "Escape resets, it does not close";
    EXPECT_EQ(session->onUi([&] { return dlg->position().x; }), 126);
    {
        std::lock_guard g(fake().lock);
        // The last good reading was the centre. If the dialog judged that old reading again after
        // a read without data, the box just reset would tick at once.
        fake().joystickReadResult = 0;  // the read delivers nothing new
    }
    tick();
    EXPECT_FALSE(ticked(JoystickIndicator::CenterAll));
    robot().click(*dlg, IDC_JS_DONE);
    EXPECT_TRUE(ended());
}

// Two separate barriers: without a connection a tick leaves no valid reading, and with one but a
// failing start it goes no further than the start. The count of 20 covers both ticks, so the tick
// without a connection has made no start.
TEST_F(JoystickDialog, NothingIsReadWithoutAConnectionOrAStart) {
    g_connectionState = 4;
    open(tables.devices(1, 1, 0));
    feed(joystickRecord(0, 127, 127));
    tick();
    EXPECT_FALSE(dlg->valid());
    g_connectionState = 2;
    {
        std::lock_guard g(fake().lock);
        fake().joystickStartResult = 0;
    }
    tick();
    EXPECT_FALSE(ticked(JoystickIndicator::CenterAll));
    std::lock_guard g(fake().lock);
    EXPECT_EQ(fake().joystickStarts, 20) << "twenty tries at most";
    EXPECT_TRUE(fake().joystickReadsOf.empty());
}

TEST_F(JoystickDialog, AStartThatTimesOutIsNotTriedAgainInThatTick) {
    open(tables.devices(1, 1, 0));
    feed(joystickRecord(0, 127, 127));
    {
        // Counted from here: the dialog's own timer may have ticked before the fixture stopped it.
        std::lock_guard g(fake().lock);
        // A start that returns 0 is repeated up to twenty times within one tick, as the test above
        // shows. A time-out ends the tries for that tick, since repeating it would hold up the
        // window for as many time-outs.
        fake().joystickStartResult = DEV_TIMEOUT;
        fake().joystickStarts = 0;
        fake().joystickReadsOf.clear();
    }
    // Two ticks tell one start per tick from a dialog that gives up after its first time-out,
    // which would leave the count at 1.
    tick(2);
    EXPECT_FALSE(ticked(JoystickIndicator::CenterAll));
    std::lock_guard g(fake().lock);
    EXPECT_EQ(fake().joystickStarts, 2) << "one start a tick";
    EXPECT_TRUE(fake().joystickReadsOf.empty());
}

// The station index is 2 but there is only one joystick, so the index cannot be used as it is, and
// the dialog falls back to the joystick at index 0.
TEST_F(JoystickDialog, AStationPastTheJoysticksReadsTheFirst) {
    open(tables.devices(3, 1, 0, 2));
    feed(joystickRecord(0, 127, 127));
    tick();
    EXPECT_TRUE(ticked(JoystickIndicator::CenterAll));
    std::lock_guard g(fake().lock);
    // Stops the test here if nothing was read, because front() on an empty container is undefined.
    ASSERT_FALSE(fake().joystickReadsOf.empty());
    EXPECT_EQ(fake().joystickReadsOf.front(), fakeHandle(0));
}

class ButtonBoardDialog : public DialogFixture<DLG_ExtButtonBoard> {
  protected:
    // Button 0 has an id of its own, and the others follow one another from IDC_BB_BUTTON1: box(5)
    // is IDC_BB_BUTTON1 + 4.
    static int box(int button) { return button == 0 ? IDC_BB_BUTTON0 : IDC_BB_BUTTON1 + button - 1; }
    // The lowest bit of the button word tells the two kinds of sample apart: set for buttons,
    // clear for analog. Box 0 shows the same bit, which is why an analog sample clears it.
    static constexpr uint16_t kButtonSample = 1;
};

TEST_F(ButtonBoardDialog, SamplesOfBothKindsFillTheBoxesAndTexts) {
    open(tables.devices(1, 1, 0));
    for (int c = 0; c < 4; ++c) EXPECT_EQ(text(IDC_BB_ANALOG0 + c), "") << "empty until the first sample";
    // The word is 0x21, so boxes 0 and 5 tick. A button sample carries analog values 0 and 1, an
    // analog sample values 2 and 3.
    feed(boardRecord(kButtonSample | 1 << 5, 10, 20));
    tick();
    EXPECT_TRUE(checked(box(0)));
    EXPECT_TRUE(checked(box(5)));
    EXPECT_FALSE(checked(box(4)));
    EXPECT_EQ(text(IDC_BB_ANALOG0), "Analog 0: 10");
    EXPECT_EQ(text(IDC_BB_ANALOG0 + 1), "Analog 1: 20");
    feed(boardRecord(0, 30, 255));
    tick();
    EXPECT_FALSE(checked(box(0))) << "an analog sample clears box 0 only";
    EXPECT_TRUE(checked(box(5)));
    EXPECT_EQ(text(IDC_BB_ANALOG0 + 3), "Analog 3: 255");
    EXPECT_FALSE(checked(IDC_BB_ALL_BUTTONS_TESTED));
    // With the kind bit the word is 0xffdf, every bit but 5. Button 5 was seen in the first
    // sample, so the box for all buttons must add up what was seen over time and not look at the
    // present word alone.
    feed(boardRecord(kButtonSample | 0xffde, 0, 0));  // every button but 5, seen already
    tick();
    EXPECT_TRUE(checked(IDC_BB_ALL_BUTTONS_TESTED));
    // Some extremes have been met by now, 255 on analog 3 and 0 on analog 0 and 1, but that is not
    // enough for the limits box.
    EXPECT_FALSE(checked(IDC_BB_ANALOG_LIMITS_HIT));
    robot().pressEscape(*dlg);
    EXPECT_FALSE(checked(box(1)));
    EXPECT_FALSE(session->finished());
    EXPECT_TRUE(session->record().messageBoxes.empty());
}

TEST_F(ButtonBoardDialog, AStuckKindStopsTheTestForGood) {
    // The record is in place before the window opens, because here the dialog's own timer does the
    // ticking. It offers button samples only, so the analog kind never comes and the test has to
    // give up.
    feed(boardRecord(kButtonSample, 1, 2));
    open(tables.devices(1, 1, 0), true);
    ASSERT_TRUE(
        robot().waitUntil([&] { return !session->record().messageBoxes.empty(); }, std::chrono::seconds(10)));
    const auto shown = session->record().messageBoxes;
    EXPECT_EQ(shown[0].text, "Failed to Get Data");
    EXPECT_EQ(shown[0].caption, "ERROR");
    EXPECT_TRUE(checked(box(0))) << "the boxes keep their state";
    robot().click(*dlg, IDC_BB_RESET);
    EXPECT_FALSE(session->onUi([&] { return dlg->hasTimer(1); })) << "RESET does not restart it";
    // Still one message: the click on RESET has not led to a second failure.
    EXPECT_EQ(session->record().messageBoxes.size(), 1u);
}

TEST_F(ButtonBoardDialog, AnImuThatNeverStartsEndsTheTestAfterTwentyStarts) {
    feed(boardRecord(kButtonSample, 1, 2));
    {
        std::lock_guard g(fake().lock);
        // The joystick record fed above is good, so it is the IMU's start alone that ends the
        // test. The joystick must not have been read at all by then.
        fake().imuStartResult = DEV_TIMEOUT;
    }
    open(tables.devices(1, 1, 0), true);
    ASSERT_TRUE(robot().waitUntil([&] { return !session->record().messageBoxes.empty(); }));
    EXPECT_EQ(session->record().messageBoxes[0].text, "Failed to Get Data");
    std::lock_guard g(fake().lock);
    EXPECT_EQ(fake().imuStarts, 20);
    EXPECT_TRUE(fake().joystickReadsOf.empty());
}

TEST_F(ButtonBoardDialog, AFailedReadEndsTheTest) {
    open(tables.devices(1, 1, 0), true);
    {
        std::lock_guard g(fake().lock);
        // The read fails only once the dialog is open. It ends the test with the same message as a
        // stuck kind or an IMU that does not start.
        fake().joystickReadResult = 0;
    }
    ASSERT_TRUE(robot().waitUntil([&] { return !session->record().messageBoxes.empty(); }));
    EXPECT_EQ(session->record().messageBoxes[0].text, "Failed to Get Data");
}

}  // namespace
}  // namespace trktest
