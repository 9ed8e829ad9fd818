// The tracker test dialogs and the utilities page: what their code draws and reads relies on
// where their templates put the controls.
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>

#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "ui/Types.h"

namespace {

// Registers the templates itself, so each test also works when run alone. A missing template
// throws, which fails the test with its id instead of following a null pointer.
const ui::DialogTemplate& templateOf(int id) {
    res::registerAll();
    const ui::DialogTemplate* t = ui::findTemplate(id);
    if (!t) throw std::runtime_error("no template " + std::to_string(id));
    return *t;
}

// Labels share the id -1, so for that id the text decides and otherwise it is ignored. The first
// match is returned, or nullptr when there is none.
const ui::ControlTemplate* find(const ui::DialogTemplate& t, int id, const std::string& text = {}) {
    for (const ui::ControlTemplate& c : t.controls)
        if (id != -1 ? c.id == id : c.text == text) return &c;
    return nullptr;
}

// Pixels of a control as the dialog places it.
ui::Rect pixelsOf(const ui::DialogTemplate& t, const ui::ControlTemplate& c) {
    // Position and size are converted separately, so the right edge can differ by a pixel from
    // converting x + cx in one go. With 6 x 13 base units, x 14 and width 96 become 21 and 144,
    // which puts the right edge at 165.
    const ui::DialogBaseUnits u = ui::baseUnitsFor(t);
    const int x = ui::dluToPixelsX(u, c.rect.x), y = ui::dluToPixelsY(u, c.rect.y);
    return {x, y, x + ui::dluToPixelsX(u, c.rect.cx), y + ui::dluToPixelsY(u, c.rect.cy)};
}

TEST(InertialResponseTemplate, LabelsAndPassBoxesSitOnThePaintedRows) {
    const ui::DialogTemplate& t = templateOf(IDD_INERTIAL_RESPONSE);
    // The font decides how many pixels a dialog unit has, so the rows below hold only for this
    // face and size.
    EXPECT_EQ(t.fontName, "MS Shell Dlg");
    EXPECT_EQ(t.fontSize, 8);
    const char* labels[9] = {"[ X ACC ]", "[ Y ACC ]", "[ Z ACC ]", "[ X GYR ]", "[ Y GYR ]",
                             "[ Z GYR ]", "[ X MAG ]", "[ Y MAG ]", "[ Z MAG ]"};
    for (int i = 0; i < 9; ++i) {
        // Rows are 21 pixels high and 35 apart: row 0 runs from 108 to 129 and row 8 from 388 to
        // 409.
        const int top = 108 + 35 * i, bottom = 129 + 35 * i;
        // The first six labels have no id and are found by their text. The last three have
        // consecutive ids, so row 7 is IDC_IR_X_MAG_LABEL + 1, and their text is really tested
        // further down.
        const ui::ControlTemplate* label = find(t, i < 6 ? -1 : IDC_IR_X_MAG_LABEL + i - 6, labels[i]);
        const ui::ControlTemplate* box = find(t, IDC_IR_PASS_FIRST + i);
        ASSERT_TRUE(label && box) << "row " << i;
        EXPECT_EQ(label->text, labels[i]);
        EXPECT_EQ(box->kind, ui::ControlKind::CheckBox);
        EXPECT_TRUE(box->style & ui::style::Disabled) << "row " << i;
        for (const ui::ControlTemplate* c : {label, box}) {
            const ui::Rect r = pixelsOf(t, *c);
            EXPECT_GE(r.top, top) << "row " << i << " control " << c->id << " " << c->text;
            EXPECT_LE(r.bottom, bottom) << "row " << i << " control " << c->id << " " << c->text;
        }
        EXPECT_LE(pixelsOf(t, *label).right, 59) << "the label ends before the bar area";
        EXPECT_GE(pixelsOf(t, *box).left, 316) << "the box starts after the bar area";
    }
}

TEST(JoystickTemplate, FrameHoldsTheCrossHairAndLabelsFillTheIndicatorArea) {
    const ui::DialogTemplate& t = templateOf(IDD_JOYSTICK);
    const ui::ControlTemplate* frame = find(t, IDC_JS_FRAME);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->kind, ui::ControlKind::Picture);
    EXPECT_EQ(frame->imageId, 0) << "a frame, not a bitmap";
    // The extra parentheses keep the macro from splitting the arrays at their commas.
    EXPECT_EQ((std::array{frame->rect.x, frame->rect.y, frame->rect.cx, frame->rect.cy}),
              (std::array{14, 7, 96, 89}));
    // The bars run from column 21 to 165 and from row 12 to 156.
    const ui::Rect f = pixelsOf(t, *frame);
    // Across, the frame must match the bars' columns exactly; down, it only has to contain their
    // rows.
    EXPECT_EQ(f.left, 21);
    EXPECT_EQ(f.right, 165);
    EXPECT_LE(f.top, 12);
    EXPECT_GE(f.bottom, 156);

    const int labels[] = {IDC_JS_LEFT_MAX_LABEL,        IDC_JS_RIGHT_MAX_LABEL,   IDC_JS_UP_MAX_LABEL,
                          IDC_JS_DOWN_MAX_LABEL,        IDC_JS_CENTER_ALL_LABEL,  IDC_JS_BUTTON1_LABEL,
                          IDC_JS_BUTTON1_LABEL + 1,     IDC_JS_BUTTON1_LABEL + 2, IDC_JS_BUTTON1_LABEL + 3,
                          IDC_JS_JOYSTICK_BUTTON_LABEL, IDC_JS_TRIGGER_LABEL};
    for (int id : labels) {
        const ui::ControlTemplate* c = find(t, id);
        ASSERT_NE(c, nullptr) << id;
        const ui::Rect r = pixelsOf(t, *c);
        // Each label must lie wholly within the area from 20,170 to 130,365, in pixels.
        EXPECT_TRUE(r.left >= 20 && r.top >= 170 && r.right <= 130 && r.bottom <= 365)
            << "label " << id << " at " << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
    }
}

TEST(ButtonBoardTemplate, ButtonsRunRightToLeftInTwoRows) {
    const ui::DialogTemplate& t = templateOf(IDD_EXT_BUTTON_BOARD);
    // Button 0 has an id of its own and the others count up from IDC_BB_BUTTON1, so button 5 is
    // IDC_BB_BUTTON1 + 4.
    auto box = [&](int n) { return find(t, n == 0 ? IDC_BB_BUTTON0 : IDC_BB_BUTTON1 + n - 1); };
    for (int n = 0; n < 16; ++n) {
        ASSERT_NE(box(n), nullptr) << n;
        EXPECT_EQ(box(n)->kind, ui::ControlKind::CheckBox);
        EXPECT_EQ((box(n)->style & ui::style::Disabled) != 0, n == 0) << "button " << n;
        // Buttons 0 and 8 begin a row and have no neighbour to their right. Each other button is
        // compared with the one before it, which settles the order and the common height of the
        // whole row.
        if (n % 8 != 0) {
            EXPECT_LT(box(n)->rect.x, box(n - 1)->rect.x) << "button " << n << " left of " << n - 1;
            EXPECT_EQ(box(n)->rect.y, box(n - 1)->rect.y) << "button " << n;
        }
        // Its number stands right above it.
        const ui::ControlTemplate* number = find(t, -1, std::to_string(n));
        ASSERT_NE(number, nullptr) << n;
        EXPECT_EQ(number->rect.x, box(n)->rect.x);
        EXPECT_LT(number->rect.y, box(n)->rect.y);
    }
    // With each row level in itself, comparing the two first buttons is enough to put the second
    // row below the first, starting in the same column.
    EXPECT_GT(box(8)->rect.y, box(0)->rect.y);
    EXPECT_EQ(box(8)->rect.x, box(0)->rect.x);
}

TEST(UtilitiesPageTemplate, GroupsAndFrameHoldTheSixButtons) {
    const ui::DialogTemplate& t = templateOf(IDD_BLANK);
    EXPECT_TRUE(t.child);
    EXPECT_EQ(t.fontName, "Arial");
    const ui::ControlTemplate* general = find(t, -1, "GENERAL UTILITIES");
    const ui::ControlTemplate* help = find(t, -1, "HELP / INFORMATION");
    ASSERT_TRUE(general && help);
    // The frame is found by its kind, not by an id; with several pictures in the template the last
    // one would be taken.
    const ui::ControlTemplate* frame = nullptr;
    for (const ui::ControlTemplate& c : t.controls)
        if (c.kind == ui::ControlKind::Picture) frame = &c;
    ASSERT_NE(frame, nullptr);
    // Compares in dialog units, and edges that touch still count as inside.
    auto inside = [](const ui::ControlTemplate& outer, const ui::ControlTemplate& inner) {
        return inner.rect.x >= outer.rect.x && inner.rect.y >= outer.rect.y &&
               inner.rect.x + inner.rect.cx <= outer.rect.x + outer.rect.cx &&
               inner.rect.y + inner.rect.cy <= outer.rect.y + outer.rect.cy;
    };
    EXPECT_TRUE(inside(*frame, *general) && inside(*frame, *help));
    for (int id : {IDC_UT_DETECT_SERIAL_PORTS, IDC_UT_COMMAND_INTERFACE, IDC_UT_WIRELESS_SIGNAL_LOSS,
                   IDC_UT_DESK_LINE_TESTS, IDC_UT_PROCESSOR_PASS_THROUGH}) {
        // Must come first, because the next line dereferences the result.
        ASSERT_NE(find(t, id), nullptr) << id;
        EXPECT_TRUE(inside(*general, *find(t, id))) << id;
    }
    ASSERT_NE(find(t, IDC_UT_APPLICATION_HELP), nullptr);
    EXPECT_TRUE(inside(*help, *find(t, IDC_UT_APPLICATION_HELP)));
}

}  // namespace
