#pragma once
// The library's worker threads: start, poll for the end, stop. Threads are never killed: a
// stop asks the thread to end (it polls threadStopRequested) and waits a bounded time.

struct ThreadHandle;
using ThreadFunction = unsigned (*)(void* argument);

// Starts function(argument) on a new thread at once. The handle, or null when no thread can
// be made.
ThreadHandle* threadStart(ThreadFunction function, void* argument);

// Waits up to milliseconds for the thread to end. 0 while it still runs (the handle stays
// valid); 1 when it has ended, and the handle is then released and must not be used again.
int threadDone(ThreadHandle* handle, int milliseconds);

// Asks the thread to stop, waits up to 2 s for it to end and releases the handle. A thread that
// does not end in time is left to finish on its own. A null handle does nothing.
void threadKill(ThreadHandle* handle);

// 1 on a thread started by threadStart once threadKill has asked it to stop, else 0.
int threadStopRequested();

// Copies count doubles from source to destination.
void copyDoubles(int count, const double* source, double* destination);
