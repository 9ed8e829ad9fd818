#pragma once
// One IMU station of the bench's kind (type 55, lying still) on an in-process line at COM1, found
// by the connection's search on the test clock, its records read, and bound as the current
// station; it can fall silent for so many seconds on that clock. In the pushed mode it
// acknowledges its samples, so it stops pushing a second after the last keep-alive it heard.
// For the tests of what the IMU tests make of a glitch on the cable: every time on the line is
// exact, so a silence lasts what it says.
#include <memory>

#include "sim/stations/live_imu_words.h"
#include "tests/support/simline.h"
#include "tests/support/stationbench.h"

namespace tbtest {

class LineImuStation {
  public:
    static constexpr double kCelsius = 30;  // its temperature until a silence changes it

    // Installs the test clock and the library's precise time base, then searches.
    LineImuStation();
    ~LineImuStation();
    LineImuStation(const LineImuStation&) = delete;
    LineImuStation& operator=(const LineImuStation&) = delete;

    // Silent from now for the seconds, then answering with samples of the words (which tell a
    // sample read after the silence from one read before it).
    void silenceFor(double seconds, const sim::ImuWords& after);
    // When the last silence ended (or ends); the time of the search before any.
    double silenceEnds() const { return silenceEnds_; }
    // The test clock, which the line and the device core's time base follow.
    static double now();

  private:
    TestClock clock_;
    std::shared_ptr<sim::LiveImuWords> words_;
    StationBench bench_;
    sim::StationBus* bus_ = nullptr;
    double silenceEnds_ = 0;
};

}  // namespace tbtest
