// Dialog 232: the register view.
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

ui::DialogTemplate configRegisters() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.id = IDD_CONFIG_REGISTERS;
    t.caption = "Strixel Configuration Registers";
    t.cx = 508;
    t.cy = 300;
    // The two short tables side by side above the two long ones, each list tall enough for all
    // its rows and wide enough that its Item column shows every row's name whole.
    t.controls = {
        {-1, K::GroupBox, "DEVICE INFO REGISTERS", {7, 7, 244, 100}},
        {IDC_CR_DEVICE_INFO, K::ListView, "", {13, 18, 232, 83}},
        {-1, K::GroupBox, "HEALTH REGISTERS", {257, 7, 244, 100}},
        {IDC_CR_HEALTH, K::ListView, "", {263, 18, 232, 83}},
        {-1, K::GroupBox, "OPERATING STATE REGISTERS", {7, 113, 244, 180}},
        {IDC_CR_OPERATING_STATE, K::ListView, "", {13, 124, 232, 163}},
        {-1, K::GroupBox, "EXTENDED REGISTERS", {257, 113, 244, 180}},
        {IDC_CR_EXTENDED, K::ListView, "", {263, 124, 232, 163}},
    };
    return t;
}

}  // namespace res
