#include "ui/Context.h"

#include <algorithm>
#include <stdexcept>

#include "ui/Window.h"

namespace ui {

namespace {
std::atomic<Context*> g_context{nullptr};
thread_local Window* t_askingWindow = nullptr;
}  // namespace

Window* askingWindow() {
    if (t_askingWindow) return t_askingWindow;
    Context* c = currentContext();
    return c && c->onUiThread() ? c->innermostModalWindow() : nullptr;
}

void setAskingWindow(Window* w) {
    t_askingWindow = w;
}

Context* currentContext() {
    return g_context.load();
}
void installContext(Context* c) {
    g_context.store(c);
}

Context::Context(Backend& backend) : backend_(backend), uiThread_(std::this_thread::get_id()) {}

Context::~Context() {
    joinWorkers();
}

void Context::joinWorkers() {
    for (;;) {
        std::vector<std::thread> workers;
        {
            std::lock_guard guard(lock_);
            workers.swap(workers_);
        }
        if (workers.empty()) return;
        for (auto& t : workers) joinServing(t);
    }
}

void Context::post(std::function<void()> task) {
    {
        std::lock_guard guard(lock_);
        tasks_.push_back(std::move(task));
    }
    backend_.wake();
}

void Context::invoke(const std::function<void()>& task) {
    if (onUiThread()) {
        task();
        return;
    }
    auto packaged = std::make_shared<std::packaged_task<void()>>(task);
    auto result = packaged->get_future();
    post([packaged] { (*packaged)(); });
    result.get();
}

bool Context::runOneTask() {
    std::function<void()> task;
    {
        std::lock_guard guard(lock_);
        if (tasks_.empty()) return false;
        task = std::move(tasks_.front());
        tasks_.pop_front();
    }
    task();
    return true;
}

void Context::serveOnce(std::chrono::milliseconds maxWait, bool waitsForUser) {
    if (runOneTask()) return;
    // A timer only in the round after the backend's: what the user did while a handler ran (and
    // what that queued) comes before the next tick, however late the timer is.
    if (timerTurn_) {
        timerTurn_ = false;
        // The paints that the input and the tasks it queued asked for are shown first: a tick
        // that takes long must not hold back what a click has changed.
        backend_.showPaints();
        const bool fired = timers_.fireDue();
        // A loop the handler ran (a box) may have left it set; the backend comes first again.
        timerTurn_ = false;
        if (fired) return;
    }
    // Without a wait when a timer is due: the backend serves what has come, then the timer fires.
    auto wait = timers_.untilNext(maxWait);
    {
        std::lock_guard guard(lock_);
        if (!tasks_.empty()) return;
        if (waitsForUser) {
            idleDepth_.store(std::max(1, loopDepth_.load()));
            ++idleEntries_;
        }
    }
    backend_.waitForEvents(wait);
    idleDepth_.store(0);
    timerTurn_ = true;
}

void Context::runUntil(const std::function<bool()>& done) {
    if (!onUiThread()) throw std::logic_error("a UI loop runs on the UI thread only");
    const int depth = ++loopDepth_;
    struct Leave {
        Context& c;
        ~Leave() {
            if (--c.loopDepth_ < c.endFrom_) c.endFrom_ = 0;
        }
    } leave{*this};
    auto ended = [&] { return quit_.load() || (endFrom_ > 0 && depth >= endFrom_); };
    while (!ended() && !done()) serveOnce(std::chrono::milliseconds(50));
}

void Context::endLoopsFrom(int depth) {
    if (depth > 0 && depth <= loopDepth_.load() && (endFrom_ == 0 || depth < endFrom_)) endFrom_ = depth;
}

void Context::requestQuit() {
    quit_.store(true);
    backend_.wake();
}

void Context::pushModal(Window* w) {
    modal_.push_back(w);
}

void Context::popModal(Window* w) {
    auto it = std::find(modal_.rbegin(), modal_.rend(), w);
    if (it != modal_.rend()) modal_.erase(std::next(it).base());
}

bool Context::acceptsInput(const Window& w) const {
    if (modal_.empty()) return true;
    Window* top = modal_.back();
    if (!top) return false;  // a message box or file dialog is up
    for (const Window* p = &w; p; p = p->parent()) {
        if (p == top) return true;
    }
    return false;
}

Window* Context::innermostModalWindow() const {
    for (auto it = modal_.rbegin(); it != modal_.rend(); ++it)
        if (*it) return *it;
    return nullptr;
}

void Context::addWorker(std::thread t) {
    std::lock_guard guard(lock_);
    workers_.push_back(std::move(t));
}

void startWorker(std::function<void()> body) {
    Context* c = currentContext();
    if (!c) throw std::logic_error("startWorker needs a running UI");
    c->addWorker(std::thread(std::move(body)));
}

void joinServing(std::thread& t) {
    if (!t.joinable()) return;
    Context* c = currentContext();
    if (!c || !c->onUiThread()) {
        t.join();
        return;
    }
    // A helper joins the thread, so the UI thread keeps serving until it has ended.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread watcher([&t, finished, c] {
        t.join();
        finished->store(true);
        c->backend().wake();
    });
    // The handler that joins goes on by itself once the thread ends: to a scripted user the loop
    // is busy, not waiting for input (a box the thread asks for runs a loop of its own).
    while (!finished->load()) c->serveOnce(std::chrono::milliseconds(5), false);
    watcher.join();
}

}  // namespace ui
