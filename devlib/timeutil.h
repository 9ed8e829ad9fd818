#pragma once
// The library's time base: seconds as a double, and sleeps, from the source chosen once.
// Until a base is chosen the time reads 0 and sleeps return at once.

// Seconds from the source in force plus the offset carried across switches; 0 before a base
// is chosen. Safe from any thread.
double timeutilNow();

// Waits that long through the source's sleep. <= 0, or no base chosen yet, returns at once.
// The monotonic source (mode 3) waits precisely: it sleeps through the 1 ms timer and spins the
// last fraction of a millisecond. The clock source (mode 1) sleeps to the nearest millisecond.
void timeutilSleep(double seconds);

// Chooses the source when none is chosen yet (0 or 3: the monotonic counter with precise
// sleeps; 1: a millisecond clock with plain sleeps) and returns the mode in force (3 or 1).
// When a base is chosen already it changes nothing and returns the mode in force.
int timeutilSelectBase(int mode);

// Switches the source to mode 1 or 3 keeping the time continuous. 1 when the requested mode is
// in force afterwards, else 0.
int timeutilSetBase(int mode);

// Back to "no base chosen", time 0 (tests).
void timeutilResetForTests();
