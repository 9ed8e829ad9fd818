// Dialog 228: the chip page (a child page; its controls join with the page itself).
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

// Builds the chip page as three framed groups, Connection, Device Tools and Maintenance, with a
// progress bar in the gap between the first two. A tool row is a 12-unit picture at x 14 and a
// button at x 30, repeated every 14 units; both must move together when a row moves. The picture
// ids do not follow the order of the list: offsets 0 to 7 from IDC_SX_BITMAP_FIRST belong to the
// two lower groups, 8 and 9 to the search and connect rows, and Disconnect has a separate id.
// Those ten consecutive ids must stay free of other controls.
ui::DialogTemplate strixelPage() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = IDD_STRIXEL;
    t.cx = 148;
    // The last group ends at 245 + 58 = 303, which leaves 10 units above the visible limit of 313.
    // Another 14-unit row in Maintenance would stretch the frame to 317, so its lower edge would
    // be cut off; space has to be won higher up first.
    t.cy = 319;
    // Dialog units are scaled from the dialog's font, so another face or size here rescales the
    // rectangles below, and the page may then no longer match the area that the main dialog
    // reserves for it in its own font.
    t.fontName = "MS Shell Dlg";
    t.fontSize = 8;
    // No caption is set, because the page sits inside another window. The controls that start
    // hidden and disabled still hold their places, so showing one later needs no new layout.
    t.child = true;
    // 7-unit margins; the page shows 313 of its 319 units in the main dialog, so it ends there.
    // Every tool button has its small bitmap at its left.
    t.controls = {
        // Connection.
        {-1, ControlKind::GroupBox, "Connection", {7, 7, 134, 118}, 0, 0},
        {IDC_SX_COMM_PORT_LABEL, ControlKind::Static, "Comm Port:", {14, 21, 42, 8}, 0, 0},
        {IDC_SX_COMM_PORT, ControlKind::ComboBox, "", {60, 18, 74, 80}, 0, 0},
        {IDC_SX_BAUD_RATE_LABEL, ControlKind::Static, "Baud Rate:", {14, 37, 42, 8}, 0, 0},
        {IDC_SX_BAUD_RATE, ControlKind::ComboBox, "", {60, 34, 74, 80}, 0, 0},
        {IDC_SX_SCAN_ALL_ADDRESSES, ControlKind::CheckBox, "Scan All Addresses", {14, 52, 100, 10}, 0, 0},
        {IDC_SX_SLOW_POWER_ON,
         ControlKind::CheckBox,
         "Slow Power On",
         {14, 64, 100, 10},
         st::Hidden | st::Disabled,
         0},
        {IDC_SX_BITMAP_FIRST + 8, ControlKind::Picture, "", {14, 78, 12, 12}, 0, IDB_SX_SEARCH},
        {IDC_SX_SEARCH_AND_CONNECT,
         ControlKind::PushButton,
         "Search and Connect",
         {30, 78, 104, 12},
         st::DefaultButton,
         0},
        {IDC_SX_BITMAP_FIRST + 9, ControlKind::Picture, "", {14, 92, 12, 12}, 0, IDB_SX_CONNECT},
        {IDC_SX_CONNECT_MANUALLY, ControlKind::PushButton, "Connect Manually", {30, 92, 104, 12}, 0, 0},
        {IDC_SX_BITMAP_EXTRA, ControlKind::Picture, "", {14, 106, 12, 12}, 0, IDB_SX_DISCONNECT},
        {IDC_SX_DISCONNECT, ControlKind::PushButton, "Disconnect", {30, 106, 104, 12}, 0, 0},
        {IDC_SX_PROGRESS, ControlKind::Progress, "", {7, 129, 134, 8}, 0, 0},
        // Device tools.
        {-1, ControlKind::GroupBox, "Device Tools", {7, 141, 134, 100}, 0, 0},
        {IDC_SX_BITMAP_FIRST + 0, ControlKind::Picture, "", {14, 152, 12, 12}, 0, IDB_SX_SHOW_REGISTERS},
        {IDC_SX_SHOW_REGISTERS, ControlKind::PushButton, "Show Registers", {30, 152, 104, 12}, 0, 0},
        {IDC_SX_BITMAP_FIRST + 1, ControlKind::Picture, "", {14, 166, 12, 12}, 0, IDB_SX_SET_REGISTERS},
        {IDC_SX_SET_DEVICE_REGISTERS,
         ControlKind::PushButton,
         "Set Device Registers",
         {30, 166, 104, 12},
         0,
         0},
        {IDC_SX_BITMAP_FIRST + 2, ControlKind::Picture, "", {14, 180, 12, 12}, 0, IDB_SX_VIEW_DATA},
        {IDC_SX_VIEW_SENSOR_DATA, ControlKind::PushButton, "View Sensor Data", {30, 180, 104, 12}, 0, 0},
        {IDC_SX_BITMAP_FIRST + 3, ControlKind::Picture, "", {14, 194, 12, 12}, 0, IDB_SX_SELF_DIAGNOSTICS},
        {IDC_SX_RUN_SELF_DIAGNOSTICS,
         ControlKind::PushButton,
         "Run Self-Diagnostics",
         {30, 194, 104, 12},
         0,
         0},
        {IDC_SX_BITMAP_FIRST + 4, ControlKind::Picture, "", {14, 208, 12, 12}, 0, IDB_SX_CALIBRATION},
        {IDC_SX_CALIBRATION_UTILITIES,
         ControlKind::PushButton,
         "Calibration Utilities",
         {30, 208, 104, 12},
         0,
         0},
        // The buttons that nothing shows share one row.
        {IDC_SX_LCAL, ControlKind::PushButton, "L-CAL", {30, 222, 32, 12}, st::Hidden | st::Disabled, 0},
        {IDC_SX_RCAL, ControlKind::PushButton, "R-CAL", {66, 222, 32, 12}, st::Hidden | st::Disabled, 0},
        {IDC_SX_GFW, ControlKind::PushButton, "G-FW", {102, 222, 32, 12}, st::Hidden | st::Disabled, 0},
        // Maintenance.
        {-1, ControlKind::GroupBox, "Maintenance", {7, 245, 134, 58}, 0, 0},
        {IDC_SX_BITMAP_FIRST + 5, ControlKind::Picture, "", {14, 256, 12, 12}, 0, IDB_SX_COMMAND_INTERFACE},
        {IDC_SX_COMMAND_INTERFACE, ControlKind::PushButton, "Command Interface", {30, 256, 104, 12}, 0, 0},
        {IDC_SX_BITMAP_FIRST + 6, ControlKind::Picture, "", {14, 270, 12, 12}, 0, IDB_SX_FIRMWARE_UPDATE},
        {IDC_SX_FIRMWARE_UPDATE, ControlKind::PushButton, "Firmware Update", {30, 270, 104, 12}, 0, 0},
        {IDC_SX_BITMAP_FIRST + 7, ControlKind::Picture, "", {14, 284, 12, 12}, 0, IDB_SX_RECOVER_DEVICE},
        {IDC_SX_RECOVER_DEVICE, ControlKind::PushButton, "Recover Device", {30, 284, 104, 12}, 0, 0},
    };
    return t;
}

}  // namespace res
