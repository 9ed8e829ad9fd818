/*
 * Derives indicator states and a cross-hair position from joystick samples. Each sample yields the
 * conditions that hold now, which are added to the lasting ticks and compared with the previous
 * sample's to decide on a repaint. The cross-hair is compared with the position last painted
 * instead, so markDrawn has to follow each painting.
 */
#include "stations/trackertests/JoystickIndicators.h"

#include "res/ResourceIds.h"
#include "stations/trackertests/ScopedClip.h"
#include "stations/trackertests/TestColors.h"

namespace {

constexpr ui::Color kBarGrey = ui::rgb(150, 150, 150);
constexpr ui::Color kBarBlue = ui::rgb(0, 0, 175);
constexpr int kStickMax = 255;
constexpr int kStickCentre = 127;
// The bars' travel in pixels across the frame.
constexpr int kTravel = 142;

}  // namespace

// Rows are matched to the enumeration by position alone, so both must change together. Buttons 2
// to 4 use the ids right after button 1's, which must therefore stay consecutive.
const std::array<JoystickIndicatorControls, kJoystickIndicators> kJoystickIndicatorControls = {{
    {IDC_JS_LEFT_MAX_LABEL, IDC_JS_LEFT_MAX},
    {IDC_JS_RIGHT_MAX_LABEL, IDC_JS_RIGHT_MAX},
    {IDC_JS_UP_MAX_LABEL, IDC_JS_UP_MAX},
    {IDC_JS_DOWN_MAX_LABEL, IDC_JS_DOWN_MAX},
    {IDC_JS_CENTER_ALL_LABEL, IDC_JS_CENTER_ALL},
    {IDC_JS_BUTTON1_LABEL, IDC_JS_BUTTON1},
    {IDC_JS_BUTTON1_LABEL + 1, IDC_JS_BUTTON1 + 1},
    {IDC_JS_BUTTON1_LABEL + 2, IDC_JS_BUTTON1 + 2},
    {IDC_JS_BUTTON1_LABEL + 3, IDC_JS_BUTTON1 + 3},
    {IDC_JS_JOYSTICK_BUTTON_LABEL, IDC_JS_JOYSTICK_BUTTON},
    {IDC_JS_TRIGGER_LABEL, IDC_JS_TRIGGER},
}};

// The end and centre tests are exact: x = 1 is not LeftMax, and x = 127 with y = 128 is not
// CenterAll.
std::array<bool, kJoystickIndicators> JoystickIndicatorStates(const JoystickPosition& p) {
    std::array<bool, kJoystickIndicators> s{};
    auto set = [&s](JoystickIndicator i, bool on) { s[static_cast<int>(i)] = on; };
    set(JoystickIndicator::LeftMax, p.x == 0);
    set(JoystickIndicator::RightMax, p.x == kStickMax);
    set(JoystickIndicator::UpMax, p.y == kStickMax);
    set(JoystickIndicator::DownMax, p.y == 0);
    set(JoystickIndicator::CenterAll, p.x == kStickCentre && p.y == kStickCentre);
    // The position in this array is the bit number in the buttons word: 0x21 has bits 0 and 5 set
    // and turns on Button1 and Trigger. Higher bits are ignored.
    const JoystickIndicator bits[] = {JoystickIndicator::Button1,        JoystickIndicator::Button2,
                                      JoystickIndicator::Button3,        JoystickIndicator::Button4,
                                      JoystickIndicator::JoystickButton, JoystickIndicator::Trigger};
    for (int bit = 0; bit < 6; ++bit) set(bits[bit], (p.buttons >> bit) & 1);
    return s;
}

JoystickIndicators::Update JoystickIndicators::onSample(const JoystickPosition& p) {
    const std::array<bool, kJoystickIndicators> now = JoystickIndicatorStates(p);
    for (int i = 0; i < kJoystickIndicators; ++i)
        if (now[i]) m_ticked[i] = true;
    // This must come before m_state is overwritten, or no change would ever be found. The move
    // stays reported on later samples until markDrawn records the new position.
    Update u{now != m_state, p.x != m_drawnX || p.y != m_drawnY};
    m_state = now;
    return u;
}

void JoystickIndicators::markDrawn(uint16_t x, uint16_t y) {
    m_drawnX = x;
    m_drawnY = y;
}

// The colour follows the latest sample, not the tick, so a ticked indicator's label goes back to
// black when its condition ends.
ui::Color JoystickIndicators::labelColor(JoystickIndicator i) const {
    return holds(i) ? kTestPassColor : ui::kBlack;
}

// Rows grow downwards, so y is inverted. Multiplying before the integer division keeps the
// precision: the centre, 127 and 127, gives row 12 + 71 = 83 and column 21 + 70 = 91.
CrossHair CrossHairAt(uint16_t x, uint16_t y) {
    return {kCrossHairArea.top + kTravel * (kStickMax - y) / kStickMax,
            kCrossHairArea.left + kTravel * x / kStickMax};
}

void PaintCrossHair(ui::Dc& dc, const CrossHair& at, ui::Color background) {
    ScopedClip clip(dc, kCrossHairArea);
    dc.fillSolidRect(kCrossHairArea, background);
    const ui::Pen oldPen = dc.selectPen({ui::Pen::Solid, 1, kBarBlue});
    const ui::Brush oldBrush = dc.selectBrush(ui::Brush::solid(kBarGrey));
    dc.rectangle(kCrossHairArea.left, at.row, kCrossHairArea.right, at.row + 2);
    // The bottom, 156, is where the horizontal bar ends at y = 0: 12 + 142 + 2.
    dc.rectangle(at.column, kCrossHairArea.top, at.column + 2, 156);
    dc.selectBrush(oldBrush);
    dc.selectPen(oldPen);
}
