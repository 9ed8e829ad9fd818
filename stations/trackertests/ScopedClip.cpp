/*
 * Keeps the old clip in device coordinates, so a window origin changed meanwhile does not shift
 * the restored one.
 */
#include "stations/trackertests/ScopedClip.h"

ScopedClip::ScopedClip(ui::Dc& dc, const ui::Rect& logical) : m_dc(dc) {
    const ui::Point org = dc.windowOrg();
    const ui::Rect old = dc.clipBox();
    // Subtracting the window origin turns logical into device coordinates: with origin x 10,
    // logical 30 becomes 20.
    m_saved = old.offset(-org.x, -org.y);
    dc.setClip(logical.intersected(old).offset(-org.x, -org.y));
}

ScopedClip::~ScopedClip() {
    m_dc.setClip(m_saved);
}
