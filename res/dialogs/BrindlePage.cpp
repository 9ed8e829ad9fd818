// Dialog 185: the Brindle tracker page (a child page; its controls join with the page itself).
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

ui::DialogTemplate brindlePage() {
    ui::DialogTemplate t;
    t.id = IDD_BRINDLE;
    t.cx = 148;
    t.cy = 319;
    t.fontName = "Arial";
    t.fontSize = 8;
    t.child = true;
    return t;
}

}  // namespace res
