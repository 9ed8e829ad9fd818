// The latency test's figures: extremes, averages over the stored samples, failures, the verdict
// and the texts shown from the third tick on.
#include <gtest/gtest.h>

#include <optional>

#include "stations/trackertests/LatencyStats.h"

namespace {

using Sample = std::optional<LatencySample>;
// No device to measure, which is not the same as a failed command: it adds no sample and no
// failure.
constexpr Sample kNone = std::nullopt;
Sample ok(double us) {
    return LatencySample{true, us};
}
// A command that failed but still took time. The time enters the figures like that of a good one,
// and the failure count goes up.
Sample failed(double us) {
    return LatencySample{false, us};
}

LatencyStats started() {
    LatencyStats s;
    s.start();
    return s;
}

// The limit itself is still OK. The fraction counts although the texts show whole microseconds:
// 30000.5 is HIGH, where a value truncated first would have been 30000 and OK. Either device alone
// is enough to make the verdict HIGH.
TEST(LatencyStats, VerdictIsHighOnlyAbove30000Microseconds) {
    struct Case {
        Sample imu, camera;
        const char* status;
    } cases[] = {
        {ok(30000.0), kNone, "[ Latency OK ]"},
        {ok(30000.5), kNone, "[ Latency HIGH ]"},
        {kNone, ok(30000.0), "[ Latency OK ]"},
        {kNone, ok(30000.5), "[ Latency HIGH ]"},
        {ok(31000), ok(100), "[ Latency HIGH ]"},
        {ok(100), ok(31000), "[ Latency HIGH ]"},
        {ok(100), ok(29999), "[ Latency OK ]"},
        {failed(100), failed(100), "[ Latency OK ]"},  // a failure is not slow
    };
    for (const Case& c : cases) {
        LatencyStats s = started();
        s.tick(c.imu, c.camera);
        EXPECT_EQ(s.status(), c.status)
            << (c.imu ? c.imu->microseconds : -1) << " / " << (c.camera ? c.camera->microseconds : -1);
    }
}

TEST(LatencyStats, EachTickJudgesAfresh) {
    LatencyStats s = started();
    s.tick(ok(40000), kNone);
    s.tick(ok(100), kNone);
    EXPECT_EQ(s.status(), "[ Latency OK ]");
}

// The minimum has to come from the first sample; one that began at 0 would stay there. Fractions
// are cut off, not rounded, so 1234.9 shows as 1234.
TEST(LatencyStats, FirstSampleSetsEveryFigure) {
    LatencyStats s = started();
    s.tick(ok(1234.9), ok(77.2));
    const LatencyTexts& imu = s.imuTexts();
    EXPECT_EQ(imu.max, "1234");
    EXPECT_EQ(imu.min, "1234");
    EXPECT_EQ(imu.latest, "1234");
    EXPECT_EQ(imu.average, "1234");
    EXPECT_EQ(imu.failures, "0");
    EXPECT_EQ(s.cameraTexts().max, "77");
    EXPECT_EQ(s.cameraTexts().min, "77");
}

TEST(LatencyStats, ExtremesAverageAndFailures) {
    LatencyStats s = started();
    // The average is (500 + 300 + 800 + 400) / 4 = 500. Without the two failed samples it would be
    // 650, and the minimum 500 instead of 300.
    for (Sample v : {ok(500), failed(300), ok(800), failed(400)}) s.tick(v, kNone);
    const LatencyTexts& t = s.imuTexts();
    EXPECT_EQ(t.max, "800");
    EXPECT_EQ(t.min, "300");
    EXPECT_EQ(t.latest, "400");
    EXPECT_EQ(t.average, "500") << "a failed command's time counts as a sample";
    EXPECT_EQ(t.failures, "2");
    EXPECT_EQ(s.cameraTexts().max, "N/A") << "no camera: its column stays as built";
}

// The result of tick says whether the texts are to be shown yet. start() sets that delay back, so
// the first tick after it is again too early.
TEST(LatencyStats, TextsAreShownFromTheThirdTick) {
    LatencyStats s = started();
    EXPECT_FALSE(s.tick(ok(1), ok(1)));
    EXPECT_FALSE(s.tick(ok(1), ok(1)));
    EXPECT_TRUE(s.tick(ok(1), ok(1)));
    EXPECT_TRUE(s.tick(ok(1), ok(1)));
    s.start();
    EXPECT_FALSE(s.tick(kNone, kNone)) << "the dialog's init starts the delay again";
}

TEST(LatencyStats, WithoutDevicesEverythingStaysNotAvailableAndOk) {
    LatencyStats s = started();
    for (int i = 0; i < 3; ++i) s.tick(kNone, kNone);
    EXPECT_EQ(s.status(), "[ Latency OK ]");
    for (const LatencyTexts* t : {&s.imuTexts(), &s.cameraTexts()})
        for (const std::string* text : {&t->max, &t->min, &t->average, &t->latest, &t->failures})
            EXPECT_EQ(*text, "N/A");
}

// Tick i (from 1) measures the IMU at 10 i and the camera at 100 i microseconds.
TEST(LatencyStats, AfterAHundredTicksTheImuAveragesAllWhileTheCameraStartsOver) {
    // Both devices share one counter, and the IMU is stored first. Its 100th sample fills the last
    // entry and restarts the counter at 1, so the camera's sample of the same tick lands in entry
    // 1 and is averaged alone. From then on the IMU's average covers all 100 entries, the camera's
    // only those up to the counter.
    LatencyStats s = started();
    for (int i = 1; i <= 100; ++i) s.tick(ok(10.0 * i), ok(100.0 * i));
    EXPECT_TRUE(s.full());
    EXPECT_EQ(s.counter(), 1);
    EXPECT_EQ(s.imuTexts().average, "505");       // 10 .. 1000
    EXPECT_EQ(s.cameraTexts().average, "10000");  // its 100th sample went into entry 1

    s.tick(ok(1010), ok(10100));
    EXPECT_EQ(s.counter(), 2);
    // Entry 1 keeps the first measurement; entry 2 is replaced; 3 to 100 stay.
    EXPECT_EQ(s.imuTexts().average, std::to_string((10 + 1010 + (50500 - 10 - 20)) / 100));
    // Entries 1 and 2 now hold 10000 and 10100.
    EXPECT_EQ(s.cameraTexts().average, "10050");
}

// With no IMU the camera's own 100th sample restarts the counter, after its average is taken:
// 505000 / 100 = 5050. Entry 1 therefore keeps the first sample, 100, and the next one goes into
// entry 2, which gives 5100.
TEST(LatencyStats, WithoutAnImuTheCameraDrivesTheCounter) {
    LatencyStats s = started();
    for (int i = 1; i <= 99; ++i) s.tick(kNone, ok(100.0 * i));
    EXPECT_EQ(s.counter(), 99);
    EXPECT_FALSE(s.full());
    s.tick(kNone, ok(10000));
    EXPECT_EQ(s.cameraTexts().average, "5050") << "1 to 100 before the restart";
    EXPECT_EQ(s.counter(), 1);
    EXPECT_TRUE(s.full());
    s.tick(kNone, ok(10100));
    EXPECT_EQ(s.counter(), 2);
    EXPECT_EQ(s.cameraTexts().average, std::to_string((100 + 10100) / 2));
}

// The hundred samples add up to 2,500,000,000, more than a signed 32-bit integer can hold
// (2,147,483,647), so the sum needs a wider type.
TEST(LatencyStats, LongTimeOutsDoNotOverflowTheAverage) {
    LatencyStats s = started();
    for (int i = 0; i < 100; ++i) s.tick(failed(25'000'000), kNone);
    EXPECT_EQ(s.imuTexts().average, "25000000");
    EXPECT_EQ(s.imuTexts().failures, "100");
}

}  // namespace
