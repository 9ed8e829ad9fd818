// Dialog 256: free text for a factory data run.
#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "ui/Types.h"

namespace res {

ui::DialogTemplate comments() {
    using ui::ControlKind;
    namespace st = ui::style;
    ui::DialogTemplate t;
    t.id = IDD_COMMENTS;
    t.caption = "Test Comments";
    t.cx = 250;
    t.cy = 160;
    // WantReturn lets Enter start a new line in the multi-line edit; without it, the key would go
    // to the default button, OK, and end the typing early.
    t.controls = {
        {IDC_COMMENT_TEXT, ControlKind::Edit, "", {7, 7, 236, 126}, st::MultiLine | st::WantReturn, 0},
        {ui::IDOK, ControlKind::PushButton, "OK", {7, 139, 236, 14}, st::DefaultButton, 0},
    };
    return t;
}

}  // namespace res
