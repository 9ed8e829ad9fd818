// Dialog 228: the chip page (a child page; its controls join with the page itself).
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace res {

ui::DialogTemplate strixelPage() {
    ui::DialogTemplate t;
    t.id = IDD_STRIXEL;
    t.cx = 148;
    t.cy = 319;
    t.fontName = "MS Shell Dlg";
    t.fontSize = 8;
    t.child = true;
    return t;
}

}  // namespace res
