// Dialog 168: the latency tests. A row label on the left, then the IMU's and the camera's value
// of that row in their groups.
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

ui::DialogTemplate latency() {
    using K = ui::ControlKind;
    namespace s = ui::style;
    ui::DialogTemplate t;
    t.id = IDD_LATENCY;
    t.caption = "Latency Tests";
    t.cx = 185;
    t.cy = 140;
    t.controls = {
        {-1, K::GroupBox, "IMU", {52, 7, 60, 76}},
        {-1, K::GroupBox, "Camera", {118, 7, 60, 76}},
    };
    const char* rows[5] = {"Max:", "Min:", "Average:", "Latency:", "Failures:"};
    for (int i = 0; i < 5; ++i) {
        const int y = 20 + 12 * i;
        t.controls.push_back({-1, K::Static, rows[i], {7, y, 40, 8}});
        t.controls.push_back({IDC_LT_IMU_FIRST + i, K::Static, "NO DATA", {58, y, 48, 8}});
        t.controls.push_back({IDC_LT_CAMERA_FIRST + i, K::Static, "NO DATA", {124, y, 48, 8}});
    }
    t.controls.push_back({IDC_LT_UNITS, K::Static, "(time in microseconds)", {52, 88, 126, 8}, s::Centered});
    t.controls.push_back({IDC_LT_STATUS, K::Static, "[ COMM OK ]", {7, 102, 171, 8}, s::Centered});
    t.controls.push_back({IDC_LT_DONE, K::PushButton, "Done", {67, 119, 50, 14}, s::DefaultButton});
    return t;
}

}  // namespace res
