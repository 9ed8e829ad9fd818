/*
 * Gives child pages a common start: a template marked as child, its font size fixed at 8.
 */
#include "res/Templates.h"

namespace res {

ui::DialogTemplate childPage(int id, int cx, int cy, const std::string& fontName) {
    ui::DialogTemplate t;
    t.id = id;
    t.cx = cx;
    t.cy = cy;
    t.fontName = fontName;
    t.fontSize = 8;
    t.child = true;
    return t;
}

}  // namespace res
