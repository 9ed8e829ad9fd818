// Worker threads: started at once, polled for their end, stopped cooperatively.
#include "devlib/threadutil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace {

// Covers starting, polling and stopping worker threads, and a small array copy. Two workers serve
// as opposites: one ends only when the test sets a shared flag and ignores stop requests, the
// other ends only on such a request. The flag and run counter are global, so tests that use them
// set them before starting a thread.
std::atomic<bool> g_release{false};
std::atomic<int> g_runs{0};

unsigned waitForRelease(void*) {
    ++g_runs;
    while (!g_release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
}

unsigned runUntilStopped(void* arg) {
    // The flag lives on the stack of the test, which must not return before this thread has ended.
    auto* sawStop = static_cast<std::atomic<bool>*>(arg);
    while (!threadStopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    *sawStop = true;
    return 1;
}

TEST(ThreadUtil, DoneReportsARunningThreadUntilItEnds) {
    g_release = false;
    g_runs = 0;
    ThreadHandle* h = threadStart(waitForRelease, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(threadDone(h, 0), 0) << "still running: answered at once, handle kept";
    EXPECT_EQ(threadDone(h, 20), 0);
    g_release = true;
    // The answer 1 is the last use of the handle here; the earlier 0 answers left it usable.
    EXPECT_EQ(threadDone(h, 10000), 1);
    EXPECT_EQ(g_runs, 1);
    EXPECT_EQ(threadStopRequested(), 0) << "not a started thread";
}

TEST(ThreadUtil, KillAsksTheThreadToStopAndWaitsForIt) {
    std::atomic<bool> sawStop{false};
    ThreadHandle* h = threadStart(runUntilStopped, &sawStop);
    ASSERT_NE(h, nullptr);
    threadKill(h);
    // Already true without any further wait, because the worker sets it before it returns.
    EXPECT_TRUE(sawStop) << "the thread ended before threadKill returned";
    threadKill(nullptr);
}

TEST(ThreadUtil, KillGivesUpOnAThreadThatIgnoresTheRequest) {
    g_release = false;
    ThreadHandle* h = threadStart(waitForRelease, nullptr);
    ASSERT_NE(h, nullptr);
    double start = platform::monotonicSeconds();
    // This worker never looks at the stop request, so the call must return by its own limit, after
    // at least 1.5 s.
    threadKill(h);
    double took = platform::monotonicSeconds() - start;
    EXPECT_GE(took, 1.5);
    EXPECT_LT(took, 30.0);
    g_release = true;  // lets the abandoned thread finish on its own
    // The worker looks at the flag about every millisecond, so 50 ms gives it time to leave its
    // loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST(ThreadUtil, CopyDoublesCopiesCountValues) {
    const double src[3] = {1.5, -2.25, 3e10};
    // The fourth element is a guard: its 9 must survive a copy of three values and then a copy of
    // none aimed straight at it.
    double dst[4] = {0, 0, 0, 9};
    copyDoubles(3, src, dst);
    EXPECT_EQ(dst[0], 1.5);
    EXPECT_EQ(dst[1], -2.25);
    EXPECT_EQ(dst[2], 3e10);
    EXPECT_EQ(dst[3], 9);
    copyDoubles(0, src, dst + 3);
    EXPECT_EQ(dst[3], 9);
}

}  // namespace
