#pragma once
// A dialog's ticks as its timer gives them, on the test clock: a tick shorter than the timer's
// period is followed by the next one at the end of the period, a longer one by the next one at
// once (the window serves the input that came meanwhile first).
#include <algorithm>
#include <functional>

#include "platform/clock.h"

namespace trktest {

class ClockedTicks {
  public:
    explicit ClockedTicks(double periodSeconds) : period_(periodSeconds) {}

    // Runs one tick; its time.
    double tick(const std::function<void()>& tick) {
        const double t0 = platform::monotonicSeconds();
        tick();
        lastEnd_ = platform::monotonicSeconds();
        const double took = lastEnd_ - t0;
        platform::sleepSeconds(std::max(0.0, period_ - took));
        longest_ = std::max(longest_, took);
        return took;
    }
    // The longest tick so far, and when the last one ended.
    double longest() const { return longest_; }
    double lastEnd() const { return lastEnd_; }

  private:
    double period_;
    double longest_ = 0;
    double lastEnd_ = 0;
};

}  // namespace trktest
