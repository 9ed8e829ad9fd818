/*
 * Remembers one duration per call number and adds them up to judge whether the next calls fit a
 * tick. A new time replaces the old one.
 */
#include "stations/trackertests/CallTimes.h"

#include <algorithm>

std::optional<double> CallTimes::last(int call) const {
    for (const Took& t : m_took)
        if (t.call == call) return t.seconds;
    return std::nullopt;
}

bool CallTimes::fits(const TickBudget& budget, std::initializer_list<int> calls) const {
    if (m_fellSilent) return budget.first();
    double known = 0;
    bool untried = false;
    for (int call : calls) {
        const std::optional<double> seconds = last(call);
        if (seconds)
            known += *seconds;
        else
            untried = true;
    }
    return budget.allows(known) && (!untried || budget.allowsUntried());
}

void CallTimes::note(int call, double seconds, bool timedOut) {
    const auto it = std::find_if(m_took.begin(), m_took.end(), [&](const Took& t) { return t.call == call; });
    if (it == m_took.end())
        m_took.push_back({call, seconds});
    else
        it->seconds = seconds;
    // Uses m_answered as it stood before this call, so a device that has never answered does not
    // count as silent; any answer ends the silence.
    m_fellSilent = timedOut && m_answered;
    if (!timedOut) m_answered = true;
}
