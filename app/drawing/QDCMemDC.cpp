#include "app/drawing/QDCMemDC.h"

#include <algorithm>

QDCMemDC::QDCMemDC(ui::Dc& target, std::optional<ui::Rect> rect)
    : m_target(target), m_rect(rect ? *rect : target.clipBox()), m_memory(!target.isPrinting()) {
    if (m_memory) {
        m_bitmap = ui::Bitmap::unfilled(std::max(m_rect.width(), 1), std::max(m_rect.height(), 1));
        attach(m_bitmap);
        setWindowOrg(m_rect.left, m_rect.top);
    } else {
        attach(target.bitmap());
        ui::Point org = target.windowOrg();
        setWindowOrg(org.x, org.y);
        setPrinting(true);
    }
    setBkColor(target.bkColor());
    fillSolidRect(m_rect, target.bkColor());
}

QDCMemDC::~QDCMemDC() {
    if (m_memory)
        m_target.bitBlt(m_rect.left, m_rect.top, m_rect.width(), m_rect.height(), *this, m_rect.left,
                        m_rect.top);
}
