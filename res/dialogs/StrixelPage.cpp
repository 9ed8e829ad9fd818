// Dialog 228: the chip page (a child page; its controls join with the page itself).
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

ui::DialogTemplate strixelPage() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = IDD_STRIXEL;
    t.cx = 148;
    t.cy = 319;
    t.fontName = "MS Shell Dlg";
    t.fontSize = 8;
    t.child = true;
    t.controls = {
        // Connection.
        {-1, ControlKind::GroupBox, "Connection", {4, 4, 140, 128}, 0, 0},
        {IDC_SX_COMM_PORT_LABEL, ControlKind::Static, "Comm Port:", {12, 18, 44, 10}, 0, 0},
        {IDC_SX_COMM_PORT, ControlKind::ComboBox, "", {60, 16, 76, 80}, 0, 0},
        {IDC_SX_BAUD_RATE_LABEL, ControlKind::Static, "Baud Rate:", {12, 34, 44, 10}, 0, 0},
        {IDC_SX_BAUD_RATE, ControlKind::ComboBox, "", {60, 32, 76, 80}, 0, 0},
        {IDC_SX_SCAN_ALL_ADDRESSES, ControlKind::CheckBox, "Scan All Addresses", {12, 49, 90, 10}, 0, 0},
        {IDC_SX_SLOW_POWER_ON,
         ControlKind::CheckBox,
         "Slow Power On",
         {12, 61, 90, 10},
         st::Hidden | st::Disabled,
         0},
        {IDC_SX_SEARCH_AND_CONNECT,
         ControlKind::PushButton,
         "Search and Connect",
         {12, 74, 124, 14},
         st::DefaultButton,
         0},
        {IDC_SX_CONNECT_MANUALLY, ControlKind::PushButton, "Connect Manually", {12, 91, 124, 14}, 0, 0},
        {IDC_SX_DISCONNECT, ControlKind::PushButton, "Disconnect", {12, 108, 124, 14}, 0, 0},
        {IDC_SX_PROGRESS, ControlKind::Progress, "", {4, 136, 140, 8}, 0, 0},
        // Device tools.
        {-1, ControlKind::GroupBox, "Device Tools", {4, 148, 140, 110}, 0, 0},
        {IDC_SX_BITMAP_FIRST + 0, ControlKind::Picture, "", {10, 160, 12, 12}, 0, 0},
        {IDC_SX_SHOW_REGISTERS, ControlKind::PushButton, "Show Registers", {26, 159, 110, 14}, 0, 0},
        {IDC_SX_BITMAP_FIRST + 1, ControlKind::Picture, "", {10, 177, 12, 12}, 0, 0},
        {IDC_SX_SET_DEVICE_REGISTERS,
         ControlKind::PushButton,
         "Set Device Registers",
         {26, 176, 110, 14},
         0,
         0},
        {IDC_SX_BITMAP_FIRST + 2, ControlKind::Picture, "", {10, 194, 12, 12}, 0, 0},
        {IDC_SX_VIEW_SENSOR_DATA, ControlKind::PushButton, "View Sensor Data", {26, 193, 110, 14}, 0, 0},
        {IDC_SX_BITMAP_FIRST + 3, ControlKind::Picture, "", {10, 211, 12, 12}, 0, 0},
        {IDC_SX_RUN_SELF_DIAGNOSTICS,
         ControlKind::PushButton,
         "Run Self-Diagnostics",
         {26, 210, 110, 14},
         0,
         0},
        {IDC_SX_BITMAP_FIRST + 4, ControlKind::Picture, "", {10, 228, 12, 12}, 0, 0},
        {IDC_SX_CALIBRATION_UTILITIES,
         ControlKind::PushButton,
         "Calibration Utilities",
         {26, 227, 110, 14},
         0,
         0},
        {IDC_SX_LCAL, ControlKind::PushButton, "L-CAL", {26, 242, 54, 12}, st::Hidden | st::Disabled, 0},
        {IDC_SX_RCAL, ControlKind::PushButton, "R-CAL", {82, 242, 54, 12}, st::Hidden | st::Disabled, 0},
        // Maintenance.
        {-1, ControlKind::GroupBox, "Maintenance", {4, 262, 140, 54}, 0, 0},
        {IDC_SX_BITMAP_FIRST + 5, ControlKind::Picture, "", {10, 274, 12, 12}, 0, 0},
        {IDC_SX_COMMAND_INTERFACE, ControlKind::PushButton, "Command Interface", {26, 273, 110, 12}, 0, 0},
        {IDC_SX_BITMAP_FIRST + 6, ControlKind::Picture, "", {10, 287, 12, 12}, 0, 0},
        {IDC_SX_FIRMWARE_UPDATE, ControlKind::PushButton, "Firmware Update", {26, 286, 80, 12}, 0, 0},
        {IDC_SX_GFW, ControlKind::PushButton, "G-FW", {108, 286, 28, 12}, st::Hidden | st::Disabled, 0},
        {IDC_SX_BITMAP_FIRST + 7, ControlKind::Picture, "", {10, 300, 12, 12}, 0, 0},
        {IDC_SX_RECOVER_DEVICE, ControlKind::PushButton, "Recover Device", {26, 299, 110, 12}, 0, 0},
        {IDC_SX_BITMAP_FIRST + 8, ControlKind::Picture, "", {130, 4, 1, 1}, 0, 0},
        {IDC_SX_BITMAP_FIRST + 9, ControlKind::Picture, "", {132, 4, 1, 1}, 0, 0},
        {IDC_SX_BITMAP_EXTRA, ControlKind::Picture, "", {134, 4, 1, 1}, 0, 0},
    };
    return t;
}

}  // namespace res
