#pragma once
// A page area: pages added, removed and activated by the program, with a tab strip that the
// application may hide. Page windows are created on activation and destroyed (with their
// timers and workers) on removal.
#include <vector>

#include "ui/PropertyPage.h"
#include "ui/Window.h"

namespace ui {

class PropertySheet : public Window {
  public:
    // The id of the tab strip control inside the sheet.
    static constexpr int kTabControlId = 12320;

    PropertySheet();
    ~PropertySheet() override;

    void addPage(PropertyPage& page);
    // Removes the page at the index; when it was active, the page now at that index (or the
    // last one) becomes active.
    void removePage(int index);
    bool setActivePage(int index);
    int activeIndex() const;
    int pageCount() const;
    PropertyPage* page(int index) const;
    PropertyPage* activePage() const;

    // Creates the sheet as a child of parent at (x, y), sized to its largest page, and
    // activates page 0 when there is one.
    bool create(Window* parent, Point at = {0, 0});
    void destroy();
    Control& tabControl() { return control(kTabControlId); }

  private:
    std::vector<PropertyPage*> pages_;
    int active_ = -1;
};

}  // namespace ui
