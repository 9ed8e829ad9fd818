#pragma once
// A headless UI for a test: a UI thread with the layer's context on the headless backend, and
// the scripted user that drives it from the test's thread.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "ui/Context.h"
#include "ui/headless/HeadlessBackend.h"
#include "ui/headless/Robot.h"

namespace ui::headless {

class Session {
  public:
    Session();
    // Ends every loop that is still running and joins the UI thread.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Runs body on the UI thread (typically a doModal) and returns at once; see finished().
    void start(std::function<void()> body);
    bool finished() const { return bodyDone_.load(); }

    // Runs fn on the UI thread and waits for its result.
    template <class F>
    auto onUi(F&& f) -> decltype(f()) {
        if constexpr (std::is_void_v<decltype(f())>) {
            context_->invoke(std::function<void()>(f));
        } else {
            std::optional<decltype(f())> result;
            context_->invoke([&] { result.emplace(f()); });
            return std::move(*result);
        }
    }

    Robot& robot() { return *robot_; }
    HeadlessBackend& backend() { return backend_; }
    Context& context() { return *context_; }
    Record record() const { return backend_.record(); }

  private:
    HeadlessBackend backend_;
    std::unique_ptr<Context> context_;
    std::unique_ptr<Robot> robot_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> bodyDone_{false};
    std::thread ui_;
};

}  // namespace ui::headless
