// Dialog 187: the joystick display. The dialog paints the cross-hair inside the frame at the top;
// below it each indicator has its label, which turns green, and its check box.
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

ui::DialogTemplate joystick() {
    using K = ui::ControlKind;
    namespace s = ui::style;
    ui::DialogTemplate t;
    t.id = IDD_JOYSTICK;
    t.caption = "Joystick Display";
    t.cx = 124;
    t.cy = 262;
    t.controls = {{IDC_JS_FRAME, K::Picture, "", {14, 7, 96, 89}}};
    struct Row {
        int label;
        const char* text;
        int box;
    };
    const Row rows[] = {
        {IDC_JS_LEFT_MAX_LABEL, "LEFT MAX", IDC_JS_LEFT_MAX},
        {IDC_JS_RIGHT_MAX_LABEL, "RIGHT MAX", IDC_JS_RIGHT_MAX},
        {IDC_JS_UP_MAX_LABEL, "UP MAX", IDC_JS_UP_MAX},
        {IDC_JS_DOWN_MAX_LABEL, "DOWN MAX", IDC_JS_DOWN_MAX},
        {IDC_JS_CENTER_ALL_LABEL, "CENTER ALL", IDC_JS_CENTER_ALL},
        {IDC_JS_BUTTON1_LABEL, "BUTTON 1", IDC_JS_BUTTON1},
        {IDC_JS_BUTTON1_LABEL + 1, "BUTTON 2", IDC_JS_BUTTON1 + 1},
        {IDC_JS_BUTTON1_LABEL + 2, "BUTTON 3", IDC_JS_BUTTON1 + 2},
        {IDC_JS_BUTTON1_LABEL + 3, "BUTTON 4", IDC_JS_BUTTON1 + 3},
        {IDC_JS_JOYSTICK_BUTTON_LABEL, "JOYSTICK BUTTON", IDC_JS_JOYSTICK_BUTTON},
        {IDC_JS_TRIGGER_LABEL, "TRIGGER BUTTON", IDC_JS_TRIGGER},
    };
    // The labels fill the indicator area, pixels (20, 170) to (130, 365), that the dialog
    // repaints when an indicator changes.
    int y = 105;
    for (const Row& r : rows) {
        t.controls.push_back({r.label, K::Static, r.text, {14, y + 1, 70, 8}});
        t.controls.push_back({r.box, K::CheckBox, "", {90, y, 14, 10}, s::Disabled});
        y += 11;
    }
    t.controls.push_back({IDC_JS_RESET, K::PushButton, "RESET", {14, 236, 45, 14}});
    t.controls.push_back({IDC_JS_DONE, K::PushButton, "DONE", {65, 236, 45, 14}, s::DefaultButton});
    return t;
}

}  // namespace res
