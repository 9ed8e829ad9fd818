// Dialog 163: the inertial response test. The dialog paints a bar for each axis between the
// row labels and the PASS boxes; its rows lie 35 pixels apart, so the labels and boxes are
// placed on the painted rows rather than on a dialog-unit grid.
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

ui::DialogTemplate inertialResponse() {
    using K = ui::ControlKind;
    namespace s = ui::style;
    ui::DialogTemplate t;
    t.id = IDD_INERTIAL_RESPONSE;
    t.caption = "Inertial Response Test";
    t.cx = 243;
    t.cy = 300;
    t.controls = {
        {-1,
         K::Static,
         "INSTRUCTIONS: Move tracker around until all IMU components are automatically checked off "
         "(rotate and translate rapidly on all axis).",
         {7, 7, 229, 24}},
        {-1, K::Static, "NOTE: VT-310 AND VT-520 Trackers do not have any magnotometers.", {7, 33, 229, 16}},
        {-1, K::Static, "[ PASS ]", {205, 52, 31, 8}, s::Centered},
    };
    // Row i is painted from pixel 108 + 35 i to 129 + 35 i; these are its tops in dialog units.
    const int rowTop[9] = {68, 90, 111, 133, 154, 176, 197, 219, 241};
    const char* labels[9] = {"[ X ACC ]", "[ Y ACC ]", "[ Z ACC ]", "[ X GYR ]", "[ Y GYR ]",
                             "[ Z GYR ]", "[ X MAG ]", "[ Y MAG ]", "[ Z MAG ]"};
    const int labelIds[9] = {
        -1, -1, -1, -1, -1, -1, IDC_IR_X_MAG_LABEL, IDC_IR_Y_MAG_LABEL, IDC_IR_Z_MAG_LABEL};
    for (int i = 0; i < 9; ++i) {
        t.controls.push_back({labelIds[i], K::Static, labels[i], {7, rowTop[i] + 1, 32, 8}});
        t.controls.push_back({IDC_IR_PASS_FIRST + i, K::CheckBox, "", {213, rowTop[i], 14, 10}, s::Disabled});
    }
    t.controls.push_back({IDC_IR_STATUS, K::Static, "[ TOOL STATUS ]", {7, 256, 229, 8}, s::Centered});
    t.controls.push_back({IDC_IR_RESET_DISPLAY, K::PushButton, "RESET DISPLAY", {50, 272, 70, 14}});
    t.controls.push_back({IDC_IR_DONE, K::PushButton, "DONE", {130, 272, 60, 14}, s::DefaultButton});
    return t;
}

}  // namespace res
