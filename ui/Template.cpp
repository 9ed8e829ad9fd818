#include "ui/Template.h"

#include <map>
#include <mutex>

namespace ui {

namespace {
std::mutex g_templatesLock;
std::map<int, DialogTemplate>& templates() {
    static std::map<int, DialogTemplate> table;
    return table;
}
}  // namespace

DialogBaseUnits baseUnitsFor(const DialogTemplate& t) {
    // Fixed metrics of the metric-compatible faces at 96 dpi, scaled by point size, so layouts
    // do not depend on which fonts a machine has.
    int size = t.fontSize > 0 ? t.fontSize : 8;
    return {(6 * size + 4) / 8, (13 * size + 4) / 8};
}

int dluToPixelsX(const DialogBaseUnits& u, int dlu) {
    return (dlu * u.cx + 2) / 4;
}
int dluToPixelsY(const DialogBaseUnits& u, int dlu) {
    return (dlu * u.cy + 4) / 8;
}

void registerTemplate(const DialogTemplate& t) {
    std::lock_guard lock(g_templatesLock);
    templates()[t.id] = t;
}

const DialogTemplate* findTemplate(int id) {
    std::lock_guard lock(g_templatesLock);
    auto it = templates().find(id);
    return it == templates().end() ? nullptr : &it->second;
}

}  // namespace ui
