#include "ui/UserInput.h"

#include <algorithm>
#include <vector>

#include "ui/Context.h"
#include "ui/Window.h"

namespace ui::input {

namespace {

std::string where(const Window& w, int id) {
    return "control " + std::to_string(id) + " of window " + std::to_string(w.id());
}

std::string windowRefusal(const Window& w) {
    if (!w.isCreated()) return "window " + std::to_string(w.id()) + " is not open";
    Context* c = currentContext();
    if (c && !c->acceptsInput(w))
        return "window " + std::to_string(w.id()) + " is under a modal dialog or box";
    if (!w.isUsable()) return "window " + std::to_string(w.id()) + " is disabled or hidden";
    return {};
}

std::string reach(Window& w, int id, Control*& out) {
    if (auto why = windowRefusal(w); !why.empty()) return why;
    out = w.findControl(id);
    if (!out) return where(w, id) + " does not exist";
    if (!out->isEnabled()) return where(w, id) + " is disabled";
    if (!out->isVisible()) return where(w, id) + " is hidden";
    return {};
}

bool isList(const Control& c) {
    return c.kind() == ControlKind::ComboBox || c.kind() == ControlKind::ListBox ||
           c.kind() == ControlKind::ListView;
}

void checkRadio(Window& w, Control& chosen) {
    // Clear the other radio buttons of the chosen one's group (a group starts at a control
    // with the group style and runs to the next one).
    auto all = w.controls();
    std::size_t at = 0;
    while (at < all.size() && all[at] != &chosen) ++at;
    std::size_t first = at;
    while (first > 0 && !(all[first]->style() & style::Group)) --first;
    for (std::size_t i = first; i < all.size(); ++i) {
        if (i > first && (all[i]->style() & style::Group)) break;
        if (all[i]->kind() == ControlKind::RadioButton) all[i]->setCheck(all[i] == &chosen ? 1 : 0);
    }
}

// A control the user acts on with the pointer takes the keyboard focus, when it takes focus at all.
void focusOn(Control& c) {
    if (c.takesFocus()) c.owner().moveFocus(&c);
}

// The controls in the order Tab goes through them: the window's own, then its child windows'
// (a page area's pages), each in template order.
void appendTabOrder(Window& w, std::vector<Control*>& order) {
    for (Control* c : w.controls()) order.push_back(c);
    for (Window* child : w.childWindows()) appendTabOrder(*child, order);
}

// Enter and Escape go to the dialog that owns the window (a page passes them to its dialog
// when it has no default button of its own).
Window& keyTarget(Window& w) {
    Window* t = &w;
    while (t->parent() && t->defaultButton() == 0) t = t->parent();
    return *t;
}

}  // namespace

std::string click(Window& w, int id) {
    Control* c = nullptr;
    if (auto why = reach(w, id, c); !why.empty()) return why;
    focusOn(*c);
    if (c->kind() == ControlKind::CheckBox) c->setCheck(c->check() == 1 ? 0 : 1);
    if (c->kind() == ControlKind::RadioButton) checkRadio(w, *c);
    w.dispatchNotify(id, Notify::Clicked);
    return {};
}

std::string setCheck(Window& w, int id, int state) {
    Control* c = nullptr;
    if (auto why = reach(w, id, c); !why.empty()) return why;
    if (c->kind() != ControlKind::CheckBox && c->kind() != ControlKind::RadioButton)
        return where(w, id) + " is not a check box or radio button";
    if (c->check() == state) return {};
    return click(w, id);
}

std::string select(Window& w, int id, int index) {
    Control* c = nullptr;
    if (auto why = reach(w, id, c); !why.empty()) return why;
    if (!isList(*c)) return where(w, id) + " is not a list";
    const int n = c->kind() == ControlKind::ListView ? c->itemCount() : c->count();
    if (index < 0 || index >= n) return where(w, id) + " has no item " + std::to_string(index);
    focusOn(*c);
    c->setCurSel(index);
    w.dispatchNotify(id, Notify::SelChange);
    return {};
}

std::string selectString(Window& w, int id, const std::string& item) {
    Control* c = w.findControl(id);
    if (!c) return where(w, id) + " does not exist";
    int index = c->findStringExact(item);
    if (index < 0) return where(w, id) + " has no item \"" + item + "\"";
    return select(w, id, index);
}

std::string doubleClick(Window& w, int id) {
    Control* c = nullptr;
    if (auto why = reach(w, id, c); !why.empty()) return why;
    focusOn(*c);
    w.dispatchNotify(id, Notify::DblClick);
    return {};
}

std::string type(Window& w, int id, const std::string& text) {
    Control* c = nullptr;
    if (auto why = reach(w, id, c); !why.empty()) return why;
    if (c->kind() != ControlKind::Edit && c->kind() != ControlKind::RichEdit &&
        c->kind() != ControlKind::ComboBox)
        return where(w, id) + " does not take typing";
    if (c->style() & style::ReadOnly) return where(w, id) + " is read-only";
    focusOn(*c);
    c->setText(text);
    w.dispatchNotify(id, Notify::Change);
    return {};
}

std::string spin(Window& w, int id, int delta) {
    Control* c = nullptr;
    if (auto why = reach(w, id, c); !why.empty()) return why;
    if (c->kind() != ControlKind::UpDown) return where(w, id) + " is not an up-down control";
    UpDownChange change{c->pos(), delta, false};
    if (!w.dispatchDeltaPos(id, change)) return {};
    const int low = std::min(c->rangeLow(), c->rangeHigh()), high = std::max(c->rangeLow(), c->rangeHigh());
    int next = change.pos + change.delta;
    if (next > high) next = (c->style() & style::Wrap) ? low : high;
    if (next < low) next = (c->style() & style::Wrap) ? high : low;
    c->setPos(next);
    return {};
}

std::string focus(Window& w, int id) {
    Control* c = nullptr;
    if (auto why = reach(w, id, c); !why.empty()) return why;
    if (!c->takesFocus()) return where(w, id) + " does not take the keyboard focus";
    w.moveFocus(c);
    return {};
}

std::string tab(Window& w, bool backwards) {
    Window& top = w.topLevel();
    if (auto why = windowRefusal(top); !why.empty()) return why;
    std::vector<Control*> order;
    appendTabOrder(top, order);
    const int n = static_cast<int>(order.size());
    // From the control that has the focus (usable or not); from before the first without one.
    const auto at = std::find(order.begin(), order.end(), top.focusedControl());
    int from = at == order.end() ? (backwards ? n : -1) : static_cast<int>(at - order.begin());
    for (int step = 1; step <= n; ++step) {
        Control* next = order[((from + (backwards ? -step : step)) % n + n) % n];
        if (next->takesFocus() && next->isUsable()) {
            top.moveFocus(next);
            return {};
        }
    }
    return {};
}

std::string pressEnter(Window& w) {
    Window& t = keyTarget(w);
    if (auto why = windowRefusal(t); !why.empty()) return why;
    // A push button with the focus is the default while it has it; an edit that starts new
    // lines keeps Enter for itself.
    if (Control* f = w.focusedControl(); f && f->isUsable()) {
        if (f->kind() == ControlKind::PushButton) {
            f->owner().dispatchNotify(f->id(), Notify::Clicked);
            return {};
        }
        if (f->takesEnter()) {
            f->setText(f->text() + "\r\n");
            f->owner().dispatchNotify(f->id(), Notify::Change);
            return {};
        }
    }
    int id = t.defaultButton();
    if (id != 0) {
        Control* c = t.findControl(id);
        if (c && !c->isUsable()) return {};  // a disabled default button ignores Enter
    }
    t.dispatchCommand(id != 0 ? id : IDOK);
    return {};
}

std::string pressEscape(Window& w) {
    Window& t = keyTarget(w);
    if (auto why = windowRefusal(t); !why.empty()) return why;
    t.dispatchEscape();
    return {};
}

std::string closeBox(Window& w) {
    if (auto why = windowRefusal(w); !why.empty()) return why;
    w.sendMessage(WM_CLOSE);
    return {};
}

std::string resize(Window& w, int cx, int cy) {
    if (!w.isCreated()) return "window " + std::to_string(w.id()) + " is not open";
    if (!w.isResizable()) return "window " + std::to_string(w.id()) + " has a fixed size";
    if (cx < 0 || cy < 0) return "a size below zero";
    w.dispatchSize(cx, cy);
    return {};
}

}  // namespace ui::input
