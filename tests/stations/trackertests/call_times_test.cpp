// The one rule for what fits a tick, which the microphones and the button board share: what a
// device's calls took the last time, a call never made yet only while the tick has met no
// time-out, and a device that answered once and has fallen silent since only as a tick's first
// step, for as long as its calls time out.
#include <gtest/gtest.h>

#include "devlib/timeutil.h"
#include "platform/clock.h"
#include "stations/trackertests/CallTimes.h"
#include "tests/support/simline.h"

namespace {

enum { kStart, kRead };
constexpr double kTimeOut = 0.04;
constexpr bool kAnswered = false, kTimedOut = true;

class CallTimesRule : public ::testing::Test {
  protected:
    CallTimesRule() {
        timeutilResetForTests();
        timeutilSelectBase(3);
    }
    ~CallTimesRule() override { timeutilResetForTests(); }
    // A call of the tick that takes so long.
    void call(TickBudget& budget, int kind, double seconds, bool timedOut) {
        times.run(budget, kind, [&] {
            platform::sleepSeconds(seconds);
            return timedOut;
        });
    }

    tbtest::TestClock clock;
    CallTimes times;
};

TEST_F(CallTimesRule, KnownCallsFitByWhatTheyTookTheLastTimeTogether) {
    {
        TickBudget budget;
        call(budget, kStart, 0.06, kAnswered);
        call(budget, kRead, 0.06, kAnswered);
    }
    TickBudget budget;
    EXPECT_TRUE(times.fits(budget, {kStart, kRead})) << "the tick's first step always runs";
    call(budget, kStart, 0.03, kAnswered);
    EXPECT_TRUE(times.fits(budget, {kStart, kRead})) << "0.03 s spent, 0.09 s more: within 0.2 s";
    call(budget, kRead, 0.08, kAnswered);
    EXPECT_FALSE(times.fits(budget, {kStart, kRead})) << "0.11 s spent, 0.11 s more";
    EXPECT_TRUE(times.fits(budget, {kRead})) << "0.08 s more";
}

TEST_F(CallTimesRule, ACallNeverMadeRunsOnlyWhileTheTickHasMetNoTimeOut) {
    TickBudget budget;
    call(budget, kStart, 0.01, kAnswered);
    EXPECT_TRUE(times.fits(budget, {kStart, kRead}));
    call(budget, kStart, kTimeOut, kTimedOut);
    EXPECT_FALSE(times.fits(budget, {kRead})) << "never made, after a time-out";
    EXPECT_TRUE(times.fits(TickBudget{}, {kRead})) << "it opens the next tick";
}

TEST_F(CallTimesRule, ADeviceFallenSilentOpensEachTickUntilItAnswers) {
    {
        TickBudget budget;
        call(budget, kStart, 0.001, kAnswered);
        call(budget, kStart, kTimeOut, kTimedOut);
        EXPECT_FALSE(times.fits(budget, {kStart})) << "a second time-out in the tick";
    }
    for (int tick = 0; tick < 3; ++tick) {
        TickBudget budget;
        ASSERT_TRUE(times.fits(budget, {kStart})) << "tick " << tick;
        call(budget, kStart, kTimeOut, kTimedOut);
        EXPECT_FALSE(times.fits(budget, {kStart})) << "tick " << tick;
    }
    TickBudget budget;
    call(budget, kStart, 0.001, kAnswered);
    EXPECT_TRUE(times.fits(budget, {kStart})) << "it answers again";
}

// Never heard since the dialog opened: not fallen silent, its calls fit by their time-outs.
TEST_F(CallTimesRule, ADeviceThatNeverAnsweredIsBudgetedByItsTimeOuts) {
    TickBudget budget;
    call(budget, kStart, kTimeOut, kTimedOut);
    EXPECT_TRUE(times.fits(budget, {kStart})) << "a second start in the tick";
}

}  // namespace
