#pragma once
// The UI thread: its backend, its task queue (requests from other threads), its timers and the
// loops that serve them. One context is installed per process; the thread that installs it is
// the UI thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "ui/Backend.h"
#include "ui/TimerTable.h"

namespace ui {

class Window;

class Context {
  public:
    explicit Context(Backend& backend);
    ~Context();  // joins the workers started through ui::startWorker, serving them meanwhile
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    Backend& backend() { return backend_; }
    bool onUiThread() const { return std::this_thread::get_id() == uiThread_; }

    // Queues a task for the UI thread and returns at once. Any thread.
    void post(std::function<void()> task);
    // Runs the task on the UI thread and waits for it; on the UI thread it runs at once.
    // Exceptions reach the caller.
    void invoke(const std::function<void()>& task);

    // Serves tasks and timers until done() holds. UI thread only.
    void runUntil(const std::function<bool()>& done);
    // One round: a queued task; else, in the round after the backend's, a due timer; else the
    // backend's input and paints, waiting at most maxWait (not at all when a timer is due). A
    // wait that is not for the user (a join that serves) does not count as the loop going idle.
    void serveOnce(std::chrono::milliseconds maxWait, bool waitsForUser = true);

    TimerTable& timers() { return timers_; }

    // Modal stack: the windows (and boxes, as nullptr) that take the user's input, innermost last.
    void pushModal(Window* w);
    void popModal(Window* w);
    bool acceptsInput(const Window& w) const;
    // The innermost modal window (boxes skipped), or nullptr.
    Window* innermostModalWindow() const;

    // For the scripted user: depth of the loop that is taking input with nothing queued (0: busy).
    int idleDepth() const { return idleDepth_.load(); }
    int loopDepth() const { return loopDepth_.load(); }
    // How many times a loop has gone idle (turned to the backend's input with every queued task
    // served, a timer due or not): a change tells that the UI thread has settled.
    std::uint64_t idleEntries() const { return idleEntries_.load(); }

    // Makes every loop return (modal dialogs end with -1, boxes unanswered); for shutting down.
    void requestQuit();
    // Makes the loops at that depth and deeper return, as requestQuit does, until the loop at that
    // depth has returned: a dialog ended from another thread cannot leave its loop while dialogs
    // and boxes its handlers opened are up. UI thread.
    void endLoopsFrom(int depth);
    bool quitting() const { return quit_.load(); }

    void addWorker(std::thread t);
    // Joins the workers of ui::startWorker, serving meanwhile. UI thread.
    void joinWorkers();

  private:
    bool runOneTask();

    Backend& backend_;
    std::thread::id uiThread_;
    std::mutex lock_;
    std::deque<std::function<void()>> tasks_;
    TimerTable timers_;
    std::vector<Window*> modal_;
    std::atomic<int> idleDepth_{0};
    std::atomic<int> loopDepth_{0};
    std::atomic<std::uint64_t> idleEntries_{0};
    std::atomic<bool> quit_{false};
    int endFrom_ = 0;         // loops at this depth and deeper return (0: none)
    bool timerTurn_ = false;  // the backend was served last: a due timer may fire next
    std::vector<std::thread> workers_;
};

// The installed context, or nullptr when no UI runs (then control calls act directly).
Context* currentContext();
// Installs / removes the process's context (done by Application and the headless session).
void installContext(Context* c);

// Runs f on the UI thread and returns its result; directly when already there or when no UI runs.
template <class F>
auto onUi(F&& f) -> decltype(f()) {
    Context* c = currentContext();
    if (!c || c->onUiThread()) return f();
    if constexpr (std::is_void_v<decltype(f())>) {
        c->invoke(std::function<void()>(f));
    } else {
        std::optional<decltype(f())> result;
        c->invoke([&] { result.emplace(f()); });
        return std::move(*result);
    }
}

// The window on whose behalf the calling thread asks for a box or a dialog that names no owner:
// on a window's worker, that window; on the UI thread, the innermost modal dialog; else nullptr.
Window* askingWindow();
// Marks the calling thread as a worker of the window (Window::startWorker does it).
void setAskingWindow(Window* w);

// Starts a worker thread; the context joins it when it ends. Use Window::startWorker for a
// worker that must end with its window.
void startWorker(std::function<void()> body);

// Waits for a thread to end while serving the UI thread's requests, so a worker that is waiting
// for the UI thread can finish.
void joinServing(std::thread& t);

}  // namespace ui
