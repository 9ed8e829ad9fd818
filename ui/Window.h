#pragma once
// A window with an id, a parent, a text, controls by id, handlers by id and timers by id.
// Dialogs and pages derive from it (ui/Dialog.h, ui/PropertyPage.h). An object of a derived
// class may be built on any thread without a window; the window exists from create to destroy.
// All public calls may be made from any thread: from a worker they run on the UI thread while
// the worker waits.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui/Backend.h"
#include "ui/Control.h"
#include "ui/Types.h"
#include "ui/draw/Bitmap.h"

namespace ui {

// Notifications a control sends to its window.
enum class Notify { Clicked, SelChange, Change, DeltaPos, DblClick };

// The before-change notification of an up-down control: setting cancel keeps the position.
struct UpDownChange {
    int pos = 0;    // position before the change
    int delta = 0;  // +1 or -1 per step
    bool cancel = false;
};

// Colours a window gives one of its controls (or itself, control nullptr) before it is drawn.
struct CtlColor {
    const Control* control = nullptr;
    Color textColor = kBlack;
    Color bkColor = kDialogFace;
    bool transparent = false;
    Color brush = kDialogFace;  // fill of the control's background
};

inline constexpr unsigned WM_CLOSE = 0x0010;

class Window {
  public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    int id() const { return id_; }
    Window* parent() const { return parent_; }
    bool isCreated() const { return created_.load(); }

    void setWindowText(const std::string& text);
    std::string windowText() const;
    void enableWindow(bool on);
    bool isWindowEnabled() const;
    void showWindow(bool on);
    bool isWindowVisible() const;
    // Enabled and visible, with every parent.
    bool isUsable() const;
    // Position in the parent's client area, in pixels.
    Rect windowRect() const;
    void moveWindow(Rect r);
    Rect clientRect() const;
    // Whether the user may resize the window (its template's frame style); fixed at creation.
    bool isResizable() const { return (frameStyle_ & frame::Resizable) != 0; }
    unsigned frameStyle() const { return frameStyle_; }

    // Controls by id; control() throws std::out_of_range for an id the window does not have.
    Control& control(int id);
    const Control& control(int id) const;
    Control* findControl(int id);
    Control& button(int id) { return control(id); }
    Control& combo(int id) { return control(id); }
    Control& listBox(int id) { return control(id); }
    Control& edit(int id) { return control(id); }
    Control& progress(int id) { return control(id); }
    Control& upDown(int id) { return control(id); }
    Control& richEdit(int id) { return control(id); }
    Control& listView(int id) { return control(id); }
    std::vector<Control*> controls();
    // The default button's id, 0 without one.
    int defaultButton() const;
    void setDefaultButton(int id);

    // The keyboard focus, one for a top-level window and its pages: the control that takes the
    // keys, or nullptr while the window itself has them. A control loses it when it, or a window
    // it lies in, is disabled, hidden or destroyed, as on the platform.
    Control* focusedControl() const;
    // The top-level window this one lies in (itself when it has no parent).
    Window& topLevel();

    // Messages: a send waits until the handler has returned (from a worker too); a post returns
    // at once and the handler runs in a later round of the UI loop.
    LResult sendMessage(unsigned msg, WParam wParam = 0, LParam lParam = 0);
    void postMessage(unsigned msg, WParam wParam = 0, LParam lParam = 0);

    // Timers by id: the same id again replaces the period. They fire inside nested loops.
    void setTimer(int id, unsigned periodMs);
    void killTimer(int id);
    bool hasTimer(int id) const;

    // Painting: invalidate asks for a paint in a later round; the paint handler draws into the
    // window's surface through a ui::PaintDc. updateWindow paints a pending paint now and puts
    // what the windows show on the screen at once.
    void invalidate();
    void updateWindow();
    Bitmap& surface() { return surface_; }
    // The window's own background: the colour handler's brush for the window itself (control
    // nullptr), the face colour without a handler. A window without a paint handler is filled
    // with it, and so is a new surface.
    Color backgroundColor() const;
    CtlColor controlColors(const Control* c);

    // The window this one was opened for (a dialog's owner), or nullptr: the live windows keep
    // it above its owner and open it centred over it.
    Window* ownerWindow() const { return ownerWindow_; }

    // A worker that ends with this window: destroy waits for it, serving the UI thread meanwhile.
    void startWorker(std::function<void()> body);
    // Set on this window and its child windows as soon as their destruction begins, before their
    // workers are waited for: a long worker checks it between its steps to end early. Any thread.
    bool goingAway() const { return goingAway_.load(); }

    // Child windows that are not controls (a page area and its pages).
    const std::vector<Window*>& childWindows() const { return children_; }

    // Entry points of the user's actions (ui/UserInput.h) and of the layer itself.
    void dispatchCommand(int id);
    void dispatchNotify(int id, Notify code);
    bool dispatchDeltaPos(int id, UpDownChange& change);
    void dispatchTimer(int id);
    // The backend reports a new client size (the user resized or maximised the window): the
    // surface takes the size, the size handler runs and the window is painted again.
    void dispatchSize(int cx, int cy);
    // The Escape key; OnEscape decides what it does.
    void dispatchEscape() { OnEscape(); }
    // Moves the keyboard focus of this window's top-level window to c (one of its controls or its
    // pages', nullptr for none) and tells the backend when it moved.
    void moveFocus(Control* c);
    // Drops the focus when the control that has it can no longer take the keys.
    void dropUnusableFocus();
    void paint();

  protected:
    template <class T>
    void onCommand(int id, void (T::*fn)()) {
        commands_[id] = [this, fn] { (static_cast<T*>(this)->*fn)(); };
    }
    template <class T>
    void onNotify(int id, Notify code, void (T::*fn)()) {
        notifies_[{id, code}] = [this, fn] { (static_cast<T*>(this)->*fn)(); };
    }
    template <class T>
    void onSelChange(int id, void (T::*fn)()) {
        onNotify(id, Notify::SelChange, fn);
    }
    template <class T>
    void onDeltaPos(int id, void (T::*fn)(UpDownChange&)) {
        deltaPos_[id] = [this, fn](UpDownChange& c) { (static_cast<T*>(this)->*fn)(c); };
    }
    template <class T>
    void onMessage(unsigned msg, LResult (T::*fn)(WParam, LParam)) {
        messages_[msg] = [this, fn](WParam w, LParam l) { return (static_cast<T*>(this)->*fn)(w, l); };
    }
    template <class T>
    void onTimer(void (T::*fn)(int)) {
        timer_ = [this, fn](int id) { (static_cast<T*>(this)->*fn)(id); };
    }
    template <class T>
    void onPaint(void (T::*fn)()) {
        paint_ = [this, fn] { (static_cast<T*>(this)->*fn)(); };
    }
    // The client size changed (a resize by the user or moveWindow); width and height in pixels.
    template <class T>
    void onSize(void (T::*fn)(int cx, int cy)) {
        size_ = [this, fn](int cx, int cy) { (static_cast<T*>(this)->*fn)(cx, cy); };
    }
    template <class T>
    void onCtlColor(void (T::*fn)(CtlColor&)) {
        ctlColor_ = [this, fn](CtlColor& c) { (static_cast<T*>(this)->*fn)(c); };
    }

    // Commands without a handler of their own (the dialog's OK and Cancel).
    virtual void defaultCommand(int id) { (void)id; }
    // The close box; by default the window's command 2.
    virtual void OnClose() { dispatchCommand(IDCANCEL); }
    // The Escape key; by default the window's command 2. A dialog whose command 2 is a button
    // of its own overrides it to keep Escape a way out.
    virtual void OnEscape() { dispatchCommand(IDCANCEL); }

    // Window creation for derived classes: sets parent, rectangle and surface.
    void createWindow(Window* parent, Rect r);
    // Frame style of the window to be created (ui::frame bits), before announceCreated.
    void setFrameStyle(unsigned bits) { frameStyle_ = bits; }
    // The owner of the window to be created, before announceCreated.
    void setOwnerWindow(Window* owner) { ownerWindow_ = owner; }
    // Marks the window created once its controls are added, and shows it to the backend.
    void announceCreated();
    // Adds a control (at creation).
    Control& addControl(const ControlTemplate& t, Rect pixels);
    void destroyWindow();
    void joinWorkers();
    void markGoingAway();
    // A dialog opens with the keys on its default button, else on the dialog itself.
    void focusDefaultButton();

    int id_ = 0;

  private:
    void notifyChanged(WindowChange what);
    // After the size of rect_ changed: a surface of the new size, the size handler, a paint.
    void sizeChanged();

    Window* parent_ = nullptr;
    // Tasks queued for this window hold a weak reference, so they skip a window that is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::atomic<bool> created_{false};
    std::atomic<bool> goingAway_{false};
    std::string text_;
    bool enabled_ = true;
    bool visible_ = true;
    Rect rect_;
    unsigned frameStyle_ = 0;
    Window* ownerWindow_ = nullptr;
    Color background_ = kDialogFace;
    Bitmap surface_;
    bool paintPending_ = false;
    int defaultButton_ = 0;
    Control* focus_ = nullptr;  // kept by the top-level window
    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<Window*> children_;
    std::map<int, std::function<void()>> commands_;
    std::map<std::pair<int, Notify>, std::function<void()>> notifies_;
    std::map<int, std::function<void(UpDownChange&)>> deltaPos_;
    std::map<unsigned, std::function<LResult(WParam, LParam)>> messages_;
    std::function<void(int)> timer_;
    std::function<void()> paint_;
    std::function<void(int, int)> size_;
    std::function<void(CtlColor&)> ctlColor_;
    struct WorkerEntry;
    std::vector<std::shared_ptr<WorkerEntry>> workers_;
};

}  // namespace ui
