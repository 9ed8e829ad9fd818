// Sleeps on the monotonic clock and on a test's clock.
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <thread>

namespace {

// However early the sleep inside it ends, a precise sleep returns only once its deadline has
// passed; one whose deadline is behind returns without sleeping.
TEST(Clock, APreciseSleepNeverEndsBeforeItsDeadline) {
    for (double ahead : {-0.001, 0.0, 0.00005, 0.0002, 0.001, 0.002}) {
        for (int i = 0; i < 5; ++i) {
            const double deadline = platform::realMonotonicSeconds() + ahead;
            platform::sleepUntilPrecisely(deadline);
            EXPECT_GE(platform::realMonotonicSeconds(), deadline) << ahead;
        }
    }
}

TEST(Clock, APreciseSleepOnTheTestClockMovesItToTheDeadlineAtOnce) {
    platform::installTestClock(100.0);
    platform::sleepUntilPrecisely(100.25);
    EXPECT_EQ(platform::monotonicSeconds(), 100.25);
    platform::sleepUntilPrecisely(99.0);
    EXPECT_EQ(platform::monotonicSeconds(), 100.25) << "the clock never goes back";
    platform::removeTestClock();
}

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
