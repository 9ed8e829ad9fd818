// Dialog 148: the camera page (a child page; its controls join with the page itself).
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

ui::DialogTemplate lumo2Page() {
    ui::DialogTemplate t;
    t.id = IDD_LUMO2;
    t.cx = 146;
    t.cy = 319;
    t.fontName = "Arial";
    t.fontSize = 8;
    t.child = true;
    return t;
}

}  // namespace res
