// The IMU page's static calibration test over an IMU that falls silent again and again and each
// time answers again: the device core and a simulated station on the test clock, the page's
// 500 ms ticks fed one by one. Once the IMU answers, the view shows its samples again, whether
// the IMU waited for a start or pushed on as soon as its line was back.
#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "stations/pages/TAB_IMU.h"
#include "tests/stations/pages/PageFixture.h"
#include "tests/support/lineimustation.h"

namespace {

using tbtest::LineImuStation;

constexpr double kTickSeconds = 0.5;
// Once the IMU answers: the core may first have to notice it lost the IMU (a second without a
// sample), then pings it a dozen times and writes its registers back, one step a tick, and
// starts it.
constexpr double kBackWithin = 10.0;

class StaticViewSilenceTest : public PageFixture<TAB_IMU>,
                              public testing::WithParamInterface<LineImuStation::Pushing> {
  protected:
    // Ticks at the timer's period until the view shows a sample at the temperature or the
    // seconds have passed since the silence ended; whether it came.
    bool showsAgain(double celsius, double seconds) {
        char text[64];
        std::snprintf(text, sizeof text, "Temperature: %0.2f Celsius", celsius);
        while (LineImuStation::now() < imu.silenceEnds() + seconds) {
            session.onUi([this] {
                const double due = LineImuStation::now() + kTickSeconds;
                if (page.hasTimer(1)) page.OnTimer(1);
                platform::sleepUntil(due);
            });
            if (g_statusLines.get(15) == text) return true;
        }
        return false;
    }

    LineImuStation imu{GetParam()};
};

TEST_P(StaticViewSilenceTest, TheViewShowsTheImuAgainOnceItAnswers) {
    open();
    click(IDC_IMU_STATIC_CALIBRATION);
    ASSERT_TRUE(timerRuns());
    double celsius = LineImuStation::kCelsius;
    ASSERT_TRUE(showsAgain(celsius, 2.0));
    for (double seconds : {0.5, 1.2, 3.0, 2.0, 2.3, 2.6}) {
        SCOPED_TRACE(testing::Message() << "silent for " << seconds << " s");
        imu.silenceFor(seconds, LineImuStation::likeAnswers(tbtest::StationBench::stillWords(++celsius)));
        EXPECT_TRUE(showsAgain(celsius, kBackWithin));
    }
    g_cancelTests = true;
    session.onUi([this] { page.OnTimer(1); });
    EXPECT_FALSE(timerRuns());
}

INSTANTIATE_TEST_SUITE_P(EitherImu, StaticViewSilenceTest,
                         testing::Values(LineImuStation::Pushing::StopsWithoutKeepAlives,
                                         LineImuStation::Pushing::ResumesWithItsLine));

}  // namespace
