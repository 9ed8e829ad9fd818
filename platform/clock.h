#pragma once
// Clocks and plain sleeps. Everything that must end even before the library's time base is
// chosen (port waits, pauses between open attempts) measures time here.

namespace platform {

// Seconds on CLOCK_MONOTONIC (arbitrary origin, never goes back).
double monotonicSeconds();

// Sleeps for the given seconds on the monotonic clock, resuming after signals; <= 0 returns at once.
void sleepSeconds(double seconds);
// The same in milliseconds, the unit of the chip tools' waits.
inline void sleepMilliseconds(int ms) {
    sleepSeconds(ms / 1000.0);
}

// Sleeps until the monotonic clock reads at least the given seconds.
void sleepUntil(double monotonicDeadline);

}  // namespace platform

namespace platform {

// Busy-waits until the monotonic clock reads at least the deadline (the last stretch of a
// precise wait, where a sleep would overshoot).
void spinUntil(double monotonicDeadline);

}  // namespace platform
