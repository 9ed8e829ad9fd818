#pragma once
// A thread that calls a routine at a fixed period, on absolute deadlines of the monotonic
// clock so that the ticks do not drift.

#include <atomic>
#include <functional>
#include <thread>

namespace platform {

class PeriodicTimer {
  public:
    PeriodicTimer() = default;
    ~PeriodicTimer() { stop(); }
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    // Starts the thread calling tick every periodSeconds. false when it runs already or the
    // thread cannot be created.
    bool start(double periodSeconds, std::function<void()> tick);
    // Ends the thread and waits for it. Safe when not running.
    void stop();
    bool running() const { return thread_.joinable(); }

  private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

}  // namespace platform
