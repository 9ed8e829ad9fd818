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
    t.controls = {
        {-1, K::GroupBox, "DEVICE INFO REGISTERS", {7, 7, 200, 100}},
        {IDC_CR_DEVICE_INFO, K::ListView, "", {13, 18, 188, 83}},
        {-1, K::GroupBox, "HEALTH REGISTERS", {7, 112, 200, 90}},
        {IDC_CR_HEALTH, K::ListView, "", {13, 123, 188, 73}},
        {-1, K::GroupBox, "OPERATING STATE REGISTERS", {213, 7, 200, 140}},
        {IDC_CR_OPERATING_STATE, K::ListView, "", {219, 18, 188, 123}},
        {-1, K::GroupBox, "EXTENDED REGISTERS", {213, 152, 200, 140}},
        {IDC_CR_EXTENDED, K::ListView, "", {219, 163, 188, 123}},
    };
    return t;
}

}  // namespace res
