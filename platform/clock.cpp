#include "platform/clock.h"

#include <errno.h>
#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace platform {
namespace {

std::atomic<bool> g_testClock{false};
std::atomic<double> g_testNow{0.0};

// A sleep's wake-up may be put off by the kernel's timer slack (50 us by default) to save
// interrupts; the waits here are short and exact, so each thread that sleeps asks for none.
void useExactTimers() {
    thread_local bool exact = false;
    if (exact) return;
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    exact = true;
}

// Moves the test clock forward to t; it never goes back.
void advanceTestClockTo(double t) {
    double now = g_testNow.load();
    while (t > now && !g_testNow.compare_exchange_weak(now, t)) {
    }
}

}  // namespace

double realMonotonicSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void realSleepUntil(double monotonicDeadline) {
    if (!(monotonicDeadline > 0)) return;
    useExactTimers();
    timespec ts;
    double whole = std::floor(monotonicDeadline);
    ts.tv_sec = static_cast<time_t>(whole);
    ts.tv_nsec = static_cast<long>((monotonicDeadline - whole) * 1e9);
    if (ts.tv_nsec >= 1000000000L) ts.tv_nsec = 999999999L;
    // Absolute sleeps resume correctly after a signal without drifting.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

double monotonicSeconds() {
    if (g_testClock.load()) return g_testNow.load();
    return realMonotonicSeconds();
}

void sleepUntil(double monotonicDeadline) {
    if (g_testClock.load()) {
        advanceTestClockTo(monotonicDeadline);
        return;
    }
    realSleepUntil(monotonicDeadline);
}

void sleepSeconds(double seconds) {
    if (!(seconds > 0)) return;
    sleepUntil(monotonicSeconds() + seconds);
}

void spinUntil(double monotonicDeadline) {
    if (g_testClock.load()) {
        advanceTestClockTo(monotonicDeadline);
        return;
    }
    while (realMonotonicSeconds() < monotonicDeadline) {
    }
}

void sleepUntilPrecisely(double monotonicDeadline) {
    if (g_testClock.load()) {
        advanceTestClockTo(monotonicDeadline);
        return;
    }
    constexpr double kMaxEarly = 0.0002;
    constexpr double kReserve = 0.00002;  // spun even when the wake-ups come on time
    thread_local double recentLateness = 0.00005;
    const double wake = monotonicDeadline - std::min(recentLateness + kReserve, kMaxEarly);
    if (wake > realMonotonicSeconds()) {
        realSleepUntil(wake);
        // A wake-up held up for longer (the thread had to wait for a processor) says nothing
        // about the next one: it counts as the bound.
        const double late = std::clamp(realMonotonicSeconds() - wake, 0.0, kMaxEarly);
        recentLateness += (late - recentLateness) / 8;
    }
    while (realMonotonicSeconds() < monotonicDeadline) {
    }
}

void installTestClock(double startSeconds) {
    g_testNow = startSeconds;
    g_testClock = true;
}

void removeTestClock() {
    g_testClock = false;
}

bool testClockInstalled() {
    return g_testClock.load();
}

}  // namespace platform
