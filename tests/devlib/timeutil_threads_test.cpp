// Precise sleeps and the time base used from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "devlib/hrtimer.h"
#include "devlib/timeutil.h"
#include "platform/clock.h"

namespace {

TEST(TimeutilThreads, ConcurrentSleepersEachWaitForTheirOwnDeadline) {
    timeutilResetForTests();
    ASSERT_EQ(timeutilSelectBase(0), 3);
    // A short sleeper must not be held to a long sleeper's deadline, nor let it go early.
    const double lengths[] = {0.002, 0.030, 0.005, 0.060, 0.010, 0.001};
    std::vector<double> took(std::size(lengths));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(lengths); ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < 5; ++round) {
                double start = platform::monotonicSeconds();
                timeutilSleep(lengths[i]);
                double t = platform::monotonicSeconds() - start;
                EXPECT_GE(t, lengths[i]) << "ended early";
                if (round == 0 || t < took[i]) took[i] = t;
            }
        });
    for (auto& t : threads) t.join();
    // The fastest of five rounds of the 1 ms sleeper beats the 60 ms sleeper's deadline by far,
    // however loaded the machine.
    EXPECT_LT(took[5], lengths[3]);
    timeutilResetForTests();
}

TEST(TimeutilThreads, ReadersSeeTimeGoOnAcrossASwitch) {
    timeutilResetForTests();
    ASSERT_EQ(timeutilSelectBase(1), 1);
    std::atomic<bool> stop{false};
    std::atomic<int> backwards{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            double last = timeutilNow();
            while (!stop) {
                double now = timeutilNow();
                if (now < last) ++backwards;
                last = now;
            }
        });
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(timeutilSetBase(i % 2 ? 1 : 3), 1);
        platform::sleepSeconds(0.002);
    }
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(backwards, 0);
    timeutilResetForTests();
}

TEST(TimeutilThreads, HrtimerWaitReturnsNearItsDeadline) {
    ASSERT_EQ(hrtimerInit(), 1);
    ASSERT_EQ(hrtimerInit(), 1) << "once only";
    double start = platform::monotonicSeconds();
    hrtimerWait(0.005);
    EXPECT_GE(platform::monotonicSeconds() - start, 0.005 - 0.0002);
    hrtimerWait(0.0);
    hrtimerWait(-1.0);
}

}  // namespace
