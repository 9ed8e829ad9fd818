// Dialog 149: the utilities page (a child page; its controls join with the page itself). The
// page's picture frames both groups; bitmap 276 has no drawing yet, so it is an empty frame.
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

ui::DialogTemplate blankPage() {
    using K = ui::ControlKind;
    ui::DialogTemplate t = childPage(IDD_BLANK, 148, 319);
    t.controls = {
        {-1, K::Picture, "", {7, 7, 134, 146}},
        {-1, K::GroupBox, "GENERAL UTILITIES", {14, 14, 120, 94}},
        {IDC_UT_DETECT_SERIAL_PORTS, K::PushButton, "Detect Serial Ports", {21, 27, 106, 14}},
        {IDC_UT_COMMAND_INTERFACE, K::PushButton, "Command Interface", {21, 43, 106, 14}},
        {IDC_UT_WIRELESS_SIGNAL_LOSS, K::PushButton, "Wireless Signal Loss", {21, 59, 106, 14}},
        {IDC_UT_DESK_LINE_TESTS, K::PushButton, "Desk Line System Tests", {21, 75, 106, 14}},
        {IDC_UT_PROCESSOR_PASS_THROUGH, K::PushButton, "Processor Pass Through", {21, 91, 106, 14}},
        {-1, K::GroupBox, "HELP / INFORMATION", {14, 114, 120, 32}},
        {IDC_UT_APPLICATION_HELP, K::PushButton, "Application Help", {21, 127, 106, 14}},
    };
    return t;
}

}  // namespace res
