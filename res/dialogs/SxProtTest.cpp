// Dialog 231: the command interface.
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

// Builds the command form from three framed parts: sending, port settings and the response. There
// are two ways to send, a preset from the list or a command typed as hexadecimal text, and their
// buttons share the caption "SEND", so only the ids tell them apart. The response field is
// read-only and has its own read button.
ui::DialogTemplate sxProtTest() {
    using K = ui::ControlKind;
    namespace s = ui::style;
    ui::DialogTemplate t;
    t.id = IDD_SX_PROT_TEST;
    t.caption = "Device Command Interface";
    // The left column ends at 249, the buttons run from 256 to 326 and the frames end at 333,
    // leaving the margin of 7. Widening the form means moving the button column and the frames
    // together.
    t.cx = 340;
    t.cy = 250;
    // Two columns: lists and edits on the left, their buttons on the right; 7-unit margins.
    t.controls = {
        {-1,
         K::GroupBox,
         "Manually send a command to a device (hexidecimal number - 2 characters per byte)",
         {7, 7, 326, 86}},
        {IDC_PT_PRESET, K::ComboBox, "", {14, 19, 235, 100}},
        {IDC_PT_SEND_PRESET, K::PushButton, "SEND", {256, 19, 70, 14}},
        {IDC_PT_COMMAND, K::Edit, "", {14, 38, 235, 48}, s::MultiLine},
        {IDC_PT_SEND_COMMAND, K::PushButton, "SEND", {256, 38, 70, 14}},
        {IDC_PT_APPEND_CS, K::PushButton, "APPEND CS", {256, 56, 70, 14}},
        {-1, K::GroupBox, "Port Settings", {7, 100, 326, 33}},
        {-1, K::Static, "COMM PORT:", {14, 115, 50, 8}},
        {IDC_PT_COMM_PORT, K::ComboBox, "", {66, 112, 40, 100}},
        {-1, K::Static, "BAUD RATE:", {118, 115, 46, 8}},
        {IDC_PT_BAUD_RATE, K::ComboBox, "", {166, 112, 50, 100}},
        {-1, K::Static, "PROTOCOL:", {228, 115, 46, 8}},
        {IDC_PT_PROTOCOL, K::ComboBox, "", {276, 112, 50, 100}, s::Disabled},
        {-1,
         K::GroupBox,
         "Data read from the selected communication port (hexidecimal number)",
         {7, 140, 326, 103}},
        {IDC_PT_RESPONSE, K::RichEdit, "", {14, 152, 235, 84}, s::ReadOnly | s::MultiLine},
        {IDC_PT_READ_RESPONSE, K::PushButton, "READ RESPONSE", {256, 152, 70, 14}},
    };
    return t;
}

}  // namespace res
