// Dialog 236: the logging options form. It has no control 1248 although the form's class
// exchanges data with one.
#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "ui/Types.h"

namespace res {

// Builds the form that chooses which log files are recorded. Two check boxes switch the text and
// binary logs, and the three name fields are read-only, so the technician can see and copy a name
// but not type one.
ui::DialogTemplate sxDataLogging() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = IDD_SX_DATA_LOGGING;
    t.caption = "Data Logging Options";
    t.cx = 250;
    t.cy = 100;
    // The third name field has no check box of its own; it sits directly under the binary name.
    t.controls = {
        {IDC_LOG_RECORD_TEXT, ControlKind::CheckBox, "Record ASCII Text File", {7, 7, 110, 10}, 0, 0},
        {IDC_LOG_TEXT_NAME, ControlKind::Edit, "", {7, 19, 236, 12}, st::ReadOnly, 0},
        {IDC_LOG_RECORD_BINARY, ControlKind::CheckBox, "Record Binary File", {7, 36, 110, 10}, 0, 0},
        {IDC_LOG_BINARY_NAME, ControlKind::Edit, "", {7, 48, 236, 12}, st::ReadOnly, 0},
        {IDC_LOG_THIRD_NAME, ControlKind::Edit, "", {7, 62, 236, 12}, st::ReadOnly, 0},
        {ui::IDOK, ControlKind::PushButton, "OK", {139, 79, 50, 14}, st::DefaultButton, 0},
        {ui::IDCANCEL, ControlKind::PushButton, "Cancel", {193, 79, 50, 14}, 0, 0},
    };
    return t;
}

}  // namespace res
