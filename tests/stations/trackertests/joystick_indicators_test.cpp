// The joystick display's indicators, their ticks and colours, and the cross-hair's place.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "stations/trackertests/JoystickIndicators.h"

namespace {

using I = JoystickIndicator;

// Collects the indicators that hold for one sample into a set, so a comparison fails on an
// indicator too many as well as on one missing. Index i of the states is cast straight to the
// enumerator, which ties the order of the enum to the order of that array.
std::set<I> holding(const JoystickPosition& p) {
    std::set<I> out;
    const auto states = JoystickIndicatorStates(p);
    for (int i = 0; i < kJoystickIndicators; ++i)
        if (states[i]) out.insert(static_cast<I>(i));
    return out;
}

// The ends of travel hold at exactly 0 and 255 (254 gives nothing), and the centre needs both axes
// at 127. The button cases stand at 126, 126, where no position indicator holds, so that the set
// shows the button's bit alone.
TEST(JoystickIndicators, ConditionsOfEachIndicator) {
    struct Case {
        JoystickPosition p;
        std::set<I> hold;
    } cases[] = {
        {{0, 127, 127}, {I::CenterAll}},
        {{0, 127, 126}, {}},
        {{0, 255, 127}, {I::RightMax}},
        {{0, 254, 127}, {}},
        {{0, 0, 127}, {I::LeftMax}},
        {{0, 127, 255}, {I::UpMax}},
        {{0, 127, 0}, {I::DownMax}},
        {{0, 0, 0}, {I::LeftMax, I::DownMax}},
        {{0x01, 126, 126}, {I::Button1}},
        {{0x02, 126, 126}, {I::Button2}},
        {{0x04, 126, 126}, {I::Button3}},
        {{0x08, 126, 126}, {I::Button4}},
        {{0x10, 126, 126}, {I::JoystickButton}},
        {{0x20, 126, 126}, {I::Trigger}},
        {{0xFFC0, 126, 126}, {}},  // no indicator beyond bit 5
        {{0x3F, 255, 255},
         {I::Button1, I::Button2, I::Button3, I::Button4, I::JoystickButton, I::Trigger, I::RightMax,
          I::UpMax}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(holding(c.p), c.hold) << "buttons " << c.p.buttons << " x " << c.p.x << " y " << c.p.y;
}

// Ticks and label colours are kept apart: a tick records that the indicator held in some sample
// since the reset, while the colour is judged on the latest sample alone.
TEST(JoystickIndicators, TicksStayUntilResetAndLabelsFollowTheStick) {
    JoystickIndicators js;
    js.onSample({0x01, 255, 127});
    EXPECT_TRUE(js.ticked(I::RightMax));
    EXPECT_TRUE(js.ticked(I::Button1));
    EXPECT_EQ(js.labelColor(I::RightMax), ui::rgb(0, 175, 0));
    // The stick moves off 255 and button 1 is released in the same sample, so both kinds of
    // indicator are seen to stay ticked.
    js.onSample({0, 200, 127});
    EXPECT_TRUE(js.ticked(I::RightMax)) << "once seen, ticked";
    EXPECT_TRUE(js.ticked(I::Button1));
    EXPECT_EQ(js.labelColor(I::RightMax), ui::kBlack) << "green only while it holds";
    EXPECT_FALSE(js.ticked(I::LeftMax));

    js.reset();
    for (int i = 0; i < kJoystickIndicators; ++i) EXPECT_FALSE(js.ticked(static_cast<I>(i)));
    // RESET leaves the sample at 126, 126: the centre waits for the device's next position.
    js.onSample({0, 126, 126});
    EXPECT_FALSE(js.ticked(I::CenterAll));
    js.onSample({0, 127, 127});
    EXPECT_TRUE(js.ticked(I::CenterAll));
}

// Each half of the Update is reported on its own, so a button press does not ask for the
// cross-hair to be redrawn, nor a movement for the indicators.
TEST(JoystickIndicators, RepaintsWhatChanged) {
    JoystickIndicators js;
    JoystickIndicators::Update u = js.onSample({0, 126, 126});
    EXPECT_FALSE(u.indicatorsChanged);
    EXPECT_TRUE(u.crossHairMoved) << "nothing drawn yet";
    // Until markDrawn tells it what is on the screen, a sample counts as a move even at the reset
    // position. After this call the same 126, 126 no longer does.
    js.markDrawn(126, 126);
    u = js.onSample({0, 126, 126});
    EXPECT_FALSE(u.crossHairMoved);
    u = js.onSample({0x20, 126, 126});
    EXPECT_TRUE(u.indicatorsChanged);
    EXPECT_FALSE(u.crossHairMoved);
    // The trigger is still held here, but its state was reported by the sample before, so nothing
    // has changed.
    u = js.onSample({0x20, 126, 126});
    EXPECT_FALSE(u.indicatorsChanged);
    u = js.onSample({0x20, 126, 140});
    EXPECT_TRUE(u.crossHairMoved);
    EXPECT_FALSE(u.indicatorsChanged);
}

TEST(JoystickIndicators, EveryIndicatorHasItsLabelAndBox) {
    std::set<int> ids;
    for (const JoystickIndicatorControls& c : kJoystickIndicatorControls) {
        ids.insert(c.label);
        ids.insert(c.box);
    }
    // An id used twice, within a pair or across two of them, would make the set smaller than two
    // per indicator.
    EXPECT_EQ(ids.size(), 2u * kJoystickIndicators);
    EXPECT_EQ(kJoystickIndicatorControls[static_cast<int>(I::CenterAll)].label, 1138);
    EXPECT_EQ(kJoystickIndicatorControls[static_cast<int>(I::CenterAll)].box, 1043);
    EXPECT_EQ(kJoystickIndicatorControls[static_cast<int>(I::Trigger)].box, 1042);
}

// The row runs against y and the column along x: y = 255 gives the top row 12, x = 0 the left
// column 21. Truncation puts 126 and 127 on the same place: 142 * 126 / 255 is 70.2 and 142 * 127
// / 255 is 70.7, both 70, so column 91.
TEST(CrossHair, RowAndColumnFromThePosition) {
    struct Case {
        uint16_t x, y;
        int row, column;
    } cases[] = {
        {0, 255, 12, 21},    // left, up
        {255, 0, 154, 163},  // right, down
        {127, 127, 83, 91},  // 12 + 142 * 128 / 255, 21 + 142 * 127 / 255, truncated
        {126, 126, 83, 91}, {128, 128, 82, 92},
    };
    for (const Case& c : cases) {
        const CrossHair h = CrossHairAt(c.x, c.y);
        EXPECT_EQ(h.row, c.row) << c.x << "," << c.y;
        EXPECT_EQ(h.column, c.column) << c.x << "," << c.y;
    }
}

TEST(CrossHair, PaintsTwoPixelBarsAndErasesTheOldOnes) {
    // The sentinel differs from both the bar and the background colour, so a pixel that was never
    // painted can be told from one that was erased.
    constexpr ui::Color kSentinel = ui::rgb(1, 2, 3), kBlue = ui::rgb(0, 0, 175);
    ui::MemoryDc dc(186, 426, kSentinel);
    PaintCrossHair(dc, CrossHairAt(127, 127), ui::kDialogFace);
    for (int x : {21, 90, 164}) {
        EXPECT_EQ(dc.getPixel(x, 83), kBlue) << x;
        EXPECT_EQ(dc.getPixel(x, 84), kBlue) << x;
        EXPECT_EQ(dc.getPixel(x, 85), ui::kDialogFace) << x;
    }
    for (int y : {12, 50, 155}) {
        EXPECT_EQ(dc.getPixel(91, y), kBlue) << y;
        EXPECT_EQ(dc.getPixel(92, y), kBlue) << y;
        EXPECT_EQ(dc.getPixel(93, y), ui::kDialogFace) << y;
    }
    EXPECT_EQ(dc.getPixel(91, 156), ui::kDialogFace) << "the vertical bar ends at 156";
    EXPECT_EQ(dc.getPixel(165, 83), kSentinel) << "nothing right of the area";
    EXPECT_EQ(dc.getPixel(60, 165), kSentinel) << "nothing below it";

    // The call is given only the new place, so it has to clear the whole area to remove the bars
    // at row 83 and column 91. The new bars cover rows 154 and 155 and columns 163 and 164, the
    // last ones inside the area.
    PaintCrossHair(dc, CrossHairAt(255, 0), ui::kDialogFace);
    EXPECT_EQ(dc.getPixel(50, 83), ui::kDialogFace) << "the old bar is gone";
    EXPECT_EQ(dc.getPixel(91, 50), ui::kDialogFace);
    EXPECT_EQ(dc.getPixel(50, 154), kBlue);
    EXPECT_EQ(dc.getPixel(164, 50), kBlue);
}

}  // namespace
