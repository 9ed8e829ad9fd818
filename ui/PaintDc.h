#pragma once
// Drawing contexts of a window: its paint (the window's own surface) and a grab of the whole
// window with its child windows.
#include "ui/Window.h"
#include "ui/draw/Dc.h"

namespace ui {

// Draws into the window's surface; built inside the window's paint handler.
class PaintDc : public Dc {
  public:
    explicit PaintDc(Window& w);
    ~PaintDc() override;
};

// A copy of what the window shows: the backend's picture of it where it has one (the live
// windows: every control, as on screen), else its surface with its visible child windows drawn
// over it.
Bitmap grabWindow(Window& w);

}  // namespace ui
