// Dialog 229: the data viewer. The controls lie in the top band of 140 pixels; the plots fill
// the client area below it.
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

ui::DialogTemplate serialViewer() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = IDD_SERIAL_VIEWER;
    t.caption = "STRIXEL DATA VIEWER";
    t.cx = 595;
    t.cy = 309;
    t.controls = {
        {IDC_SV_TOGGLE_PANEL, ControlKind::PushButton, "", {0, 0, 4, 84}, 0, 0},
        {IDC_SV_START_STREAMING, ControlKind::PushButton, "Start Streaming", {8, 4, 62, 14}, 0, 0},
        {IDC_SV_STOP_STREAMING, ControlKind::PushButton, "Stop Streaming", {74, 4, 62, 14}, 0, 0},
        {IDC_SV_LOGGING_OPTIONS, ControlKind::PushButton, "Logging Options", {140, 4, 62, 14}, 0, 0},
        {IDC_SV_RESET_PLOTS, ControlKind::PushButton, "Reset Plots", {206, 4, 62, 14}, st::DefaultButton, 0},
        {IDC_SV_SHOW_REGISTERS, ControlKind::PushButton, "Show Registers", {272, 4, 62, 14}, 0, 0},
        {IDC_SV_SCREENSHOT, ControlKind::PushButton, "Capture Screenshot", {338, 4, 72, 14}, 0, 0},
        {IDC_SV_THEME, ControlKind::ComboBox, "", {414, 4, 70, 60}, 0, 0},
        {IDC_SV_BYTES, ControlKind::Static, "Data N/A", {8, 22, 300, 10}, st::Centered, 0},
        {IDC_SV_ERRORS, ControlKind::Static, "Errors", {312, 22, 172, 10}, st::Centered, 0},
        {IDC_SV_TIMESTAMP, ControlKind::Static, "", {8, 34, 120, 10}, st::Centered, 0},
        {IDC_SV_PACKET_ID, ControlKind::Static, "", {132, 34, 176, 10}, st::Centered, 0},
        {IDC_SV_TEMPERATURE, ControlKind::Static, "", {312, 34, 172, 10}, st::Centered, 0},
        {-1, ControlKind::GroupBox, "", {8, 45, 340, 38}, 0, 0},
        {-1, ControlKind::Static, "Display Mode", {14, 53, 76, 8}, 0, 0},
        {IDC_SV_DISPLAY_MODE, ControlKind::ComboBox, "", {14, 63, 76, 60}, 0, 0},
        {-1, ControlKind::Static, "Zoom Scaling", {96, 53, 76, 8}, 0, 0},
        {IDC_SV_ZOOM_SCALING, ControlKind::ComboBox, "", {96, 63, 76, 60}, 0, 0},
        {-1, ControlKind::Static, "Zoom Around", {178, 53, 76, 8}, 0, 0},
        {IDC_SV_ZOOM_AROUND, ControlKind::ComboBox, "", {178, 63, 76, 60}, 0, 0},
        {-1, ControlKind::Static, "Downsampling", {260, 53, 80, 8}, 0, 0},
        {IDC_SV_DOWNSAMPLING, ControlKind::ComboBox, "", {260, 63, 80, 60}, 0, 0},
        {-1, ControlKind::GroupBox, "", {352, 45, 236, 38}, 0, 0},
        {IDC_SV_COMMAND_LABEL, ControlKind::Static, "Send Command String", {358, 53, 120, 8}, 0, 0},
        {IDC_SV_COMMAND_STRING, ControlKind::Edit, "", {358, 63, 130, 12}, 0, 0},
        {IDC_SV_SEND_ONCE, ControlKind::PushButton, "Send Once", {492, 52, 90, 12}, 0, 0},
        {IDC_SV_SEND_CONTINUOUSLY, ControlKind::PushButton, "Send Continuously", {492, 66, 90, 12}, 0, 0},
    };
    return t;
}

}  // namespace res
