// Dialog 102: the main dialog.
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

ui::DialogTemplate mainDialog() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = IDD_TOLLBENCH_DIALOG;
    t.caption = "Tollbench";
    t.cx = 514;
    t.cy = 313;
    t.fontName = "Arial";
    t.fontSize = 8;
    // 7-unit margins; the page area's frame takes the right-hand column, so that the page's own
    // 7-unit margins line up with the dialog's. The page area reaches 7 pixels left of its frame.
    t.controls = {
        {IDC_LOGO, ControlKind::Picture, "", {7, 7, 100, 30}, 0, IDB_LOGO},
        {IDC_CONNECT, ControlKind::PushButton, "Connect", {7, 41, 55, 14}, 0, 0},
        {IDC_SHOW_INFO, ControlKind::PushButton, "Show Info", {66, 41, 55, 14}, st::Disabled, 0},
        {IDC_CANCEL_TESTS, ControlKind::PushButton, "Cancel", {125, 41, 55, 14}, st::Disabled, 0},
        {IDC_TEST_LOG, ControlKind::PushButton, "Test Log", {184, 41, 55, 14}, st::Disabled, 0},
        {IDC_ERROR_LOG, ControlKind::PushButton, "Error Log", {243, 41, 55, 14}, 0, 0},
        {IDC_SELECT, ControlKind::PushButton, "Select", {302, 41, 55, 14}, st::Disabled, 0},
        {IDC_MODE_GROUP, ControlKind::GroupBox, "Strixel Connection Mode", {114, 7, 243, 30}, 0, 0},
        {IDC_MODE_SPIN, ControlKind::UpDown, "", {121, 17, 11, 14}, st::Wrap | st::ArrowKeys, 0},
        {IDC_BLUETOOTH_SEARCH, ControlKind::CheckBox, "Bluetooth Search", {140, 19, 90, 10}, 0, 0},
        {IDC_SEARCH_256_PORTS, ControlKind::CheckBox, "Search 256 Ports", {240, 19, 90, 10}, 0, 0},
        {IDC_STATUS_TEXT, ControlKind::RichEdit, "", {7, 59, 350, 247}, st::MultiLine | st::ReadOnly, 0},
        {IDC_PAGE_FRAME, ControlKind::Static, "", {366, 0, 148, 313}, st::Hidden, 0},
    };
    return t;
}

}  // namespace res
