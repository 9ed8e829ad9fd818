// Dialog 240: the boresight calibration.
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

// Builds the calibration form: six step labels in a column, a text area beside them, a progress
// bar across the full width, then two options and three buttons. Each step label has its own id,
// so that one label can be restyled without touching the others.
ui::DialogTemplate sxExtCal() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.id = IDD_SX_EXT_CAL;
    t.caption = "Strixel Extrinsic Calibration Utility (SXK Block)";
    // The right-hand edge of the text area, the progress bar and the Close button is 323, which
    // leaves the 7-unit margin; a change of width has to move all three.
    t.cx = 330;
    t.cy = 200;
    // The step labels leave room for the current step's larger bold font.
    t.controls = {
        {IDC_EC_STEP1, K::Static, "1.  Still data collection (Z Axis).", {7, 7, 168, 10}},
        {IDC_EC_STEP2, K::Static, "2.  Rotation data collection (Z Axis).", {7, 21, 168, 10}},
        {IDC_EC_STEP3, K::Static, "3.  Still data collection (Y Axis).", {7, 35, 168, 10}},
        {IDC_EC_STEP4, K::Static, "4.  Rotation data collection (Y Axis).", {7, 49, 168, 10}},
        {IDC_EC_STEP5, K::Static, "5.  Data analysis &and presentation.", {7, 63, 168, 10}},
        {IDC_EC_STEP6, K::Static, "6.  Result acceptance.", {7, 77, 168, 10}},
        {IDC_EC_MATRIX, K::Static, "[ Notes & Instructions (placeholder) ]", {182, 7, 141, 80}},
        {IDC_EC_PROGRESS, K::Progress, "", {7, 98, 316, 12}},
        {IDC_EC_ENABLE_ON_APPLY, K::CheckBox, "Enable Boresight On Apply", {7, 120, 120, 10}},
        {IDC_EC_SAVE_ON_APPLY, K::CheckBox, "Save Registers On Apply", {7, 134, 120, 10}},
        {IDC_EC_RUN_PROCESS, K::PushButton, "Run Process", {135, 179, 60, 14}},
        {IDC_EC_APPLY, K::PushButton, "Apply", {199, 179, 60, 14}},
        {IDC_EC_CLOSE, K::PushButton, "Close", {263, 179, 60, 14}},
    };
    // No button here is marked as the default one.
    return t;
}

}  // namespace res
