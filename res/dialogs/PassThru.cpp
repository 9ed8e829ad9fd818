// Dialog 237: the processor pass-through. The command it sends shows at the top in a large font
// of its own (res/DialogFonts.h).
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

ui::DialogTemplate passThru() {
    using K = ui::ControlKind;
    namespace s = ui::style;
    ui::DialogTemplate t;
    t.id = IDD_PASS_THRU;
    t.caption = "Set Processor Pass Through";
    t.cx = 200;
    t.cy = 120;
    t.controls = {
        {IDC_PTH_COMMAND, K::Static, "", {7, 7, 186, 16}, s::Centered},
        {-1, K::GroupBox, "", {7, 26, 186, 60}},
        {-1, K::Static, "PC Port:", {14, 37, 70, 8}},
        {IDC_PTH_PC_PORT, K::ComboBox, "", {90, 35, 50, 100}},
        {-1, K::Static, "PC Port Baud:", {14, 54, 70, 8}},
        {IDC_PTH_PC_BAUD, K::ComboBox, "", {90, 52, 50, 40}},
        {-1, K::Static, "Processor Port:", {14, 71, 70, 8}},
        {IDC_PTH_PROCESSOR_PORT, K::ComboBox, "", {90, 69, 50, 100}},
        {IDC_PTH_SET_MODE, K::PushButton, "Set Mode", {40, 97, 55, 14}, s::DefaultButton},
        {IDC_PTH_CLOSE, K::PushButton, "Close", {105, 97, 55, 14}},
    };
    return t;
}

}  // namespace res
