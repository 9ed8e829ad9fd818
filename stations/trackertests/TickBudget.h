#pragma once
// The share of the UI thread one tick of a tracker dialog may take. The window serves clicks,
// keys and the close box only between ticks, so a dialog whose work takes longer (devices that
// answer late, the driver error log's lines) does a part of it each tick and goes on at the
// next one. The tick's first step always runs; a further step runs when the time spent so far
// plus the time the step is expected to take stays within the budget, and a step whose time is
// not known (a call never made yet) only while the tick has met no time-out. Which calls of a
// device fit is CallTimes' rule. Library time.
#include "devlib/timeutil.h"

class TickBudget {
  public:
    static constexpr double kSeconds = 0.2;
    // The longest a tick may hold the window, so that a click waits no longer. A call that has
    // taken longer on its own (to a silent device on a Bluetooth port) is not one to make on the
    // UI thread without need.
    static constexpr double kLongestTick = 0.25;

    TickBudget();

    bool allows(double expectedSeconds) const { return first() || spent() + expectedSeconds <= kSeconds; }
    bool allowsUntried() const { return first() || (!m_timedOut && spent() <= kSeconds); }
    bool first() const { return m_steps == 0; }

    // Runs a step of the tick; what it took.
    template <class Step>
    double run(Step&& step) {
        ++m_steps;
        const double t0 = timeutilNow();
        step();
        return timeutilNow() - t0;
    }
    // A step timed out.
    void timedOut() { m_timedOut = true; }
    double spent() const;

  private:
    double m_start;
    int m_steps = 0;
    bool m_timedOut = false;
};
