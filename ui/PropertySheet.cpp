/*
 * Keeps a list of pages and shows one of them at a time. The list and the active index are used
 * through onUi, which lets other threads call in. A page's window is made when setActivePage first
 * reaches it, and later switches only hide and show it. Before the sheet has a window, activation
 * just records the index, and create() acts on it once the window exists.
 */
#include "ui/PropertySheet.h"

#include <algorithm>

#include "ui/Context.h"

namespace ui {

PropertySheet::PropertySheet() {
    id_ = 0;
}

PropertySheet::~PropertySheet() {
    if (Context* c = currentContext(); c && !c->onUiThread()) {
        c->invoke([this] { destroy(); });
    } else {
        destroy();
    }
}

void PropertySheet::addPage(PropertyPage& page) {
    // Only the pointer is kept, so the page object must outlive its stay in the list.
    onUi([&] { pages_.push_back(&page); });
}

void PropertySheet::removePage(int index) {
    onUi([&] {
        if (index < 0 || index >= static_cast<int>(pages_.size())) return;
        PropertyPage* gone = pages_[index];
        // Noted before the erase, which shifts the later pages down by one.
        const bool wasActive = index == active_;
        if (gone->isCreated()) gone->destroy();
        pages_.erase(pages_.begin() + index);
        if (wasActive) {
            // No page is active until another is chosen, and it stays so when the list is empty or
            // the sheet has no window. If the last of three pages goes, min(2, 1) activates page
            // 1.
            active_ = -1;
            if (!pages_.empty() && isCreated())
                setActivePage(std::min(index, static_cast<int>(pages_.size()) - 1));
        } else if (active_ > index) {
            // Keeps the same page active after the shift: with page 2 active, removing page 0
            // makes it page 1.
            --active_;
        }
    });
}

bool PropertySheet::setActivePage(int index) {
    return onUi([&] {
        if (index < 0 || index >= static_cast<int>(pages_.size())) return false;
        if (!isCreated()) {
            active_ = index;
            return true;
        }
        // Activating the current page again skips this step, so it is not hidden, but OnSetActive
        // still runs for it.
        if (active_ >= 0 && active_ < static_cast<int>(pages_.size()) && active_ != index) {
            PropertyPage* old = pages_[active_];
            if (old->isCreated()) {
                old->OnKillActive();
                old->showWindow(false);
            }
        }
        active_ = index;
        PropertyPage* p = pages_[index];
        // The first activation creates the window, so OnInitDialog has run by the time OnSetActive
        // is called.
        if (!p->isCreated() && !p->create(this)) return false;
        p->showWindow(true);
        p->OnSetActive();
        return true;
    });
}

int PropertySheet::activeIndex() const {
    return onUi([&] { return active_; });
}

int PropertySheet::pageCount() const {
    return onUi([&] { return static_cast<int>(pages_.size()); });
}

PropertyPage* PropertySheet::page(int index) const {
    return onUi([&]() -> PropertyPage* {
        return index >= 0 && index < static_cast<int>(pages_.size()) ? pages_[index] : nullptr;
    });
}

PropertyPage* PropertySheet::activePage() const {
    return page(activeIndex());
}

bool PropertySheet::create(Window* parent, Point at) {
    return onUi([&] {
        if (isCreated()) return true;
        int width = 0, height = 0;
        // Width and height are maximized separately and may come from different pages. The inset
        // is added on both sides, so a widest page of 200 pixels gives a sheet 214 wide.
        for (PropertyPage* p : pages_) {
            if (const DialogTemplate* t = findTemplate(p->templateId())) {
                DialogBaseUnits u = baseUnitsFor(*t);
                width = std::max(width, dluToPixelsX(u, t->cx));
                height = std::max(height, dluToPixelsY(u, t->cy));
            }
        }
        const int inset = PropertyPage::kInset;
        createWindow(parent, {at.x, at.y, at.x + width + 2 * inset, at.y + height + 2 * inset});
        ControlTemplate tab{kTabControlId, ControlKind::TabStrip, "", {}, 0, 0};
        addControl(tab, {0, 0, width + 2 * inset, height + 2 * inset});
        announceCreated();
        // The recorded index is taken out and active_ cleared, so that setActivePage finds no
        // earlier page to deactivate. It must follow createWindow, or the call would only record
        // the index again.
        int start = active_ >= 0 ? active_ : 0;
        active_ = -1;
        if (!pages_.empty()) setActivePage(start);
        return true;
    });
}

void PropertySheet::destroy() {
    onUi([&] { destroyWindow(); });
}

}  // namespace ui
