// The retry rule of the IMU routines and the sample read, on the test clock: what an IMU's
// answers make of a start and a read, and when they give up.
#include <gtest/gtest.h>

#include <vector>

#include "devlib/devcore/devcore.h"
#include "devlib/timeutil.h"
#include "platform/clock.h"
#include "stations/selftest/ImuSampleRead.h"
#include "tests/stations/selftest/SelfTestFixture.h"

namespace {

// An operation that gives its answers in turn (the last one from then on), takes its time on the
// test clock and records the time of each call.
struct Script {
    explicit Script(std::vector<int> a, double c = 0.0) : answers(std::move(a)), cost(c) {}
    std::vector<int> answers;
    double cost;  // seconds per call
    std::vector<double> calls;
    int operator()() {
        calls.push_back(timeutilNow());
        platform::sleepSeconds(cost);
        const size_t i = std::min(calls.size() - 1, answers.size() - 1);
        return answers[i];
    }
};

class ImuSampleReadTest : public SelfTestFixture {
  protected:
    ImuSampleReadTest() {
        platform::installTestClock(100.0);
        timeutilResetForTests();
        timeutilSelectBase(3);
    }
    ~ImuSampleReadTest() override {
        timeutilResetForTests();
        platform::removeTestClock();
    }
    // Reads with the two scripts; steps call them by reference, so their records stay here.
    bool read() {
        return ReadImuSampleWith({[this] { return start(); }, [this] { return reads(); }});
    }
    Script start{std::vector<int>{DEV_OK}};
    Script reads{std::vector<int>{DEV_OK, DEV_PENDING}};
};

TEST_F(ImuSampleReadTest, ASampleIsTakenFiftyMillisecondsAfterTheStart) {
    EXPECT_TRUE(read());
    ASSERT_EQ(start.calls.size(), 1u);
    ASSERT_FALSE(reads.calls.empty());
    EXPECT_NEAR(reads.calls.front() - start.calls.front(), 0.05, 1e-9);
}

TEST_F(ImuSampleReadTest, AGoodReadIsFollowedByAStartAtTheNextCall) {
    // The start is what keeps a pushing IMU going.
    reads = Script({DEV_OK, DEV_PENDING, DEV_OK, DEV_PENDING});
    EXPECT_TRUE(read());
    EXPECT_TRUE(read());
    ASSERT_EQ(start.calls.size(), 2u);
    EXPECT_NEAR(reads.calls[2] - start.calls[1], 0.05, 1e-9);
}

TEST_F(ImuSampleReadTest, AFailedReadIsFollowedByAStartAtTheNextCall) {
    // The start is what keeps a pushing IMU going and brings back a lost one.
    reads = Script({0, DEV_OK, DEV_PENDING});
    EXPECT_FALSE(read());
    EXPECT_TRUE(read());
    ASSERT_EQ(start.calls.size(), 2u);
    EXPECT_GT(reads.calls[1], start.calls[1]);
}

TEST_F(ImuSampleReadTest, ReadAnswersDecideTheSample) {
    const struct {
        const char* name;
        std::vector<int> answers;
        bool ok;
        const char* logged;  // "" when nothing
        double cost = 0.0;
    } cases[] = {
        {"one sample", {DEV_OK, DEV_PENDING}, true, ""},
        {"newer samples are read through", {DEV_OK, DEV_OK, DEV_OK, DEV_PENDING}, true, ""},
        // The polled mode: pending until the reply is there, then nothing is pending any more.
        {"pending, then a sample", {DEV_PENDING, DEV_PENDING, DEV_OK, 0}, true, ""},
        {"never a sample", {DEV_PENDING}, false, "IMU data read error (timeout)"},
        {"a driver error", {0}, false, "IMU data read error (driver error)"},
        {"pending, then a driver error", {DEV_PENDING, 0}, false, "IMU data read error (driver error)"},
        {"a reply that timed out", {DEV_TIMEOUT}, false, "IMU data read error (timeout)"},
        {"samples that never stop", {DEV_OK}, false, "IMU data read error (timeout)", 0.001},
    };
    for (const auto& c : cases) {
        reads = Script(c.answers, c.cost);
        EXPECT_EQ(read(), c.ok) << c.name;
        const std::vector<std::string> log = errorLogMessages();
        if (*c.logged)
            EXPECT_EQ(log.empty() ? "" : log.back(), c.logged) << c.name;
        else
            EXPECT_TRUE(log.empty()) << c.name;
        std::remove("Data/DriverErrorLog.txt");
    }
}

TEST_F(ImuSampleReadTest, APendingReadIsPolledEveryMillisecondForTwoHundred) {
    reads = Script({DEV_PENDING});
    EXPECT_FALSE(read());
    const double first = reads.calls.front(), last = reads.calls.back();
    EXPECT_GT(last - first, kImuRetrySeconds);
    EXPECT_LT(last - first, kImuRetrySeconds + 0.0015);
    EXPECT_NEAR(reads.calls[1] - reads.calls[0], 0.001, 1e-9);
}

TEST_F(ImuSampleReadTest, StartAnswersDecideTheStart) {
    const struct {
        const char* name;
        std::vector<int> answers;
        bool ok;
        const char* logged;
    } cases[] = {
        {"at once", {DEV_OK}, true, ""},
        {"a first failure is tried again", {0, DEV_OK}, true, ""},
        {"pending, then started", {DEV_PENDING, DEV_PENDING, DEV_OK}, true, ""},
        {"a repeated failure", {0, 0}, false, "IMU start error (driver error)"},
        {"pending, then a failure", {DEV_PENDING, 0}, false, "IMU start error (driver error)"},
        {"never started", {DEV_TIMEOUT}, false, "IMU start error (timeout)"},
    };
    for (const auto& c : cases) {
        start = Script(c.answers);
        reads = Script({DEV_OK, DEV_PENDING});
        EXPECT_EQ(read(), c.ok) << c.name;
        // Nothing is read from an IMU that did not start.
        EXPECT_EQ(reads.calls.empty(), !c.ok) << c.name;
        const std::vector<std::string> log = errorLogMessages();
        if (*c.logged)
            EXPECT_EQ(log.empty() ? "" : log.back(), c.logged) << c.name;
        else
            EXPECT_TRUE(log.empty()) << c.name;
        std::remove("Data/DriverErrorLog.txt");
    }
}

TEST_F(ImuSampleReadTest, RetryUntilOkGivesUpWithItsMessage) {
    Script config({0, DEV_PENDING, DEV_OK});
    EXPECT_TRUE(RetryUntilOk(std::ref(config), "IMU set config failure"));
    EXPECT_EQ(config.calls.size(), 3u);
    EXPECT_TRUE(errorLogMessages().empty());

    Script refused({0});
    EXPECT_FALSE(RetryUntilOk(std::ref(refused), "IMU get config failure"));
    EXPECT_GT(refused.calls.back() - refused.calls.front(), kImuRetrySeconds);
    EXPECT_EQ(errorLogMessages(), std::vector<std::string>{"IMU get config failure"});
}

}  // namespace
