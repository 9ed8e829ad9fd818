#pragma once
// Narrows a context's drawing to a rectangle (logical coordinates) for as long as it lives, so
// a dialog's painted area never draws over its neighbours.
#include "ui/Types.h"
#include "ui/draw/Dc.h"

class ScopedClip {
  public:
    ScopedClip(ui::Dc& dc, const ui::Rect& logical);
    ~ScopedClip();
    ScopedClip(const ScopedClip&) = delete;
    ScopedClip& operator=(const ScopedClip&) = delete;

  private:
    ui::Dc& m_dc;
    ui::Rect m_saved;  // device coordinates
};
