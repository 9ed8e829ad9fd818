/*
 * Acts as the user from the test's thread: each action is wrapped in a closure, queued on the
 * backend and run by the UI thread, while the caller polls shared state until the UI has settled.
 * An action reports success as an empty string and failure as a reason, which act turns into a
 * RobotError on the calling thread. Calling these methods on the UI thread would block the very
 * loop that has to serve the action, so they need a thread of their own.
 */
#include "ui/headless/Robot.h"

#include <atomic>
#include <memory>
#include <thread>

#include "ui/UserInput.h"
#include "ui/Window.h"

namespace ui::headless {

namespace {
// Shared by the test's thread and the UI thread. The error is a plain string: it is written before
// done is set and read only once done is seen, and that order keeps the two threads from touching
// it together.
struct ActState {
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> idleAtStart{0};
    std::string error;
};
}  // namespace

void Robot::act(const std::string& what, std::function<std::string()> action) {
    // Held by shared pointer because the closure may outlive this call, when the handler sits in a
    // nested loop or the wait below gives up.
    auto state = std::make_shared<ActState>();
    Context* ctx = &context_;
    // Through the backend's input, as a display delivers it: served in the loop's turn for input.
    backend_.queueInput([state, ctx, action = std::move(action)] {
        // Stored before started is set. The other way round, the waiting thread could compare with
        // the initial 0 and take an old idle entry for a new one. With 41 entries here, only a
        // 42nd counts.
        state->idleAtStart.store(ctx->idleEntries());
        state->started.store(true);
        try {
            state->error = action();
        } catch (const std::exception& e) {
            state->error = std::string("the handler threw: ") + e.what();
        }
        state->done.store(true);
    });
    // Settled: the handler returned, or the loop went idle after the action began (a nested
    // loop of its own waits for the user). A returned handler still gets a moment for what it
    // posted: the loop goes idle once that is served, between timer ticks too.
    auto wentIdle = [&] {
        return state->started.load() && context_.idleEntries() > state->idleAtStart.load();
    };
    bool settled = waitUntil([&] { return state->done.load() || wentIdle(); }, kSettleBound);
    if (!settled) throw RobotError(what + ": the UI thread did not settle");
    // Running out of this grace time is no error; the result is ignored on purpose.
    if (!wentIdle()) waitUntil(wentIdle, kPostedWorkGrace);
    // While the handler is still in a nested loop, done is false and the error is left unread, as
    // the UI thread may yet write it.
    if (state->done.load() && !state->error.empty()) throw RobotError(what + ": " + state->error);
}

void Robot::click(Window& w, int id) {
    // The window is captured by reference, so it must still exist when the UI thread serves the
    // action.
    act("click " + std::to_string(id), [&w, id] { return input::click(w, id); });
}

void Robot::check(Window& w, int id, bool on) {
    act("check " + std::to_string(id), [&w, id, on] { return input::setCheck(w, id, on ? 1 : 0); });
}

void Robot::select(Window& w, int id, int index) {
    act("select in " + std::to_string(id), [&w, id, index] { return input::select(w, id, index); });
}

void Robot::selectString(Window& w, int id, const std::string& item) {
    // The text is captured by value, since the action may run after the caller's string is gone if
    // act throws first.
    act("select in " + std::to_string(id), [&w, id, item] { return input::selectString(w, id, item); });
}

void Robot::doubleClick(Window& w, int id) {
    act("double-click " + std::to_string(id), [&w, id] { return input::doubleClick(w, id); });
}

void Robot::type(Window& w, int id, const std::string& text) {
    act("type into " + std::to_string(id), [&w, id, text] { return input::type(w, id, text); });
}

void Robot::spin(Window& w, int id, int delta) {
    act("spin " + std::to_string(id), [&w, id, delta] { return input::spin(w, id, delta); });
}

void Robot::focus(Window& w, int id) {
    act("focus " + std::to_string(id), [&w, id] { return input::focus(w, id); });
}

void Robot::pressTab(Window& w, bool backwards) {
    act(backwards ? "Shift+Tab" : "Tab", [&w, backwards] { return input::tab(w, backwards); });
}

void Robot::pressEnter(Window& w) {
    act("Enter", [&w] { return input::pressEnter(w); });
}

void Robot::pressEscape(Window& w) {
    act("Escape", [&w] { return input::pressEscape(w); });
}

void Robot::closeBox(Window& w) {
    act("close box", [&w] { return input::closeBox(w); });
}

void Robot::resize(Window& w, int width, int height) {
    act("resize to " + std::to_string(width) + " x " + std::to_string(height),
        [&w, width, height] { return input::resize(w, width, height); });
}

void Robot::fireTimer(Window& w, int id) {
    Context* ctx = &context_;
    act("timer " + std::to_string(id), [ctx, &w, id]() -> std::string {
        // Checked before firing so that a missing timer and a refused firing give different
        // reasons.
        if (!ctx->timers().exists(&w, id))
            return "window " + std::to_string(w.id()) + " has no timer " + std::to_string(id);
        if (!ctx->timers().fireNow(&w, id)) return "its handler is running";
        return {};
    });
}

MessageBoxRecord Robot::answerMessageBox(int result, Duration bound) {
    if (!waitUntil([&] { return backend_.messageBoxPending(); }, bound))
        throw RobotError("no message box came up");
    auto shown = std::make_shared<std::optional<MessageBoxRecord>>();
    // The box seen by the wait may be gone by the time this runs, so its presence is decided again
    // on the UI thread; an empty record becomes the reason act throws.
    act("answer message box", [this, result, shown] {
        *shown = backend_.finishPendingMessageBox(result);
        return shown->has_value() ? std::string() : std::string("no message box is up");
    });
    return **shown;
}

FileDialogRecord Robot::answerFileDialog(std::optional<std::string> path, Duration bound) {
    if (!waitUntil([&] { return backend_.fileDialogPending(); }, bound))
        throw RobotError("no file dialog came up");
    auto shown = std::make_shared<std::optional<FileDialogRecord>>();
    act("answer file dialog", [this, path, shown] {
        *shown = backend_.finishPendingFileDialog(path);
        return shown->has_value() ? std::string() : std::string("no file dialog is up");
    });
    return **shown;
}

bool Robot::waitUntil(const std::function<bool()>& condition, Duration bound) {
    auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        // Tested before the deadline, so a zero bound still gets one try and a condition that came
        // true during the last sleep counts.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void Robot::settle() {
    // An empty action is enough: inputs are served in the order queued, so it runs after those
    // already waiting, and act then waits for the loop to go idle, up to its grace time.
    act("settle", [] { return std::string(); });
}

}  // namespace ui::headless
