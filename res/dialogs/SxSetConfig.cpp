// Dialog 233: the register settings.
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

// Builds the register form: a list of parameters beside a list of values, with a read-only help
// text, a centred status line and a row of four buttons below.
ui::DialogTemplate sxSetConfig() {
    using K = ui::ControlKind;
    namespace s = ui::style;
    ui::DialogTemplate t;
    t.id = IDD_SX_SET_CONFIG;
    t.caption = "Set Configuration Registers";
    t.cx = 330;
    t.cy = 220;
    // The buttons are 76 wide with gaps of 4, so 7 + 4 * 76 + 3 * 4 = 323 fills the width exactly;
    // a fifth needs narrower buttons or a wider form.
    t.controls = {
        {-1, K::GroupBox, "Parameter Selection", {7, 7, 155, 110}},
        {IDC_SC_PARAMETER, K::ListBox, "", {13, 18, 143, 93}},
        {-1, K::GroupBox, "Value Selection", {168, 7, 155, 110}},
        {IDC_SC_VALUE, K::ListBox, "", {174, 18, 143, 93}},
        {IDC_SC_HELP, K::Edit, "", {7, 122, 316, 44}, s::MultiLine | s::ReadOnly},
        {IDC_SC_STATUS, K::Static, "", {7, 175, 316, 14}, s::Centered},
        {IDC_SC_SET_REGISTER, K::PushButton, "Set Register", {7, 199, 76, 14}},
        {IDC_SC_SAVE_ALL, K::PushButton, "Save All Registers", {87, 199, 76, 14}},
        {IDC_SC_RESTORE_DEFAULTS, K::PushButton, "Restore All Defaults", {167, 199, 76, 14}},
        {IDC_SC_CLOSE, K::PushButton, "Close", {247, 199, 76, 14}},
    };
    return t;
}

}  // namespace res
