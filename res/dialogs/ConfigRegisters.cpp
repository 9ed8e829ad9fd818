// Dialog 232: the register view.
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

ui::DialogTemplate configRegisters() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.id = IDD_CONFIG_REGISTERS;
    t.caption = "Strixel Configuration Registers";
    t.cx = 420;
    t.cy = 300;
    // The two short tables side by side above the two long ones, each list tall enough for all
    // its rows.
    t.controls = {
        {-1, K::GroupBox, "DEVICE INFO REGISTERS", {7, 7, 200, 100}},
        {IDC_CR_DEVICE_INFO, K::ListView, "", {13, 18, 188, 83}},
        {-1, K::GroupBox, "HEALTH REGISTERS", {213, 7, 200, 100}},
        {IDC_CR_HEALTH, K::ListView, "", {219, 18, 188, 83}},
        {-1, K::GroupBox, "OPERATING STATE REGISTERS", {7, 113, 200, 180}},
        {IDC_CR_OPERATING_STATE, K::ListView, "", {13, 124, 188, 163}},
        {-1, K::GroupBox, "EXTENDED REGISTERS", {213, 113, 200, 180}},
        {IDC_CR_EXTENDED, K::ListView, "", {219, 124, 188, 163}},
    };
    return t;
}

}  // namespace res
