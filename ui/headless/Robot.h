#pragma once
// The scripted user of headless tests. Every action is the backend's input, carried out on the
// UI thread in the loop's turn for input (before due timers), and returns once the UI thread has
// settled: the handler has returned, or it waits in a nested loop (a modal dialog or box it
// opened). An action the user could not do (a disabled control, a window under a box) throws
// RobotError with the reason; so does a UI that does not settle.
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "ui/Context.h"
#include "ui/Types.h"
#include "ui/headless/HeadlessBackend.h"

namespace ui {
class Window;
}

namespace ui::headless {

struct RobotError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Robot {
  public:
    using Duration = std::chrono::milliseconds;
    static constexpr Duration kSettleBound{30000};
    static constexpr Duration kPostedWorkGrace{1000};

    Robot(Context& context, HeadlessBackend& backend) : context_(context), backend_(backend) {}

    void click(Window& w, int id);
    void check(Window& w, int id, bool on = true);
    void select(Window& w, int id, int index);
    void selectString(Window& w, int id, const std::string& item);
    void doubleClick(Window& w, int id);
    void type(Window& w, int id, const std::string& text);
    void spin(Window& w, int id, int delta);
    // The keyboard focus: put into a control as a click puts it, or moved on with Tab.
    void focus(Window& w, int id);
    void pressTab(Window& w, bool backwards = false);
    void pressEnter(Window& w);
    void pressEscape(Window& w);
    void closeBox(Window& w);
    // Drags the frame of a resizable window to a new client size (width x height pixels).
    void resize(Window& w, int width, int height);
    // Fires the window's timer now (whatever its period); throws when it is not set.
    void fireTimer(Window& w, int id);

    // Script the answer of the next box / file dialog (nullopt: cancel), before it comes.
    void answerNextMessageBox(int result) { backend_.scriptMessageBoxAnswer(result); }
    void answerNextFileDialog(std::optional<std::string> path) {
        backend_.scriptFileDialogAnswer(std::move(path));
    }
    // Answer every unscripted box at once with this result (nullopt: leave boxes up).
    void setAutoAnswer(std::optional<int> result) { backend_.setAutoAnswer(result); }
    // Wait for a box / file dialog to be up and answer it; returns its record.
    MessageBoxRecord answerMessageBox(int result, Duration bound = Duration(10000));
    FileDialogRecord answerFileDialog(std::optional<std::string> path, Duration bound = Duration(10000));
    bool messageBoxUp() const { return backend_.messageBoxPending(); }

    // Polls the condition (on the test's thread) until it holds or the bound has passed.
    bool waitUntil(const std::function<bool()>& condition, Duration bound = Duration(10000));
    // Waits until the UI thread has nothing left to do for now.
    void settle();

  private:
    void act(const std::string& what, std::function<std::string()> action);

    Context& context_;
    HeadlessBackend& backend_;
};

}  // namespace ui::headless
