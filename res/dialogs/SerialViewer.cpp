// Dialog 229: the data viewer. The controls lie in the top band of 140 pixels; the plots fill
// the client area below it, whatever size the technician gives the window.
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

// Describes the data viewer window as one flat list of controls: a row of command buttons, two
// rows of centred readouts, then a group of four display choices beside a group for sending
// commands. The function only fills in a template and returns it; the texts and list entries that
// change at run time are left empty here or start as plain words such as "Data N/A". Frames and
// captions with id -1 cannot be looked up by id, so a label that code must reach needs an id of
// its own, as the command label has.
ui::DialogTemplate serialViewer() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = IDD_SERIAL_VIEWER;
    t.caption = "STRIXEL DATA VIEWER";
    t.cx = 595;
    // The controls end at unit 86 (47 + 39 for the two groups), so the remaining 223 units are the
    // plots' initial height. At 13 pixels to 8 units, 86 units come to about 140 pixels; a control
    // placed lower would run into the plots.
    t.cy = 309;
    t.frameStyle = ui::frame::Resizable | ui::frame::MinimizeBox | ui::frame::MaximizeBox;
    // The four display combos repeat every 83 units: 77 wide plus a gap of 6. Their height of 60
    // includes the dropped list, as is usual for Win32 combo boxes, which is why it passes the
    // group's lower edge.
    t.controls = {
        {IDC_SV_TOGGLE_PANEL, ControlKind::PushButton, "", {0, 0, 4, 86}, 0, 0},
        {IDC_SV_START_STREAMING, ControlKind::PushButton, "Start Streaming", {11, 6, 65, 14}, 0, 0},
        {IDC_SV_STOP_STREAMING, ControlKind::PushButton, "Stop Streaming", {80, 6, 65, 14}, 0, 0},
        {IDC_SV_LOGGING_OPTIONS, ControlKind::PushButton, "Logging Options", {149, 6, 65, 14}, 0, 0},
        {IDC_SV_RESET_PLOTS, ControlKind::PushButton, "Reset Plots", {218, 6, 65, 14}, st::DefaultButton, 0},
        {IDC_SV_SHOW_REGISTERS, ControlKind::PushButton, "Show Registers", {287, 6, 65, 14}, 0, 0},
        {IDC_SV_SCREENSHOT, ControlKind::PushButton, "Capture Screenshot", {356, 6, 75, 14}, 0, 0},
        {IDC_SV_THEME, ControlKind::ComboBox, "", {508, 6, 80, 60}, 0, 0},
        {IDC_SV_BYTES, ControlKind::Static, "Data N/A", {11, 24, 340, 10}, st::Centered, 0},
        {IDC_SV_ERRORS, ControlKind::Static, "Errors", {357, 24, 231, 10}, st::Centered, 0},
        {IDC_SV_TIMESTAMP, ControlKind::Static, "", {11, 35, 167, 10}, st::Centered, 0},
        {IDC_SV_PACKET_ID, ControlKind::Static, "", {184, 35, 167, 10}, st::Centered, 0},
        {IDC_SV_TEMPERATURE, ControlKind::Static, "", {357, 35, 231, 10}, st::Centered, 0},
        {-1, ControlKind::GroupBox, "", {11, 47, 340, 39}, 0, 0},
        {-1, ControlKind::Static, "Display Mode", {18, 57, 77, 8}, 0, 0},
        {IDC_SV_DISPLAY_MODE, ControlKind::ComboBox, "", {18, 67, 77, 60}, 0, 0},
        {-1, ControlKind::Static, "Zoom Scaling", {101, 57, 77, 8}, 0, 0},
        {IDC_SV_ZOOM_SCALING, ControlKind::ComboBox, "", {101, 67, 77, 60}, 0, 0},
        {-1, ControlKind::Static, "Zoom Around", {184, 57, 77, 8}, 0, 0},
        {IDC_SV_ZOOM_AROUND, ControlKind::ComboBox, "", {184, 67, 77, 60}, 0, 0},
        {-1, ControlKind::Static, "Downsampling", {267, 57, 77, 8}, 0, 0},
        {IDC_SV_DOWNSAMPLING, ControlKind::ComboBox, "", {267, 67, 77, 60}, 0, 0},
        {-1, ControlKind::GroupBox, "", {357, 47, 231, 39}, 0, 0},
        {IDC_SV_COMMAND_LABEL, ControlKind::Static, "Send Command String", {364, 57, 137, 8}, 0, 0},
        {IDC_SV_COMMAND_STRING, ControlKind::Edit, "", {364, 67, 137, 12}, 0, 0},
        {IDC_SV_SEND_ONCE, ControlKind::PushButton, "Send Once", {507, 55, 74, 12}, 0, 0},
        {IDC_SV_SEND_CONTINUOUSLY, ControlKind::PushButton, "Send Continuously", {507, 69, 74, 12}, 0, 0},
    };
    return t;
}

}  // namespace res
