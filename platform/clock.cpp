#include "platform/clock.h"

#include <errno.h>
#include <time.h>

#include <cmath>

namespace platform {

double monotonicSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void sleepUntil(double monotonicDeadline) {
    if (!(monotonicDeadline > 0)) return;
    timespec ts;
    double whole = std::floor(monotonicDeadline);
    ts.tv_sec = static_cast<time_t>(whole);
    ts.tv_nsec = static_cast<long>((monotonicDeadline - whole) * 1e9);
    if (ts.tv_nsec >= 1000000000L) ts.tv_nsec = 999999999L;
    // Absolute sleeps resume correctly after a signal without drifting.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

void sleepSeconds(double seconds) {
    if (!(seconds > 0)) return;
    sleepUntil(monotonicSeconds() + seconds);
}

}  // namespace platform

namespace platform {

void spinUntil(double monotonicDeadline) {
    while (monotonicSeconds() < monotonicDeadline) {
    }
}

}  // namespace platform
