// Dialog 231: the command interface.
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

ui::DialogTemplate sxProtTest() {
    using K = ui::ControlKind;
    namespace s = ui::style;
    ui::DialogTemplate t;
    t.id = IDD_SX_PROT_TEST;
    t.caption = "Device Command Interface";
    t.cx = 340;
    t.cy = 250;
    t.controls = {
        {-1,
         K::GroupBox,
         "Manually send a command to a device (hexidecimal number - 2 characters per byte)",
         {7, 7, 326, 88}},
        {IDC_PT_PRESET, K::ComboBox, "", {15, 20, 250, 100}},
        {IDC_PT_SEND_PRESET, K::PushButton, "SEND", {272, 19, 54, 14}},
        {IDC_PT_COMMAND, K::Edit, "", {15, 40, 250, 48}, s::MultiLine},
        {IDC_PT_SEND_COMMAND, K::PushButton, "SEND", {272, 40, 54, 14}},
        {IDC_PT_APPEND_CS, K::PushButton, "APPEND CS", {272, 58, 54, 14}},
        {-1, K::GroupBox, "Port Settings", {7, 100, 326, 34}},
        {-1, K::Static, "COMM PORT:", {15, 115, 42, 8}},
        {IDC_PT_COMM_PORT, K::ComboBox, "", {58, 113, 50, 100}},
        {-1, K::Static, "BAUD RATE:", {118, 115, 40, 8}},
        {IDC_PT_BAUD_RATE, K::ComboBox, "", {160, 113, 60, 100}},
        {-1, K::Static, "PROTOCOL:", {230, 115, 38, 8}},
        {IDC_PT_PROTOCOL, K::ComboBox, "", {270, 113, 56, 100}, s::Disabled},
        {-1,
         K::GroupBox,
         "Data read from the selected communication port (hexidecimal number)",
         {7, 140, 326, 103}},
        {IDC_PT_RESPONSE, K::RichEdit, "", {15, 153, 250, 82}, s::ReadOnly | s::MultiLine},
        {IDC_PT_READ_RESPONSE, K::PushButton, "READ RESPONSE", {272, 153, 54, 14}},
    };
    return t;
}

}  // namespace res
