// The layout checker on small templates: each rule catches its fault and lets the sound layout be.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/res/LayoutCheck.h"

namespace {

using K = ui::ControlKind;
using layout::checkLayout;

// All tests share one measuring object, built on first use. That first use is already the set-up
// of kFitsOk before main, which a function-local static allows whatever order other globals are
// built in.
const layout::TextMeasure& measure() {
    static layout::TextMeasure m;
    return m;
}

// Dialog units that give at least px pixels at the standard 8 point font (6 x 13 base units).
int dluForWidth(int px) {
    // Counts up to the smallest width that is enough, so the tests can rely on one unit less being
    // too narrow. For 61 pixels, 40 units give only 60, so 41 is returned; zero pixels need zero
    // units.
    int dlu = 0;
    while (ui::dluToPixelsX({6, 13}, dlu) < px) ++dlu;
    return dlu;
}
// Measures at 8 points because the 6 x 13 base units in dluForWidth belong to that size; if one
// changes, the other has to follow.
int textPx(const std::string& text) {
    return measure().width(text, layout::TextMeasure::dialogFont(8));
}

// The id 900 ties the entries of DialogFacts to this dialog. Its 200x120 units are 300x195 pixels
// at 6 x 13 base units, and expected messages quote the id, the caption and these sizes, so
// changing them here breaks those checks.
ui::DialogTemplate fixture(std::vector<ui::ControlTemplate> controls) {
    ui::DialogTemplate t;
    t.id = 900;
    t.caption = "Fixture";
    t.cx = 200;
    t.cy = 120;
    t.controls = std::move(controls);
    return t;
}

std::string joined(const std::vector<std::string>& faults) {
    std::string all;
    for (const auto& f : faults) all += f + "\n";
    return all;
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct RuleCase {
    const char* name;
    std::vector<ui::ControlTemplate> controls;
    const char* fault;  // a part of the one fault expected; nullptr: none
};

class LayoutRules : public ::testing::TestWithParam<RuleCase> {};

// A case passes only when the checker reports nothing, or exactly one fault containing the given
// part. A layout that breaks a second rule by accident fails, which keeps each case to one rule.
TEST_P(LayoutRules, FindsExactlyTheFault) {
    const RuleCase& c = GetParam();
    const auto faults = checkLayout(fixture(c.controls), measure());
    if (!c.fault) {
        EXPECT_TRUE(faults.empty()) << joined(faults);
        return;
    }
    // Has to end the test on an empty list, since the next line reads the first fault.
    ASSERT_EQ(faults.size(), 1u) << joined(faults);
    EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
}

// The narrowest button that holds its caption with padding on both sides. One case uses it as it
// is and another one unit less, so together they pin the limit from both sides.
const int kFitsOk = dluForWidth(textPx("OK") + 2 * layout::kButtonPaddingPx);

// Rectangles are x, y, width and height. Buttons spanning 7 to 57 and 55 to 105 across, 7 to 21
// and 9 to 23 down, share 2x12; edges that only meet share nothing. A group box may hold controls
// but not be crossed by them, and a picture counts as solid once it has an image id. A drop-down
// list counts with its closed height of 14: from 7 it ends at 21 and covers 2 units of a button at
// 19, though its rectangle reaches 107.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutRules,
    ::testing::Values(
        RuleCase{"ButtonsEdgeToEdge",
                 {{1, K::PushButton, "OK", {7, 7, 50, 14}}, {2, K::PushButton, "Cancel", {57, 7, 50, 14}}},
                 nullptr},
        RuleCase{"ButtonsOverlapping",
                 {{1, K::PushButton, "OK", {7, 7, 50, 14}}, {2, K::PushButton, "Cancel", {55, 9, 50, 14}}},
                 "overlap by 2x12"},
        RuleCase{"GroupBoxAroundItsControls",
                 {{-1, K::GroupBox, "Port", {7, 7, 120, 60}},
                  {10, K::CheckBox, "Scan", {14, 20, 60, 10}},
                  {-1, K::GroupBox, "Inner", {14, 32, 100, 30}},
                  {11, K::Edit, "", {20, 44, 60, 12}}},
                 nullptr},
        RuleCase{"ControlHalfOutOfItsGroupBox",
                 {{-1, K::GroupBox, "Port", {7, 7, 120, 40}}, {10, K::Edit, "", {100, 20, 60, 12}}},
                 "overlap by 27x12"},
        RuleCase{"GroupBoxesCrossing",
                 {{-1, K::GroupBox, "A", {7, 7, 100, 40}}, {-1, K::GroupBox, "B", {50, 20, 100, 40}}},
                 "overlap by 57x27"},
        RuleCase{"FrameHoldingAControl",
                 {{20, K::Picture, "", {7, 7, 100, 60}}, {21, K::PushButton, "Go", {14, 14, 40, 14}}},
                 nullptr},
        RuleCase{"BitmapUnderAButton",
                 {{20, K::Picture, "", {7, 7, 100, 60}, 0, 134}, {21, K::PushButton, "Go", {14, 14, 40, 14}}},
                 "overlap by 40x14"},
        RuleCase{"DropDownListOpenOverTheControlBelow",
                 {{30, K::ComboBox, "", {7, 7, 80, 100}}, {31, K::PushButton, "Go", {7, 24, 40, 14}}},
                 nullptr},
        RuleCase{"DropDownFieldOverTheControlBelow",
                 {{30, K::ComboBox, "", {7, 7, 80, 100}}, {31, K::PushButton, "Go", {7, 19, 40, 14}}},
                 "(drop-down list at 7,7 80x100, 14 high when closed) and control 31 (button \"Go\" at 7,19 "
                 "40x14) overlap by 40x2"},
        RuleCase{"PastTheRightEdge",
                 {{1, K::PushButton, "OK", {160, 7, 50, 14}}},
                 "reaches 210,21, outside the dialog's 200x120"},
        RuleCase{"AboveTheTop", {{1, K::PushButton, "OK", {7, -2, 50, 14}}}, "outside the dialog's"},
        RuleCase{"DropDownListOpenBelowTheBottom", {{30, K::ComboBox, "", {7, 100, 80, 100}}}, nullptr},
        RuleCase{"NoArea", {{1, K::Picture, "", {7, 7, 0, 10}}}, "has no area"},
        RuleCase{"TwoControlsOneId",
                 {{5, K::PushButton, "A", {7, 7, 50, 14}}, {5, K::PushButton, "B", {7, 27, 50, 14}}},
                 "control id 5 is used twice"},
        RuleCase{"StaticsWithoutIdsShareMinusOne",
                 {{-1, K::Static, "A", {7, 7, 50, 8}}, {-1, K::Static, "B", {7, 27, 50, 8}}},
                 nullptr},
        RuleCase{"ButtonCaptionJustFits", {{1, K::PushButton, "OK", {7, 7, kFitsOk, 14}}}, nullptr},
        RuleCase{"ButtonCaptionOnePixelShort",
                 {{1, K::PushButton, "OK", {7, 7, kFitsOk - 1, 14}}},
                 "text \"OK\" needs"},
        RuleCase{"ButtonTooLowForItsCaption", {{1, K::PushButton, "OK", {7, 7, 50, 8}}}, "high, has 8 dlu"},
        RuleCase{"CheckBoxTextFitsOnlyWithoutTheBox",
                 {{1,
                   K::CheckBox,
                   "Record ASCII Text File",
                   {7, 7, dluForWidth(textPx("Record ASCII Text File")) + 2, 10}}},
                 "Record ASCII Text File\" needs"},
        RuleCase{"RadioButtonTextAndBoxFit",
                 {{1,
                   K::RadioButton,
                   "Zero",
                   {7, 7, dluForWidth(textPx("Zero") + layout::kCheckBoxIndentPx), 10}}},
                 nullptr},
        RuleCase{"GroupCaptionWiderThanTheBox",
                 {{-1,
                   K::GroupBox,
                   "Operating State Registers",
                   {7, 7, dluForWidth(textPx("Operating State Registers")), 40}}},
                 "needs"},
        RuleCase{
            "StaticWrapsIntoItsSecondLine",
            {{1, K::Static, "Partial Packets Corrupted", {7, 7, dluForWidth(textPx("Partial Packets")), 16}}},
            nullptr},
        RuleCase{
            "StaticWithOneLineOfRoomForTwo",
            {{1, K::Static, "Partial Packets Corrupted", {7, 7, dluForWidth(textPx("Partial Packets")), 8}}},
            "needs 26 px (16 dlu) high, has 8 dlu"},
        RuleCase{
            "StaticWordWiderThanTheControl",
            {{1, K::Static, "Self-Diagnostics", {7, 7, dluForWidth(textPx("Self-Diagnostics")) - 2, 40}}},
            "word \"Self-Diagnostics\" needs"},
        RuleCase{"TrailingBlanksTakeNoRoom",
                 {{1, K::Static, "Retries:      ", {7, 7, dluForWidth(textPx("Retries:")), 8}}},
                 nullptr},
        RuleCase{
            "MultiLineEditScrollsItsText",
            {{1, K::Edit, "a long text that does not fit in the edit", {7, 7, 20, 12}, ui::style::MultiLine}},
            nullptr},
        RuleCase{"OneLineEditTooLow", {{1, K::Edit, "", {7, 7, 60, 8}}}, "high, has 8 dlu"},
        RuleCase{"ListsAndProgressBarsHaveNoText",
                 {{1, K::ListBox, "", {7, 7, 20, 8}},
                  {2, K::ListView, "", {30, 7, 20, 8}},
                  {3, K::Progress, "", {60, 7, 20, 4}}},
                 nullptr}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// An ampersand drops out and the character after it is kept, even if that is another ampersand. So
// "&&&&" is two pairs and leaves "&&", and "Notes & Instructions" loses its ampersand but keeps
// both blanks.
TEST(LayoutMnemonics, AmpersandsMarkTheNextCharacter) {
    const std::pair<const char*, const char*> cases[] = {
        {"&Save", "Save"},
        {"Save && Load", "Save & Load"},
        {"Notes & Instructions", "Notes  Instructions"},
        {"5.  Data analysis &and presentation.", "5.  Data analysis and presentation."},
        {"End&", "End"},
        {"&&&&", "&&"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(layout::withoutMnemonics(in), out) << in;
}

TEST(LayoutMnemonics, AMnemonicTakesNoWidth) {
    // Wide enough for "Apply" but not for "Apply" with a visible '&'.
    const int cx = dluForWidth(textPx("Apply") + 2 * layout::kButtonPaddingPx);
    // Measuring the raw text counts the ampersand as a character. If it added no width, the last
    // check below could not tell a shown ampersand from a dropped one.
    ASSERT_GT(textPx("&Apply"), textPx("Apply"));
    EXPECT_TRUE(checkLayout(fixture({{1, K::PushButton, "&Apply", {7, 7, cx, 14}}}), measure()).empty());
    EXPECT_FALSE(checkLayout(fixture({{1, K::PushButton, "&&Apply", {7, 7, cx, 14}}}), measure()).empty());
}

// Changes the facts step by step on one template: texts that fit, a font that makes one too large,
// then a font and a text for controls the template lacks. Those last are faults too, so an entry
// with an outdated control id does not pass unnoticed.
TEST(LayoutFacts, RunTimeTextsAreMeasuredInTheirOwnFonts) {
    const ui::DialogTemplate t =
        fixture({{1002, K::PushButton, "Connect", {7, 7, 60, 14}}, {1068, K::Static, "", {7, 30, 186, 10}}});
    layout::DialogFacts facts;
    facts.runtimeTexts = {{900, 1002, "Disconnect"},
                          {900, 1068, "Set Command Successfully Acknowledged."},
                          {901, 1068, "for another dialog: not checked against this one"}};
    EXPECT_TRUE(checkLayout(t, measure(), facts).empty()) << joined(checkLayout(t, measure(), facts));

    // The label's template text is empty, so only its run-time text can outgrow the 186x10 units
    // once the bold font applies.
    facts.controlFonts.push_back({900, 1068, {"Arial", 16, true}});
    auto faults = checkLayout(t, measure(), facts);
    ASSERT_EQ(faults.size(), 1u) << joined(faults);
    EXPECT_NE(faults[0].find("control 1068"), std::string::npos) << faults[0];
    EXPECT_NE(faults[0].find("run-time text"), std::string::npos) << faults[0];
    // With the font entry moved to another id, 1068 is measured in the dialog's font again and
    // fits. The fault left is the entry itself.
    facts.controlFonts.back().controlId = 1069;
    faults = checkLayout(t, measure(), facts);
    ASSERT_EQ(faults.size(), 1u) << joined(faults);
    EXPECT_NE(faults[0].find("no control 1069 for its font Arial"), std::string::npos) << faults[0];

    facts.controlFonts.clear();
    facts.runtimeTexts = {{900, 1003, "Disconnect"}};
    faults = checkLayout(t, measure(), facts);
    ASSERT_EQ(faults.size(), 1u) << joined(faults);
    EXPECT_NE(faults[0].find("no control 1003"), std::string::npos) << faults[0];
}

TEST(LayoutFacts, AControlsOwnFontsMeasureItsTemplateTextToo) {
    // A label that fits at the dialog's font but not in the bold 16-pixel font it is given later:
    // its own template text is measured in each font the dialog gives it.
    const std::string text = "1.  Still data collection (Z Axis).";
    // The text must stay on one line in the dialog's font: 12 units are about 19 pixels, while two
    // lines need 26.
    const int cx = dluForWidth(textPx(text)) + 2;
    const ui::DialogTemplate t = fixture({{1259, K::Static, text, {7, 7, cx, 12}}});
    ASSERT_TRUE(checkLayout(t, measure()).empty()) << joined(checkLayout(t, measure()));
    layout::DialogFacts facts;
    facts.controlFonts = {{900, 1259, {"Arial", 14, false}}, {900, 1259, {"Arial", 16, true}}};
    const auto faults = checkLayout(t, measure(), facts);
    // The number of faults is left open, since either font or both may overflow; what matters is
    // that each fault names the label.
    ASSERT_FALSE(faults.empty());
    for (const auto& f : faults) EXPECT_NE(f.find("control 1259"), std::string::npos) << f;
}

TEST(LayoutFacts, AListColumnHoldsItsLongestItem) {
    const ui::DialogTemplate t = fixture({{1286, K::ListView, "", {7, 7, 180, 80}}});
    const std::string longest = "Custom Packet Items (Read/Write)";
    const int need = textPx(longest) + 2 * layout::kListCellMarginPx;
    struct Case {
        const char* name;
        int itemWidth;
        int valueWidth;
        const char* fault;
    };
    // The list is 180 units or 270 pixels wide, less a frame on each side. In the last case the
    // columns add up to need + (listPx - need + 1) = listPx + 1: each holds its own texts, but
    // together they are one pixel too wide.
    const int listPx = ui::dluToPixelsX({6, 13}, 180) - 2 * layout::kListFramePx;
    const Case cases[] = {
        {"fits", need, 40, nullptr},
        {"one pixel short", need - 1, 40, "its longest text \"Custom Packet Items (Read/Write)\" needs"},
        {"wider than the list together", need, listPx - need + 1, "its columns take"},
    };
    for (const Case& c : cases) {
        layout::DialogFacts facts;
        facts.listColumns = {{900, 1286, 1, c.itemWidth, "Item", {"Device Type (Read)", longest, "NVRAM"}},
                             {900, 1286, 2, c.valueWidth, "Value", {"0x0"}}};
        const auto faults = checkLayout(t, measure(), facts);
        if (!c.fault) {
            EXPECT_TRUE(faults.empty()) << c.name << ": " << joined(faults);
            continue;
        }
        ASSERT_EQ(faults.size(), 1u) << c.name << ": " << joined(faults);
        EXPECT_NE(faults[0].find(c.fault), std::string::npos) << c.name << ": " << faults[0];
    }
}

TEST(LayoutFacts, RunTimeCaptionLongerThanTheTemplatesIsCaught) {
    const int cx = dluForWidth(textPx("Connect") + 2 * layout::kButtonPaddingPx);
    ASSERT_GT(ui::dluToPixelsX({6, 13}, cx), textPx("Disconnect") - textPx("Connect"));
    // The button is just wide enough for its own caption, which the next line confirms, so the
    // single fault at the end comes from the longer run-time text.
    const ui::DialogTemplate t = fixture({{1002, K::PushButton, "Connect", {7, 7, cx, 14}}});
    ASSERT_TRUE(checkLayout(t, measure()).empty());
    layout::DialogFacts facts;
    facts.runtimeTexts = {{900, 1002, "Disconnect"}};
    EXPECT_EQ(checkLayout(t, measure(), facts).size(), 1u);
}

TEST(LayoutFacts, ADropDownItemLeavesRoomForTheArrow) {
    // The item needs its own width plus the arrow's, and one unit less is too narrow. The 80 in
    // the rectangles is the height with the list open.
    const int cx = dluForWidth(textPx("921600") + layout::kComboButtonPx);
    layout::DialogFacts facts;
    facts.runtimeTexts = {{900, 30, "921600"}};
    EXPECT_TRUE(checkLayout(fixture({{30, K::ComboBox, "", {7, 7, cx, 80}}}), measure(), facts).empty());
    const auto faults = checkLayout(fixture({{30, K::ComboBox, "", {7, 7, cx - 1, 80}}}), measure(), facts);
    ASSERT_EQ(faults.size(), 1u) << joined(faults);
    EXPECT_NE(faults[0].find("run-time text \"921600\" needs"), std::string::npos) << faults[0];
}

TEST(LayoutFacts, NoControlOnAPaintedArea) {
    // 140 pixels are 86 dialog units and a bit: a control ending at 86 stays above.
    layout::DialogFacts facts;
    // Zeros for the right and bottom edges stand for the dialog's own, hence 300,195 in the
    // message. The button at 73 ends at 87 units, a little over 141 pixels, and so reaches into
    // the area.
    facts.paintedAreas = {{900, "plot area", 0, 140, 0, 0}};
    EXPECT_TRUE(checkLayout(fixture({{1, K::PushButton, "OK", {7, 72, 50, 14}}}), measure(), facts).empty());
    const auto faults = checkLayout(fixture({{1, K::PushButton, "OK", {7, 73, 50, 14}}}), measure(), facts);
    ASSERT_EQ(faults.size(), 1u) << joined(faults);
    EXPECT_NE(faults[0].find("lies on the painted plot area (pixels 0,140 to 300,195)"), std::string::npos)
        << faults[0];
}

TEST(LayoutFacts, TheControlThatPlacesAnAreaMayLieOnIt) {
    layout::DialogFacts facts;
    // The area starts at pixel 156, which is unit 104, and runs to the dialog's right and bottom
    // edges. The last value names control 40, which covers the same strip and must not be reported
    // for it.
    facts.paintedAreas = {{900, "page area", 156, 0, 0, 0, 40}};
    const ui::DialogTemplate t = fixture({{40, K::Static, "", {104, 0, 96, 120}, ui::style::Hidden},
                                          {1, K::PushButton, "OK", {7, 7, 96, 14}},
                                          {2, K::PushButton, "Cancel", {7, 27, 97, 14}}});
    // The first button ends at unit 103 and stays clear; the second is one unit wider and is the
    // only fault.
    const auto faults = checkLayout(t, measure(), facts);
    ASSERT_EQ(faults.size(), 1u) << joined(faults);
    EXPECT_NE(faults[0].find("control 2 "), std::string::npos) << faults[0];
}

TEST(LayoutFacts, APageEndsWithinTheFrameThatShowsIt) {
    layout::DialogFacts facts;
    // The button ending at 104 is inside the dialog's 120 units but below the 100 shown here, so
    // its fault can come only from this entry. The one ending at 93 passes.
    facts.shownSizes = {{900, "in the main dialog", 200, 100}};
    EXPECT_TRUE(checkLayout(fixture({{1, K::PushButton, "OK", {7, 79, 50, 14}}}), measure(), facts).empty());
    const auto faults = checkLayout(fixture({{1, K::PushButton, "OK", {7, 90, 50, 14}}}), measure(), facts);
    ASSERT_EQ(faults.size(), 1u) << joined(faults);
    EXPECT_NE(faults[0].find("reaches 57,104, outside the 200x100 shown in the main dialog"),
              std::string::npos)
        << faults[0];
}

TEST(LayoutReport, EveryFaultNamesTheDialogTheControlsAndTheNumbers) {
    // The buttons span 7 to 57 and 40 to 90 and share 17 units. The check box ends at 122, below
    // the dialog's 120, and is also too narrow for its text.
    ui::DialogTemplate t = fixture({{1, K::PushButton, "OK", {7, 7, 50, 14}},
                                    {2, K::PushButton, "Cancel", {40, 7, 50, 14}},
                                    {3, K::CheckBox, "Introduce Delays:", {7, 112, 40, 10}}});
    const auto faults = checkLayout(t, measure());
    ASSERT_EQ(faults.size(), 3u) << joined(faults);
    // The order is checked as well: the dialog's edges come first, then overlaps, then texts.
    EXPECT_EQ(
        faults[0],
        "dialog 900 \"Fixture\": control 3 (check box \"Introduce Delays:\" at 7,112 40x10) reaches 47,122, "
        "outside the dialog's 200x120");
    EXPECT_EQ(
        faults[1],
        "dialog 900 \"Fixture\": control 1 (button \"OK\" at 7,7 50x14) and control 2 (button \"Cancel\" at "
        "40,7 50x14) overlap by 17x14");
    // A check box needs room for its box besides the text. Adding 5 before dividing by 6 rounds
    // up: 100 pixels are 66.7 units and are reported as 67.
    const int need = layout::kCheckBoxIndentPx + textPx("Introduce Delays:");
    EXPECT_EQ(faults[2],
              "dialog 900 \"Fixture\": control 3 (check box \"Introduce Delays:\" at 7,112 40x10): text "
              "\"Introduce Delays:\" needs " +
                  std::to_string(need) + " px (" + std::to_string((need * 4 + 5) / 6) +
                  " dlu) wide, has 40 dlu (60 px)");
}

}  // namespace
