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
    // The same, off screen in the caller's bitmap, which is made afresh only when it is not the
    // area's size: a window that paints at every tick keeps one, so that no paint makes one. A
    // part that the paint fills in full before it draws anything else there (logical units) is
    // left out of the background's fill, which it would only overwrite.
    QDCMemDC(ui::Dc& target, ui::Bitmap& offScreen, std::optional<ui::Rect> rect = std::nullopt,
             ui::Rect filledByPaint = {});
    ~QDCMemDC() override;

    const ui::Rect& rect() const { return m_rect; }
    bool isMemory() const { return m_memory; }

  private:
    ui::Bitmap m_ownBitmap;  // without the caller's
    ui::Bitmap& m_bitmap;
    ui::Dc& m_target;
    ui::Rect m_rect;
    bool m_memory;
};
