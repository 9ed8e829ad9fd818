// Dialog 227: the extended button board. Each button's box has its number above it; buttons 0 to
// 7 run from right to left in the upper row, 8 to 15 in the lower one.
#include <string>

#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

ui::DialogTemplate extButtonBoard() {
    using K = ui::ControlKind;
    namespace s = ui::style;
    ui::DialogTemplate t;
    t.id = IDD_EXT_BUTTON_BOARD;
    t.caption = "Extended Button Board";
    t.cx = 142;
    t.cy = 225;
    t.controls = {{-1, K::GroupBox, "BUTTONS", {7, 7, 128, 57}}};
    for (int button = 0; button < 16; ++button) {
        const int column = 7 - button % 8;  // from the left
        const int x = 11 + 15 * column, y = button < 8 ? 18 : 40;
        const int id = button == 0 ? IDC_BB_BUTTON0 : IDC_BB_BUTTON1 + button - 1;
        t.controls.push_back({-1, K::Static, std::to_string(button), {x, y, 14, 8}, s::Centered});
        t.controls.push_back({id, K::CheckBox, "", {x, y + 9, 14, 10}, button == 0 ? s::Disabled : 0u});
    }
    t.controls.push_back({-1, K::GroupBox, "ANALOG CHANNELS", {7, 68, 128, 38}});
    for (int channel = 0; channel < 4; ++channel) {
        const int x = channel % 2 == 0 ? 14 : 74, y = channel < 2 ? 80 : 93;
        t.controls.push_back({IDC_BB_ANALOG0 + channel, K::Static, "Analog 0: N/A", {x, y, 56, 8}});
    }
    t.controls.push_back({-1, K::GroupBox, "FINAL RESULTS", {7, 110, 128, 40}});
    t.controls.push_back(
        {IDC_BB_ALL_BUTTONS_TESTED, K::CheckBox, "ALL BUTTONS TESTED", {14, 122, 114, 10}, s::Disabled});
    t.controls.push_back(
        {IDC_BB_ANALOG_LIMITS_HIT, K::CheckBox, "ANALOG LIMITS HIT", {14, 135, 114, 10}, s::Disabled});
    t.controls.push_back({IDC_BB_RESET, K::PushButton, "RESET", {14, 204, 50, 14}});
    t.controls.push_back({IDC_BB_CLOSE, K::PushButton, "CLOSE", {78, 204, 50, 14}, s::DefaultButton});
    return t;
}

}  // namespace res
