// Sleeps on the monotonic clock.
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <thread>

namespace {

// The kernel may put a wake-up off by its timer slack; a thread that sleeps here asks for none.
TEST(Clock, AThreadThatSleepsAsksForExactTimers) {
    long slack = -1;
    std::thread([&] {
        platform::realSleepUntil(platform::realMonotonicSeconds() + 0.0001);
        slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    }).join();
    EXPECT_EQ(slack, 1);
}

}  // namespace
