#include "stations/trackertests/ScopedClip.h"

#include <algorithm>

ScopedClip::ScopedClip(ui::Dc& dc, const ui::Rect& logical) : m_dc(dc) {
    const ui::Point org = dc.windowOrg();
    const ui::Rect old = dc.clipBox();
    m_saved = old.offset(-org.x, -org.y);
    const ui::Rect both{std::max(logical.left, old.left), std::max(logical.top, old.top),
                        std::min(logical.right, old.right), std::min(logical.bottom, old.bottom)};
    dc.setClip(both.offset(-org.x, -org.y));
}

ScopedClip::~ScopedClip() {
    m_dc.setClip(m_saved);
}
