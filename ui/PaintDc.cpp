/*
 * Gives drawing access to a window's surface and takes pictures of whole windows. A grab first
 * updates the window and its direct children, then prefers the backend's picture and otherwise
 * puts one together from the surfaces.
 */
#include "ui/PaintDc.h"

#include "ui/Context.h"

namespace ui {

PaintDc::PaintDc(Window& w) : Dc(w.surface()) {}

PaintDc::~PaintDc() = default;

namespace {
// Copies the window before its children, so they end up on top. Offsets add up on the way down: a
// child at left 10 in a window placed at 20 lands at 30. A hidden child is skipped with everything
// inside it.
void compose(Window& w, Dc& into, Point at) {
    Dc source(w.surface());
    into.bitBlt(at.x, at.y, w.surface().width(), w.surface().height(), source, 0, 0);
    for (Window* child : w.childWindows()) {
        if (!child->isCreated() || !child->isWindowVisible()) continue;
        Rect r = child->windowRect();
        compose(*child, into, {at.x + r.left, at.y + r.top});
    }
}
}  // namespace

Bitmap grabWindow(Window& w) {
    return onUi([&] {
        w.updateWindow();
        for (Window* child : w.childWindows()) child->updateWindow();
        if (Context* c = currentContext()) {
            Bitmap shown;
            if (c->backend().grabWindow(w, shown) && shown.valid()) return shown;
        }
        Bitmap shot(w.surface().width(), w.surface().height());
        Dc dc(shot);
        compose(w, dc, {0, 0});
        return shot;
    });
}

}  // namespace ui
