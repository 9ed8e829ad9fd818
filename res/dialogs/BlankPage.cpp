// Dialog 149: the utilities page (a child page; its controls join with the page itself).
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

ui::DialogTemplate blankPage() {
    ui::DialogTemplate t;
    t.id = IDD_BLANK;
    t.cx = 148;
    t.cy = 319;
    t.fontName = "Arial";
    t.fontSize = 8;
    t.child = true;
    return t;
}

}  // namespace res
