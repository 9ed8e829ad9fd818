#include "platform/periodictimer.h"

#include <system_error>

#include "platform/clock.h"

namespace platform {

bool PeriodicTimer::start(double periodSeconds, std::function<void()> tick) {
    if (thread_.joinable()) return false;
    stop_ = false;
    try {
        thread_ = std::thread([this, periodSeconds, tick = std::move(tick)] {
            // Real time, whatever clock a test installs: the ticks pace real sleepers.
            double next = realMonotonicSeconds() + periodSeconds;
            while (!stop_.load(std::memory_order_relaxed)) {
                realSleepUntil(next);
                tick();
                next += periodSeconds;
                // After a long stall, restart the cadence rather than firing a burst of ticks.
                double now = realMonotonicSeconds();
                if (next < now) next = now + periodSeconds;
            }
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void PeriodicTimer::stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    thread_.join();
}

}  // namespace platform
