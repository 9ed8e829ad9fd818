// Dialog 219: the station chooser "Device Selection".
#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "ui/Types.h"

namespace res {

ui::DialogTemplate deviceSelection() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.id = IDD_DEVICE_SELECTION;
    t.caption = "Device Selection";
    t.cx = 200;
    t.cy = 72;
    // The combo box's height of 100 runs past the dialog's 72 because, as in Windows dialog
    // templates, it counts the dropped-down list and not just the closed field.
    t.controls = {
        {-1, K::GroupBox, "", {7, 7, 186, 38}},
        {-1, K::Static, "Select a device to connect to:", {14, 13, 172, 8}},
        {IDC_DEVICE_SELECTION_LIST, K::ComboBox, "", {14, 24, 172, 100}},
        {ui::IDOK, K::PushButton, "OK", {143, 51, 50, 14}, ui::style::DefaultButton},
    };
    return t;
}

}  // namespace res
