#pragma once
// How long each kind of call to one device took the last time, and whether the device answered,
// so that a tick can tell whether the next calls fit in what is left of it (TickBudget). The one
// rule for what fits: what the calls took the last time, a call never made yet by the untried
// allowance; a device that has fallen silent (it answered once, and its calls have timed out
// since it last did) runs only as a tick's first step, so it costs a tick one time-out at most.
#include <initializer_list>
#include <optional>
#include <vector>

#include "stations/trackertests/TickBudget.h"

class CallTimes {
  public:
    // Whether the calls, made one after the other, fit in what is left of the tick.
    bool fits(const TickBudget& budget, std::initializer_list<int> calls) const;
    // Makes the call as a step of the tick and keeps what it took; makeCall returns true when
    // the device did not answer (a time-out). What the call took.
    template <class MakeCall>
    double run(TickBudget& budget, int call, MakeCall&& makeCall) {
        bool timedOut = false;
        const double took = budget.run([&] { timedOut = makeCall(); });
        note(call, took, timedOut);
        if (timedOut) budget.timedOut();
        return took;
    }

  private:
    struct Took {
        int call;
        double seconds;
    };
    // What the call took the last time; none when it was never made.
    std::optional<double> last(int call) const;
    void note(int call, double seconds, bool timedOut);

    std::vector<Took> m_took;
    bool m_answered = false;    // the device answered a call once
    bool m_fellSilent = false;  // it answered once, and its calls have timed out since it last did
};
