#pragma once
// What the joystick display makes of a joystick sample: eleven indicators, each ticked off once
// its condition has held, their labels green while it holds, and the cross-hair at the stick's
// position. The dialog reads the sample and paints from it.
#include <array>
#include <cstdint>

#include "ui/Types.h"
#include "ui/draw/Color.h"
#include "ui/draw/Dc.h"

// The sample's buttons word (bit 0 button 1, bit 1 button 2, bit 2 button 3, bit 3 button 4,
// bit 4 joystick button, bit 5 trigger) and positions, 0 to 255 with 127 the centre: x 0 left,
// 255 right; y 0 down, 255 up.
struct JoystickPosition {
    uint16_t buttons = 0;
    uint16_t x = 0;
    uint16_t y = 0;
};

enum class JoystickIndicator {
    LeftMax,
    RightMax,
    UpMax,
    DownMax,
    CenterAll,
    Button1,
    Button2,
    Button3,
    Button4,
    JoystickButton,
    Trigger,
};
inline constexpr int kJoystickIndicators = 11;

// Each indicator's label and check box in the dialog, in the order of the enumeration.
struct JoystickIndicatorControls {
    int label;
    int box;
};
extern const std::array<JoystickIndicatorControls, kJoystickIndicators> kJoystickIndicatorControls;

// Whether each indicator's condition holds for the sample.
std::array<bool, kJoystickIndicators> JoystickIndicatorStates(const JoystickPosition& p);

class JoystickIndicators {
  public:
    struct Update {
        bool indicatorsChanged;  // repaint the indicator area (without erasing)
        bool crossHairMoved;     // repaint the cross-hair area (erasing)
    };
    // A valid sample: ticks what holds (ticks stay until reset) and says what to repaint.
    Update onSample(const JoystickPosition& p);
    // RESET: no indicator ticked.
    void reset() { m_ticked.fill(false); }
    // The cross-hair was painted at this position.
    void markDrawn(uint16_t x, uint16_t y);

    bool ticked(JoystickIndicator i) const { return m_ticked[static_cast<int>(i)]; }
    bool holds(JoystickIndicator i) const { return m_state[static_cast<int>(i)]; }
    // A label's text colour: green while its condition holds, else black.
    ui::Color labelColor(JoystickIndicator i) const;

  private:
    std::array<bool, kJoystickIndicators> m_ticked{};
    std::array<bool, kJoystickIndicators> m_state{};
    // Nothing drawn yet: the first sample always shows the cross-hair.
    int m_drawnX = -1;
    int m_drawnY = -1;
};

// The area the cross-hair is painted in (pixels), and the indicator area holding the labels.
inline constexpr ui::Rect kCrossHairArea{21, 12, 165, 165};
inline constexpr ui::Rect kJoystickIndicatorArea{20, 170, 130, 365};

// Where the bars cross: the top row of the horizontal bar and the left column of the vertical.
struct CrossHair {
    int row = 0;
    int column = 0;
};
CrossHair CrossHairAt(uint16_t x, uint16_t y);

// Erases the cross-hair area with the background and draws both bars, each two pixels thick.
void PaintCrossHair(ui::Dc& dc, const CrossHair& at, ui::Color background);
