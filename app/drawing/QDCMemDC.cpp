/*
 * Draws into an off-screen bitmap, or into the target's own when it prints, a choice made once in
 * the constructor. The constructor attaches the bitmap, sets the origin so that callers keep the
 * target's coordinates, and fills the background; the destructor copies the area back. The target
 * and a caller's bitmap are held by reference and must outlive the object.
 */
#include "app/drawing/QDCMemDC.h"

#include <algorithm>

namespace {

// Fills the area but for the hole: the bands above and below it, and beside it.
void fillAround(ui::Dc& dc, const ui::Rect& area, const ui::Rect& hole, ui::Color c) {
    const ui::Rect h = area.intersected(hole);
    if (h.empty()) {
        dc.fillSolidRect(area, c);
        return;
    }
    // For an area of 0-100 both ways and a hole at x 20-60, y 30-70, the full-width bands cover y
    // 0-30 and 70-100, the side ones x 0-20 and 60-100.
    dc.fillSolidRect({area.left, area.top, area.right, h.top}, c);
    dc.fillSolidRect({area.left, h.bottom, area.right, area.bottom}, c);
    dc.fillSolidRect({area.left, h.top, h.left, h.bottom}, c);
    dc.fillSolidRect({h.right, h.top, area.right, h.bottom}, c);
}

}  // namespace

// m_ownBitmap is not yet constructed here, which is allowed because the other constructor only
// binds a reference to it.
QDCMemDC::QDCMemDC(ui::Dc& target, std::optional<ui::Rect> rect) : QDCMemDC(target, m_ownBitmap, rect) {}

QDCMemDC::QDCMemDC(ui::Dc& target, ui::Bitmap& offScreen, std::optional<ui::Rect> rect,
                   ui::Rect filledByPaint)
    : m_bitmap(offScreen),
      m_target(target),
      m_rect(rect ? *rect : target.clipBox()),
      m_memory(!target.isPrinting()) {
    if (m_memory) {
        const int width = std::max(m_rect.width(), 1), height = std::max(m_rect.height(), 1);
        if (m_bitmap.width() != width || m_bitmap.height() != height)
            m_bitmap = ui::Bitmap::unfilled(width, height);
        attach(m_bitmap);
        setWindowOrg(m_rect.left, m_rect.top);
    } else {
        attach(target.bitmap());
        ui::Point org = target.windowOrg();
        setWindowOrg(org.x, org.y);
        setPrinting(true);
    }
    setBkColor(target.bkColor());
    fillAround(*this, m_rect, filledByPaint, target.bkColor());
}

QDCMemDC::~QDCMemDC() {
    if (m_memory)
        m_target.bitBlt(m_rect.left, m_rect.top, m_rect.width(), m_rect.height(), *this, m_rect.left,
                        m_rect.top);
}
