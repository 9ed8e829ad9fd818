/*
 * Runs a periodic timer on the real clock and checks that sleeps are long enough. Loops and limits
 * are generous, so a busy machine does not fail them.
 */
#include "platform/periodictimer.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/clock.h"

namespace {

TEST(PeriodicTimer, TicksUntilStoppedAndStartsOnlyOnce) {
    platform::PeriodicTimer timer;
    std::atomic<int> ticks{0};
    ASSERT_TRUE(timer.start(0.001, [&] { ++ticks; }));
    EXPECT_FALSE(timer.start(0.001, [] {})) << "already running";
    for (double deadline = platform::monotonicSeconds() + 10;
         ticks < 20 && platform::monotonicSeconds() < deadline;)
        platform::sleepSeconds(0.001);
    EXPECT_GE(ticks, 20);
    timer.stop();
    // The count is taken after stop returns, so a tick still running then would show up as a
    // difference.
    int after = ticks;
    platform::sleepSeconds(0.02);
    EXPECT_EQ(ticks, after) << "no tick after stop";
    EXPECT_FALSE(timer.running());
    timer.stop();
}

TEST(Clock, SleepsLastAtLeastTheirLength) {
    for (double s : {0.0005, 0.003}) {
        double start = platform::monotonicSeconds();
        platform::sleepSeconds(s);
        EXPECT_GE(platform::monotonicSeconds() - start, s);
    }
    double start = platform::monotonicSeconds();
    // A negative length and a deadline already past must return without waiting.
    platform::sleepSeconds(-1);
    platform::sleepUntil(start - 5);
    EXPECT_LT(platform::monotonicSeconds() - start, 1.0);
}

}  // namespace
