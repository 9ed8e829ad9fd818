/*
 * Keeps a window's state and routes what happens to it: changes go out to the backend, while user
 * actions, messages and timers come in through the dispatch methods to handlers looked up by id.
 * The public setters and getters run inside onUi, so a worker's call is carried out on the UI
 * thread. A window's life runs createWindow, addControl, announceCreated, then destroyWindow, and
 * the backend is told of changes only between the last two. Painting goes through one pending flag
 * that invalidate sets and paint clears. Focus is stored once, in the top-level window, and
 * reached through topLevel().
 */
#include "ui/Window.h"

#include <algorithm>
#include <stdexcept>

#include "ui/Context.h"

namespace ui {

struct Window::WorkerEntry {
    std::thread thread;
};

Window::Window() = default;

// By now the derived part is gone, so this only cuts what still refers to the object: its workers,
// the timers keyed by its address and the parent's raw pointer to it.
Window::~Window() {
    goingAway_ = true;
    joinWorkers();
    if (Context* c = currentContext(); c && c->onUiThread()) c->timers().killAll(this);
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

// Before creation and after destruction the change stays in the fields only.
void Window::notifyChanged(WindowChange what) {
    Context* c = currentContext();
    if (c && isCreated()) c->backend().windowChanged(*this, what);
}

void Window::setWindowText(const std::string& text) {
    onUi([&] {
        text_ = text;
        notifyChanged(WindowChange::Text);
    });
}

std::string Window::windowText() const {
    return onUi([&] { return text_; });
}

void Window::enableWindow(bool on) {
    onUi([&] {
        if (enabled_ == on) return;
        enabled_ = on;
        notifyChanged(WindowChange::Enabled);
        // After enabled_ is set, because the check asks whether the focused control is still
        // usable.
        if (!on) dropUnusableFocus();
    });
}

bool Window::isWindowEnabled() const {
    return onUi([&] { return enabled_; });
}

void Window::showWindow(bool on) {
    onUi([&] {
        if (visible_ == on) return;
        visible_ = on;
        notifyChanged(WindowChange::Visible);
        if (!on) dropUnusableFocus();
    });
}

bool Window::isWindowVisible() const {
    return onUi([&] { return visible_; });
}

// A page whose own flags are both on is still unusable while its dialog is disabled or hidden.
bool Window::isUsable() const {
    return onUi([&] {
        for (const Window* w = this; w; w = w->parent_) {
            if (!w->enabled_ || !w->visible_ || !w->isCreated()) return false;
        }
        return true;
    });
}

Rect Window::windowRect() const {
    return onUi([&] { return rect_; });
}

void Window::moveWindow(Rect r) {
    onUi([&] {
        // A pure move keeps the surface: from 0,0,100,50 to 10,10,110,60 the size stays 100 by 50,
        // so only the geometry is reported.
        const bool resized = r.width() != rect_.width() || r.height() != rect_.height();
        rect_ = r;
        notifyChanged(WindowChange::Geometry);
        if (resized) sizeChanged();
    });
}

void Window::dispatchSize(int cx, int cy) {
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
    if (cx == rect_.width() && cy == rect_.height()) return;
    // The backend already shows the new size, so it is not told again.
    rect_.right = rect_.left + cx;
    rect_.bottom = rect_.top + cy;
    sizeChanged();
}

// The surface is at least 1 by 1 pixel, even for an empty rectangle, while the size handler gets
// the real width and height.
void Window::sizeChanged() {
    surface_ = Bitmap(std::max(rect_.width(), 1), std::max(rect_.height(), 1), backgroundColor());
    // Cleared so that the invalidate below queues a paint for the new surface; a paint queued
    // earlier finds the flag as it is when its turn comes.
    paintPending_ = false;
    if (size_ && isCreated()) size_(rect_.width(), rect_.height());
    // The new surface holds nothing yet, whatever the handler did.
    invalidate();
}

Rect Window::clientRect() const {
    return onUi([&] { return Rect{0, 0, rect_.width(), rect_.height()}; });
}

Control& Window::control(int id) {
    if (Control* c = findControl(id)) return *c;
    throw std::out_of_range("window " + std::to_string(id_) + " has no control " + std::to_string(id));
}

const Control& Window::control(int id) const {
    return const_cast<Window*>(this)->control(id);
}

Control* Window::findControl(int id) {
    // Controls are added only at creation and removed only at destruction, both on the UI
    // thread while no worker of the window runs, so a lookup needs no marshalling.
    for (auto& c : controls_) {
        // With duplicate ids the control added first wins.
        if (c->id() == id) return c.get();
    }
    return nullptr;
}

std::vector<Control*> Window::controls() {
    std::vector<Control*> all;
    for (auto& c : controls_) all.push_back(c.get());
    return all;
}

int Window::defaultButton() const {
    return onUi([&] { return defaultButton_; });
}

void Window::setDefaultButton(int id) {
    onUi([&] { defaultButton_ = id; });
}

Window& Window::topLevel() {
    Window* w = this;
    while (w->parent_) w = w->parent_;
    return *w;
}

Control* Window::focusedControl() const {
    return onUi([&] { return const_cast<Window*>(this)->topLevel().focus_; });
}

void Window::moveFocus(Control* c) {
    onUi([&] {
        Window& top = topLevel();
        if (top.focus_ == c) return;
        top.focus_ = c;
        top.notifyChanged(WindowChange::Focus);
    });
}

void Window::dropUnusableFocus() {
    Control* c = focusedControl();
    if (c && !c->isUsable()) moveFocus(nullptr);
}

void Window::focusDefaultButton() {
    Control* c = findControl(defaultButton_);
    Window& top = topLevel();
    top.focus_ = c && c->takesFocus() && c->isUsable() ? c : nullptr;
    // Told even when the window itself keeps the keys: the backend puts them there.
    top.notifyChanged(WindowChange::Focus);
}

LResult Window::sendMessage(unsigned msg, WParam wParam, LParam lParam) {
    return onUi([&]() -> LResult {
        // Handled before the table lookup, so a handler registered for WM_CLOSE is not reached;
        // OnClose is the place to change closing. Other messages without a handler return 0.
        if (msg == WM_CLOSE) {
            OnClose();
            return 0;
        }
        auto it = messages_.find(msg);
        return it == messages_.end() ? 0 : it->second(wParam, lParam);
    });
}

void Window::postMessage(unsigned msg, WParam wParam, LParam lParam) {
    Context* c = currentContext();
    if (!c) throw std::logic_error("postMessage needs a running UI");
    std::weak_ptr<int> alive = alive_;
    c->post([this, alive, msg, wParam, lParam] {
        // The weak reference tells whether the object still exists, not whether its window is
        // open: a message posted before destroyWindow still reaches the handler if the object
        // lives on.
        if (alive.lock()) sendMessage(msg, wParam, lParam);
    });
}

void Window::setTimer(int id, unsigned periodMs) {
    onUi([&] {
        if (Context* c = currentContext()) c->timers().set(this, id, periodMs);
    });
}

void Window::killTimer(int id) {
    onUi([&] {
        if (Context* c = currentContext()) c->timers().kill(this, id);
    });
}

bool Window::hasTimer(int id) const {
    return onUi([&] {
        Context* c = currentContext();
        return c && c->timers().exists(const_cast<Window*>(this), id);
    });
}

void Window::invalidate() {
    onUi([&] {
        Context* c = currentContext();
        // Several calls before the next round share one queued paint.
        if (!c || !isCreated() || paintPending_) return;
        paintPending_ = true;
        std::weak_ptr<int> alive = alive_;
        c->post([this, alive] {
            // updateWindow may have painted in the meantime; the cleared flag then makes this task
            // do nothing.
            if (alive.lock() && paintPending_) paint();
        });
    });
}

void Window::updateWindow() {
    onUi([&] {
        if (paintPending_) paint();
        // On the screen now, with the controls' new states: the caller may go on to wait on a
        // device before the next round would show it.
        if (Context* c = currentContext(); c && isCreated()) c->backend().showPaints();
    });
}

void Window::paint() {
    // Cleared before the handler runs, so an invalidate made while painting queues another paint
    // instead of being lost.
    paintPending_ = false;
    if (!isCreated()) return;
    if (paint_) {
        paint_();
    } else {
        surface_.fill(backgroundColor());
    }
    notifyChanged(WindowChange::Painted);
}

Color Window::backgroundColor() const {
    return const_cast<Window*>(this)->controlColors(nullptr).brush;
}

// The handler starts from the window's face colour and changes only what it wants; control is
// nullptr when the window asks for itself.
CtlColor Window::controlColors(const Control* c) {
    return onUi([&] {
        CtlColor colors;
        colors.control = c;
        colors.bkColor = colors.brush = background_;
        if (ctlColor_) ctlColor_(colors);
        return colors;
    });
}

void Window::startWorker(std::function<void()> body) {
    onUi([&] {
        auto entry = std::make_shared<WorkerEntry>();
        // What the worker asks for (a box, a dialog) is owned by this window.
        entry->thread = std::thread([this, body = std::move(body)] {
            // Set inside the new thread, before body can ask for anything. An exception that
            // leaves body ends the process, as with any std::thread.
            setAskingWindow(this);
            body();
        });
        workers_.push_back(entry);
    });
}

void Window::joinWorkers() {
    std::vector<std::shared_ptr<WorkerEntry>> workers;
    // The list is emptied first: UI work served during the wait may come back here, and must not
    // join the same thread twice.
    workers.swap(workers_);
    for (auto& w : workers) joinServing(w->thread);
}

void Window::dispatchCommand(int id) {
    auto it = commands_.find(id);
    if (it != commands_.end()) {
        it->second();
    } else {
        defaultCommand(id);
    }
}

void Window::dispatchNotify(int id, Notify code) {
    // A click is a command, so its handler belongs in commands_; one registered in notifies_ for
    // Clicked is not called.
    if (code == Notify::Clicked) {
        dispatchCommand(id);
        return;
    }
    auto it = notifies_.find({id, code});
    if (it != notifies_.end()) it->second();
}

// The handler may also change the step through the reference: at position 5 with delta 1, setting
// delta to 5 makes input::spin go to 10, within the range.
bool Window::dispatchDeltaPos(int id, UpDownChange& change) {
    auto it = deltaPos_.find(id);
    if (it != deltaPos_.end()) it->second(change);
    return !change.cancel;
}

void Window::dispatchTimer(int id) {
    if (timer_) timer_(id);
}

void Window::createWindow(Window* parent, Rect r) {
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    rect_ = r;
    surface_ = Bitmap(std::max(r.width(), 1), std::max(r.height(), 1), backgroundColor());
    // Reset so that an object whose window was destroyed can be created again.
    goingAway_ = false;
    enabled_ = true;
    visible_ = true;
}

void Window::announceCreated() {
    // Only now, with every control in place: other threads look controls up without the UI
    // thread once they see the window created.
    created_.store(true);
    if (Context* c = currentContext()) c->backend().windowCreated(*this);
}

Control& Window::addControl(const ControlTemplate& t, Rect pixels) {
    // Held by pointer, so references to earlier controls stay valid as the vector grows.
    controls_.push_back(std::make_unique<Control>(*this, t, pixels));
    if (t.style & style::DefaultButton) defaultButton_ = t.id;
    return *controls_.back();
}

void Window::markGoingAway() {
    goingAway_ = true;
    for (Window* child : children_) child->markGoingAway();
}

void Window::destroyWindow() {
    if (!isCreated()) return;
    // The children's workers, too, learn it before this window waits for its own.
    markGoingAway();
    // Workers end while the controls and the created flag are still in place, since they may be
    // using both.
    joinWorkers();
    // Iterates over a copy, because each child erases itself from children_ as it is destroyed.
    for (Window* child : std::vector<Window*>(children_)) child->destroyWindow();
    Context* c = currentContext();
    if (c) {
        c->timers().killAll(this);
        c->backend().windowDestroyed(*this);
    }
    created_.store(false);
    paintPending_ = false;
    // Its controls go: the focus of its top-level window, when one of them has it, goes too.
    if (Window& top = topLevel(); top.focus_ && &top.focus_->owner() == this) {
        top.focus_ = nullptr;
        // When this is the top-level window itself, the backend has already been told that it is
        // gone.
        if (&top != this) top.notifyChanged(WindowChange::Focus);
    }
    // Detached only after the focus check: with parent_ null, topLevel() would stop here and the
    // dialog would keep a pointer to a control deleted below.
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        parent_ = nullptr;
    }
    controls_.clear();
    defaultButton_ = 0;
    ownerWindow_ = nullptr;
}

}  // namespace ui
