// An IMU that falls silent again and again (a cable glitch) and each time answers again, read as
// the self test and Show Info read it, over the device core and a simulated station on the test
// clock. Once the IMU answers, its samples are read again, whether it waited for a start or
// pushed on as soon as its line was back, and whether it went on pushing through the silence or
// the core had to bring it back.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "stations/selftest/StationAccess.h"
#include "tests/stations/selftest/SelfTestFixture.h"
#include "tests/support/lineimustation.h"

namespace {

using tbtest::LineImuStation;

// Once the IMU answers: the core may first have to notice it lost the IMU (a second without a
// sample), then pings it a dozen times and writes its registers back, one step a sample read,
// and starts it.
constexpr double kBackWithin = 6.0;

class ImuSilenceTest : public SelfTestFixture, public testing::WithParamInterface<LineImuStation::Pushing> {
  protected:
    // Reads as the self test samples, one read after the other, until a sample at the
    // temperature comes or the seconds have passed since the silence ended; whether it came.
    bool readsAgain(double celsius, double seconds) {
        ImuSample s;
        while (LineImuStation::now() < imu.silenceEnds() + seconds)
            if (CurrentStation()->readImuSample(s) && s.temperature == celsius) return true;
        return false;
    }
    static sim::ImuWords wordsAt(double celsius) {
        return LineImuStation::likeAnswers(tbtest::StationBench::stillWords(celsius));
    }

    LineImuStation imu{GetParam()};
};

TEST_P(ImuSilenceTest, TheSelfTestsReadsReadTheImuAgainOnceItAnswers) {
    CurrentStation()->setImuTestConfig();
    double celsius = LineImuStation::kCelsius;
    ASSERT_TRUE(readsAgain(celsius, 1.0));
    for (double seconds : {0.5, 1.2, 3.0, 2.0, 2.3, 2.6}) {
        SCOPED_TRACE(testing::Message() << "silent for " << seconds << " s");
        imu.silenceFor(seconds, wordsAt(++celsius));
        EXPECT_TRUE(readsAgain(celsius, kBackWithin));
    }
}

TEST_P(ImuSilenceTest, AfterAFailedRunShowInfoReadsTheImuAgain) {
    // A run's reads fail in the silence (a long one has the core take the IMU for lost); the
    // run puts the IMU back in the polled mode.
    double celsius = LineImuStation::kCelsius;
    for (double seconds : {0.5, 3.0}) {
        SCOPED_TRACE(testing::Message() << "silent for " << seconds << " s");
        CurrentStation()->setImuTestConfig();
        imu.silenceFor(seconds, wordsAt(++celsius));
        ImuSample s;
        while (LineImuStation::now() < imu.silenceEnds()) CurrentStation()->readImuSample(s);
        CurrentStation()->restoreImuConfig();
        // Show Info (and the report's header) read its temperature.
        EXPECT_EQ(ReadImuTemperature(1.0), celsius);
    }
}

INSTANTIATE_TEST_SUITE_P(EitherImu, ImuSilenceTest,
                         testing::Values(LineImuStation::Pushing::StopsWithoutKeepAlives,
                                         LineImuStation::Pushing::ResumesWithItsLine));

}  // namespace
