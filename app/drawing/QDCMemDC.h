#pragma once
// Flicker-free painting: drawing goes into an off-screen bitmap that covers the target's area
// in the target's coordinates, and is copied to the target in one block when the object goes.
// On a printing target it draws straight into the target and copies nothing.
#include <optional>

#include "ui/draw/Dc.h"

class QDCMemDC : public ui::Dc {
  public:
    // Covers the rectangle (logical units of the target), else the target's clip box; the
    // covered area starts filled with the target's background colour.
    explicit QDCMemDC(ui::Dc& target, std::optional<ui::Rect> rect = std::nullopt);
    ~QDCMemDC() override;

    const ui::Rect& rect() const { return m_rect; }
    bool isMemory() const { return m_memory; }

  private:
    ui::Bitmap m_bitmap;
    ui::Dc& m_target;
    ui::Rect m_rect;
    bool m_memory;
};
