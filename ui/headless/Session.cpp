/*
 * Runs a UI context on its own thread from construction until the destructor stops its loop, and
 * posts bodies to it.
 */
#include "ui/headless/Session.h"

#include <future>

namespace ui::headless {

Session::Session() {
    std::promise<void> ready;
    auto started = ready.get_future();
    ui_ = std::thread([this, &ready] {
        context_ = std::make_unique<Context>(backend_);
        installContext(context_.get());
        ready.set_value();
        context_->runUntil([this] { return stop_.load(); });
        // Workers started through ui::startWorker are joined here, still served.
        context_->joinWorkers();
        installContext(nullptr);
    });
    // Waits until context_ is set, because the Robot dereferences it and the thread still uses the
    // local promise.
    started.get();
    robot_ = std::make_unique<Robot>(*context_, backend_);
}

Session::~Session() {
    stop_.store(true);
    context_->requestQuit();
    ui_.join();
    context_.reset();
}

void Session::start(std::function<void()> body) {
    bodyDone_.store(false);
    context_->post([this, body = std::move(body)] {
        // Set on scope exit, so an exception unwinding out of body also makes finished() true.
        struct Done {
            std::atomic<bool>& flag;
            ~Done() { flag.store(true); }
        } done{bodyDone_};
        body();
    });
}

}  // namespace ui::headless
