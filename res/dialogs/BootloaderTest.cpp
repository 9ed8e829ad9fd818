// Dialog 238: the settings of the bootloader QA test. No code shows it; it documents the settings.
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

// The group box and the labels share the id -1, so only the check boxes, edits and buttons can be
// told apart by id.
ui::DialogTemplate bootloaderTest() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.id = IDD_BOOTLOADER_TEST;
    t.caption = "QA Utility: Bootloader Tests";
    // Leaves a margin of 7 units: the group box ends at 7 + 172 = 179 of 186, the buttons at 218 +
    // 14 = 232 of 239.
    t.cx = 186;
    t.cy = 239;
    t.fontName = "MS Shell Dlg";
    t.fontSize = 8;
    // Each edit starts 3 units above its label so that their middles meet: 41 + 7 and 44 + 4 are
    // both 48. The five edits follow at steps of 24. Ids 1 and 2 are the standard Windows ids of
    // OK and Cancel.
    t.controls = {
        {-1, K::GroupBox, "TEST SETTINGS", {7, 7, 172, 204}},
        {IDC_BT_ACTIVATE, K::CheckBox, "   ACTIVATE TEST SUITE", {14, 21, 120, 10}},
        {-1, K::Static, "Iterations:", {14, 44, 80, 8}},
        {IDC_BT_ITERATIONS, K::Edit, "", {112, 41, 60, 14}},
        {-1, K::Static, "Partial Packets:", {14, 68, 80, 8}},
        {IDC_BT_PARTIAL_PACKETS, K::Edit, "", {112, 65, 60, 14}},
        {-1, K::Static, "Packets Corrupted:", {14, 92, 80, 8}},
        {IDC_BT_CORRUPTED_PACKETS, K::Edit, "", {112, 89, 60, 14}},
        {-1, K::Static, "Forced Resends:", {14, 116, 80, 8}},
        {IDC_BT_FORCED_RESENDS, K::Edit, "", {112, 113, 60, 14}},
        {-1, K::Static, "Retries:", {14, 140, 80, 8}},
        {IDC_BT_RETRIES, K::Edit, "", {112, 137, 60, 14}},
        {IDC_BT_INTRODUCE_DELAYS, K::CheckBox, "Introduce Delays:   ", {14, 163, 120, 10}},
        {IDC_BT_SUPPORT_APP_MODE, K::CheckBox, "Support App Mode: ", {14, 185, 120, 10}},
        {1, K::PushButton, "OK", {75, 218, 50, 14}, ui::style::DefaultButton},
        {2, K::PushButton, "Cancel", {129, 218, 50, 14}},
    };
    return t;
}

}  // namespace res
