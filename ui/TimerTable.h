#pragma once
// Timers per (window, id): setting an id again replaces its period; a timer does not fire again
// while its own handler runs (a handler that opens a box is not re-entered by its own timer).
#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

namespace ui {

class Window;

class TimerTable {
  public:
    using Clock = std::chrono::steady_clock;

    void set(Window* w, int id, unsigned periodMs);
    bool kill(Window* w, int id);
    void killAll(Window* w);
    bool exists(Window* w, int id) const;

    // Fires the earliest due timer that is not running; false when none is due.
    bool fireDue();
    // Fires the timer now whatever its due time; false when it does not exist or is running.
    bool fireNow(Window* w, int id);
    // Time until the next timer is due (zero when one is due, maxWait when none is set).
    std::chrono::milliseconds untilNext(std::chrono::milliseconds maxWait) const;

  private:
    struct Entry {
        unsigned periodMs = 0;
        Clock::time_point due;
        std::uint64_t generation = 0;
    };
    bool fire(std::pair<Window*, int> key);

    std::map<std::pair<Window*, int>, Entry> entries_;
    std::set<std::pair<Window*, int>> running_;
    std::uint64_t nextGeneration_ = 1;
};

}  // namespace ui
