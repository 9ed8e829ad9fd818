#pragma once
// A page of a page area: a child dialog whose window exists from its first activation after it
// was added until it is removed (its init runs again on each add). The object itself can be
// built on any thread without a window.
#include "ui/Dialog.h"

namespace ui {

class PropertySheet;

class PropertyPage : public Dialog {
  public:
    explicit PropertyPage(int templateId) : Dialog(templateId) {}

    // Called when the page becomes / stops being the active page.
    virtual bool OnSetActive() { return true; }
    virtual bool OnKillActive() { return true; }

    // Pixels between the page area's corner and the page.
    static constexpr int kInset = 7;

  protected:
    Point initialPosition() const override { return {kInset, kInset}; }
};

}  // namespace ui
