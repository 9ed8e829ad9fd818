// The time base: nothing before a base is chosen, then a clock that never goes back.
#include "devlib/timeutil.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>

#include "platform/clock.h"
#include "tests/support/envguard.h"

namespace {

// Tests a process-wide time base that reads zero until a mode is selected and afterwards only runs
// forward. Selecting fixes the mode once, while setting it can switch later without a jump in
// time. Since the choice sticks, each test is bracketed by resets. Real durations are measured
// with the platform clock, independent of the code under test.
class Timeutil : public ::testing::Test {
  protected:
    void SetUp() override { timeutilResetForTests(); }
    void TearDown() override { timeutilResetForTests(); }
};

TEST_F(Timeutil, BeforeABaseTimeIsZeroAndSleepsReturnAtOnce) {
    EXPECT_EQ(timeutilNow(), 0.0);
    double start = platform::monotonicSeconds();
    // A real sleep would take 1 s, so staying under 0.5 s proves that it was skipped.
    timeutilSleep(1.0);
    EXPECT_LT(platform::monotonicSeconds() - start, 0.5);
    EXPECT_EQ(timeutilNow(), 0.0);
}

TEST_F(Timeutil, TheFirstChoiceStaysAndTimeRunsForward) {
    // Asking for 0 leaves the choice to the layer, which answers with the mode it took, 3.
    EXPECT_EQ(timeutilSelectBase(0), 3);
    EXPECT_EQ(timeutilSelectBase(1), 3) << "a chosen base does not change";
    double last = timeutilNow();
    EXPECT_GE(last, 0.0);
    for (int i = 0; i < 1000; ++i) {
        double now = timeutilNow();
        ASSERT_GE(now, last);
        last = now;
    }
    timeutilSleep(0.002);
    // The last reading was taken before the sleep, so time must have advanced by at least the full
    // 2 ms.
    EXPECT_GE(timeutilNow(), last + 0.002);
}

TEST_F(Timeutil, SleepsOfNothingReturnAtOnceInEveryMode) {
    for (int mode : {1, 3}) {
        // Without this reset the second round would stay in mode 1, as a selected base does not
        // change.
        timeutilResetForTests();
        ASSERT_EQ(timeutilSelectBase(mode), mode);
        double start = platform::monotonicSeconds();
        timeutilSleep(0.0);
        timeutilSleep(-0.5);
        EXPECT_LT(platform::monotonicSeconds() - start, 0.5) << mode;
    }
}

TEST_F(Timeutil, SwitchingKeepsTimeContinuous) {
    ASSERT_EQ(timeutilSelectBase(1), 1);
    timeutilSleep(0.02);
    EXPECT_EQ(timeutilSetBase(1), 1) << "the mode in force";
    double before = timeutilNow();
    // The clock has already run in mode 1, so a base that restarted from zero would fall behind
    // the earlier reading.
    EXPECT_EQ(timeutilSetBase(3), 1);
    double after = timeutilNow();
    EXPECT_GE(after, before);
    EXPECT_LT(after - before, 0.5);
    // Once a base is chosen, this call changes nothing and simply reports the mode in force.
    EXPECT_EQ(timeutilSelectBase(0), 3);
    EXPECT_EQ(timeutilSetBase(3), 1);

    before = timeutilNow();
    // The way back from 3 to 1 must not lose time either.
    EXPECT_EQ(timeutilSetBase(1), 1);
    EXPECT_GE(timeutilNow(), before);
}

TEST_F(Timeutil, ThePreciseSleepNeverEndsEarly) {
    ASSERT_EQ(timeutilSelectBase(3), 3);
    for (double s : {0.0001, 0.001, 0.005}) {
        double start = platform::monotonicSeconds();
        timeutilSleep(s);
        EXPECT_GE(platform::monotonicSeconds() - start, s) << s;
    }
}

TEST_F(Timeutil, TheClockModeLeavesTheTimeZoneAlone) {
    tbtest::EnvGuard tz("TZ", "UTC");
    // Makes the C library take up the new zone before the mode is selected.
    tzset();
    ASSERT_EQ(timeutilSelectBase(1), 1);
    EXPECT_STREQ(getenv("TZ"), "UTC");
    // Time zero is midnight in UTC, so an hour other than 0 would reveal a changed zone; one hour
    // east would give 1.
    time_t t = 0;
    tm local;
    localtime_r(&t, &local);
    EXPECT_EQ(local.tm_hour, 0) << "local time is still UTC";
}

}  // namespace
