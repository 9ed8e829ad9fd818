// Dialog 148: the camera page (a child page; its controls join with the page itself).
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

ui::DialogTemplate lumo2Page() {
    using K = ui::ControlKind;
    namespace s = ui::style;
    ui::DialogTemplate t = childPage(IDD_LUMO2, 146, 319);
    // The page shows 313 of its 319 units in the main dialog, so it ends above that.
    t.controls = {
        {IDC_L2_STATUS, K::Static, "[ STATUS ]", {7, 7, 132, 10}, s::Centered},
        {-1, K::GroupBox, "Camera Tests", {7, 21, 132, 64}},
        {IDC_L2_RUN_SELF_TESTS, K::PushButton, "Run Self Tests", {14, 32, 118, 14}},
        {IDC_L2_IMAGE_NOISE_TESTS, K::PushButton, "Image Noise Tests", {14, 50, 118, 14}},
        {IDC_L2_LATENCY_TESTS, K::PushButton, "Data Latency Tests", {14, 68, 118, 14}},
        {-1, K::GroupBox, "Camera Tools", {7, 91, 132, 82}},
        {IDC_L2_IMAGE_VIEWER, K::PushButton, "Lumeret Image Viewer", {14, 102, 118, 14}},
        {IDC_L2_REPROGRAM_FIRMWARE, K::PushButton, "Reprogram Camera Firmware", {14, 120, 118, 14}},
        {IDC_L2_IMAGER_REGISTERS, K::PushButton, "Get Imager Registers", {14, 138, 118, 14}},
        {IDC_L2_LENS_FOCUSING, K::PushButton, "Lens Focusing Tool", {14, 156, 118, 14}},
        {IDC_L2_PROGRESS, K::Progress, "", {7, 180, 132, 8}},
    };
    return t;
}

}  // namespace res
