// Dialog 238: the settings of the bootloader QA test. No code shows it; it documents the settings.
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

ui::DialogTemplate bootloaderTest() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.id = IDD_BOOTLOADER_TEST;
    t.caption = "QA Utility: Bootloader Tests";
    t.cx = 186;
    t.cy = 239;
    t.fontName = "MS Shell Dlg";
    t.fontSize = 8;
    t.controls = {
        {-1, K::GroupBox, "TEST SETTINGS", {7, 7, 172, 198}},
        {IDC_BT_ACTIVATE, K::CheckBox, "   ACTIVATE TEST SUITE", {16, 20, 120, 10}},
        {-1, K::Static, "Iterations:", {16, 40, 80, 8}},
        {IDC_BT_ITERATIONS, K::Edit, "", {110, 38, 60, 14}},
        {-1, K::Static, "Partial Packets:", {16, 60, 80, 8}},
        {IDC_BT_PARTIAL_PACKETS, K::Edit, "", {110, 58, 60, 14}},
        {-1, K::Static, "Packets Corrupted:", {16, 80, 80, 8}},
        {IDC_BT_CORRUPTED_PACKETS, K::Edit, "", {110, 78, 60, 14}},
        {-1, K::Static, "Forced Resends:", {16, 100, 80, 8}},
        {IDC_BT_FORCED_RESENDS, K::Edit, "", {110, 98, 60, 14}},
        {-1, K::Static, "Retries:", {16, 120, 80, 8}},
        {IDC_BT_RETRIES, K::Edit, "", {110, 118, 60, 14}},
        {IDC_BT_INTRODUCE_DELAYS, K::CheckBox, "Introduce Delays:   ", {16, 144, 120, 10}},
        {IDC_BT_SUPPORT_APP_MODE, K::CheckBox, "Support App Mode: ", {16, 164, 120, 10}},
        {1, K::PushButton, "OK", {36, 216, 50, 14}, ui::style::DefaultButton},
        {2, K::PushButton, "Cancel", {100, 216, 50, 14}},
    };
    return t;
}

}  // namespace res
