// Dialog 240: the boresight calibration.
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

ui::DialogTemplate sxExtCal() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.id = IDD_SX_EXT_CAL;
    t.caption = "Strixel Extrinsic Calibration Utility (SXK Block)";
    t.cx = 330;
    t.cy = 200;
    t.controls = {
        {IDC_EC_STEP1, K::Static, "1.  Still data collection (Z Axis).", {10, 10, 150, 10}},
        {IDC_EC_STEP2, K::Static, "2.  Rotation data collection (Z Axis).", {10, 24, 150, 10}},
        {IDC_EC_STEP3, K::Static, "3.  Still data collection (Y Axis).", {10, 38, 150, 10}},
        {IDC_EC_STEP4, K::Static, "4.  Rotation data collection (Y Axis).", {10, 52, 150, 10}},
        {IDC_EC_STEP5, K::Static, "5.  Data analysis &and presentation.", {10, 66, 150, 10}},
        {IDC_EC_STEP6, K::Static, "6.  Result acceptance.", {10, 80, 150, 10}},
        {IDC_EC_MATRIX, K::Static, "[ Notes & Instructions (placeholder) ]", {168, 10, 155, 90}},
        {IDC_EC_PROGRESS, K::Progress, "", {10, 108, 313, 12}},
        {IDC_EC_ENABLE_ON_APPLY, K::CheckBox, "Enable Boresight On Apply", {10, 130, 150, 10}},
        {IDC_EC_SAVE_ON_APPLY, K::CheckBox, "Save Registers On Apply", {10, 144, 150, 10}},
        {IDC_EC_RUN_PROCESS, K::PushButton, "Run Process", {10, 176, 96, 16}},
        {IDC_EC_APPLY, K::PushButton, "Apply", {117, 176, 96, 16}},
        {IDC_EC_CLOSE, K::PushButton, "Close", {227, 176, 96, 16}},
    };
    return t;
}

}  // namespace res
