#pragma once
// Clocks and plain sleeps. Everything that must end even before the library's time base is
// chosen (port waits, pauses between open attempts) measures time here.
//
// A test may install a clock of its own: while it is installed, monotonicSeconds reads it, and
// sleepSeconds, sleepUntil and spinUntil move it forward at once instead of waiting, so a 50 ms
// time-out takes microseconds and every time is exact. Threads that must keep real time whatever
// a test does (the periodic timer) use the real* functions.

namespace platform {

// Seconds on CLOCK_MONOTONIC (arbitrary origin, never goes back); the test clock when installed.
double monotonicSeconds();

// Sleeps for the given seconds on the monotonic clock, resuming after signals; <= 0 returns at once.
void sleepSeconds(double seconds);
// The same in milliseconds, the unit of the chip tools' waits.
inline void sleepMilliseconds(int ms) {
    sleepSeconds(ms / 1000.0);
}

// Sleeps until the monotonic clock reads at least the given seconds.
void sleepUntil(double monotonicDeadline);

// Busy-waits until the monotonic clock reads at least the deadline (the last stretch of a
// precise wait, where a sleep would overshoot).
void spinUntil(double monotonicDeadline);

// Sleeps until just before the deadline and spins the rest: for polls a millisecond apart, whose
// number makes each wake-up's lateness count. How early the sleep ends follows how late this
// thread's recent sleeps woke (at most 0.2 ms), so the spin stays short.
void sleepUntilPrecisely(double monotonicDeadline);

// The test clock: installed reading startSeconds; removed again. Installing replaces a clock
// installed before. Any thread may read it; one thread at a time should move it.
void installTestClock(double startSeconds);
void removeTestClock();
bool testClockInstalled();

// CLOCK_MONOTONIC and an absolute sleep on it, never the test clock.
double realMonotonicSeconds();
void realSleepUntil(double monotonicDeadline);

}  // namespace platform
