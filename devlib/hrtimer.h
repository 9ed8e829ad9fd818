#pragma once
// The 1 ms timer thread behind the precise sleeps of the time base.

// Starts the 1 ms timer thread once; later calls do nothing. Always returns 1 (when the thread
// cannot start, "CreateThread failed, can't continue. \n" goes to standard output and waits
// return at once).
int hrtimerInit();

// Blocks until a tick of the timer finds the time within 0.2 ms of now + seconds, so that the
// caller can spin the rest. Each caller waits for its own deadline. Returns at once when the
// timer thread is not running or seconds <= 0.
void hrtimerWait(double seconds);
