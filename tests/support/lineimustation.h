#pragma once
// One IMU station of the bench's kind (lying still) on an in-process line at COM1, found by the
// connection's search on the test clock, its records read, and bound as the current station; it
// can fall silent for so many seconds on that clock. For the tests of what the IMU tests make of
// a glitch on the cable: every time on the line is exact, so a silence lasts what it says.
#include <memory>
#include <ostream>

#include "sim/stations/live_imu_words.h"
#include "tests/support/simline.h"
#include "tests/support/stationbench.h"

namespace tbtest {

class LineImuStation {
  public:
    static constexpr double kCelsius = 30;  // its temperature until a silence changes it

    // What the IMU does in the pushed mode while its line is down.
    enum class Pushing {
        // It acknowledges its samples (type 55), so it stops pushing a second after the last
        // keep-alive it heard and waits for a start when its line comes back.
        StopsWithoutKeepAlives,
        // It pushes without acknowledgements (type 62 of build 50), so it pushes on and is heard
        // again at once when its line comes back, as when its cable is plugged in again.
        ResumesWithItsLine,
    };

    // Installs the test clock and the library's precise time base, then searches.
    explicit LineImuStation(Pushing pushing);
    ~LineImuStation();
    LineImuStation(const LineImuStation&) = delete;
    LineImuStation& operator=(const LineImuStation&) = delete;

    // Silent from now for the seconds, then answering with samples of the words (which tell a
    // sample read after the silence from one read before it).
    void silenceFor(double seconds, const sim::ImuWords& after);
    // The words with the sensor words after the first carrying the bytes of the answers a
    // recovery waits for from an IMU at address 0 (0x00 a ping's, 0x02 a register write's): a
    // sample byte taken for such an answer then shows.
    static sim::ImuWords likeAnswers(sim::ImuWords words);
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

// The kind's name, as a test that takes the kind for its parameter prints it.
void PrintTo(LineImuStation::Pushing pushing, std::ostream* out);

}  // namespace tbtest
