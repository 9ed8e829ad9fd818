#pragma once
// The one interface between the window layer and what shows it: the headless backend for tests
// and the live backend for the program. The layer owns windows, controls, timers, the task queue
// and the modal loops; a backend only waits for its own events, mirrors what the layer tells it,
// and answers message boxes and file dialogs. Every call below is made on the UI thread, except
// wake(), which any thread may call.
//
// A backend feeds the user's actions back through ui/UserInput.h (click, select, type, keys,
// close box), on the UI thread.
//
// The serving order, the same for every backend: each round of a loop serves the tasks queued
// from other threads, then the backend's input events, then paints (those the input caused
// included), and only then one due timer;
// a timer that is due again when its handler returns waits until the next round has served what
// arrived meanwhile, and a handler that overran its period fires once, not once a missed period.
#include <chrono>
#include <string>

namespace ui {

class Window;
class Control;
class Bitmap;
struct MessageBoxRequest;
struct FileDialogRequest;

// Focus: the keyboard focus of a top-level window and its pages moved (Window::focusedControl).
enum class WindowChange { Text, Enabled, Visible, Geometry, Painted, Activated, Focus };
enum class ControlChange {
    Text,
    Enabled,
    Visible,
    Check,
    Items,
    Selection,
    Range,
    Position,
    Format,
    Geometry,
    Font,
    Bitmap
};

class Backend {
  public:
    virtual ~Backend() = default;

    // Waits for native events and handles them, at most maxWait, returning early when wake() was
    // called since the last wait. With maxWait zero (a timer is due) it handles what has come
    // and returns without waiting.
    virtual void waitForEvents(std::chrono::milliseconds maxWait) = 0;
    // Makes the current or next waitForEvents return at once. Any thread.
    virtual void wake() = 0;
    // Puts on screen what the handlers served so far have changed (the repaints they asked for),
    // without taking any input: the layer calls it before a due timer may fire, so what a click
    // or a key changed shows before the tick begins, and at a window's updateWindow.
    virtual void showPaints() {}

    // A dialog or page window now exists (its controls too) / is about to go.
    virtual void windowCreated(Window&) {}
    virtual void windowDestroyed(Window&) {}
    virtual void windowChanged(Window&, WindowChange) {}
    virtual void controlChanged(Control&, ControlChange) {}

    // Shows the box or dialog and returns; when the user answers, the backend calls
    // request.finish(...) on the UI thread. The layer runs a nested loop until then.
    virtual void showMessageBox(MessageBoxRequest& request) = 0;
    virtual void showFileDialog(FileDialogRequest& request) = 0;

    // A picture of a top-level window as the user sees it, controls included, into shot; false
    // when the backend has none (the layer then draws what it can itself).
    virtual bool grabWindow(Window&, Bitmap& shot) {
        (void)shot;
        return false;
    }

    // Opens a document in the user's viewer; the result is not reported.
    virtual void shellOpen(const std::string& path) = 0;

    // Ends the program with a status; never returns.
    [[noreturn]] virtual void exitProcess(int status);
};

}  // namespace ui
