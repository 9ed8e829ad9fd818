// An IMU that falls silent for a while (a cable glitch) and then answers again, read as the self
// test and Show Info read it, over the device core and a simulated station on the test clock.
// Once the IMU answers, its samples are read again, whether it went on pushing through the
// silence or the core had to bring it back.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "stations/selftest/StationAccess.h"
#include "tests/stations/selftest/SelfTestFixture.h"
#include "tests/support/lineimustation.h"

namespace {

using tbtest::LineImuStation;

// Once the IMU answers: the core may first have to notice it lost the IMU (a second without a
// sample), then pings it a dozen times and writes its registers back, one step a sample read.
constexpr double kBackWithin = 12.0;

class ImuSilenceTest : public SelfTestFixture {
  protected:
    // Reads as the self test samples, one read after the other, until a sample at the
    // temperature comes or the seconds have passed since the silence ended; whether it came.
    bool readsAgain(double celsius, double seconds) {
        ImuSample s;
        while (LineImuStation::now() < imu.silenceEnds() + seconds)
            if (CurrentStation()->readImuSample(s) && s.temperature == celsius) return true;
        return false;
    }

    LineImuStation imu;
};

TEST_F(ImuSilenceTest, TheSelfTestsReadsReadTheImuAgainOnceItAnswers) {
    CurrentStation()->setImuTestConfig();
    double celsius = LineImuStation::kCelsius;
    ASSERT_TRUE(readsAgain(celsius, 1.0));
    for (double seconds : {0.5, 1.2, 3.0}) {
        SCOPED_TRACE(testing::Message() << "silent for " << seconds << " s");
        imu.silenceFor(seconds, tbtest::StationBench::stillWords(++celsius));
        EXPECT_TRUE(readsAgain(celsius, kBackWithin));
    }
}

TEST_F(ImuSilenceTest, AfterAFailedRunShowInfoReadsTheImuAgain) {
    // A run's reads fail in the silence (a long one has the core take the IMU for lost); the
    // run puts the IMU back in the polled mode.
    double celsius = LineImuStation::kCelsius;
    for (double seconds : {0.5, 3.0}) {
        SCOPED_TRACE(testing::Message() << "silent for " << seconds << " s");
        CurrentStation()->setImuTestConfig();
        imu.silenceFor(seconds, tbtest::StationBench::stillWords(++celsius));
        ImuSample s;
        while (LineImuStation::now() < imu.silenceEnds()) CurrentStation()->readImuSample(s);
        CurrentStation()->restoreImuConfig();
        // Show Info (and the report's header) read its temperature.
        EXPECT_EQ(ReadImuTemperature(1.0), celsius);
    }
}

}  // namespace
