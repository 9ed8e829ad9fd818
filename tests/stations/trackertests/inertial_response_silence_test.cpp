// The inertial response test over an IMU that falls silent again and again and each time answers
// again: the device core and a simulated station on the test clock, the dialog's 50 ms ticks fed
// one by one. Once the IMU answers, the bars follow its samples again, whether the IMU waited for
// a start or pushed on as soon as its line was back.
#include "platform/clock.h"
#include "res/ResourceIds.h"
#include "stations/trackertests/ConnectionDevices.h"
#include "stations/trackertests/DLG_InertialResponse.h"
#include "tests/stations/trackertests/DialogFixture.h"
#include "tests/support/lineimustation.h"

namespace {

using tbtest::LineImuStation;

constexpr double kTickSeconds = 0.05;
// Once the IMU answers: the core may first have to notice it lost the IMU (a second without a
// sample), then pings it a dozen times and writes its registers back, one step a tick, and
// starts it.
constexpr double kBackWithin = 6.0;

// The first sensor word, which the first bar shows, at the value; the others carry the bytes of
// the answers a recovery waits for.
sim::ImuWords wordsAt(uint16_t value) {
    sim::ImuWords w = tbtest::StationBench::stillWords();
    w.sensors.fill(value);
    return LineImuStation::likeAnswers(w);
}

class InertialResponseSilenceTest : public trktest::DialogFixture<DLG_InertialResponse>,
                                    public testing::WithParamInterface<LineImuStation::Pushing> {
  protected:
    // Ticks at the timer's period until the first bar shows a sample of the words at the value,
    // or the seconds have passed since the silence ended; whether it came.
    bool showsAgain(uint16_t value, double seconds) {
        const float bar = (value - 6000) / 70000.0f;
        while (LineImuStation::now() < imu.silenceEnds() + seconds) {
            const bool shown = session->onUi([&] {
                const double due = LineImuStation::now() + kTickSeconds;
                dlg->OnTimer(1);
                platform::sleepUntil(due);
                return dlg->model().bar(0) == bar;
            });
            if (shown) return true;
        }
        return false;
    }

    LineImuStation imu{GetParam()};
};

TEST_P(InertialResponseSilenceTest, TheBarsFollowTheImuAgainOnceItAnswers) {
    g_imuPageActive = 1;
    open(ConnectionTrackerDevices());
    uint16_t value = 30000;
    ASSERT_TRUE(showsAgain(value, 1.0));
    for (double seconds : {0.5, 1.2, 3.0, 2.0, 2.3, 2.6}) {
        SCOPED_TRACE(testing::Message() << "silent for " << seconds << " s");
        value += 700;
        imu.silenceFor(seconds, wordsAt(value));
        EXPECT_TRUE(showsAgain(value, kBackWithin));
    }
    robot().click(*dlg, IDC_IR_DONE);
    EXPECT_TRUE(ended());
}

INSTANTIATE_TEST_SUITE_P(EitherImu, InertialResponseSilenceTest,
                         testing::Values(LineImuStation::Pushing::StopsWithoutKeepAlives,
                                         LineImuStation::Pushing::ResumesWithItsLine));

}  // namespace
