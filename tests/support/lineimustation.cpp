#include "tests/support/lineimustation.h"

#include "app/connection/StationTables.h"
#include "devlib/devcore/devcore.h"
#include "devlib/timeutil.h"
#include "platform/clock.h"
#include "stations/connection/CalibrationImages.h"
#include "stations/connection/CoreStation.h"
#include "stations/connection/OpenDevices.h"

namespace tbtest {

namespace {
// A read drains the port: on a line that takes some time, which the test clock does not pass
// by itself. Without it a read that keeps answering 1 would be called again at the same instant
// for ever.
constexpr double kReadCost = 0.0005;

int (*g_coreRead)(DeviceHandle*, ImuData**) = nullptr;

int readTakingTime(DeviceHandle* imu, ImuData** data) {
    platform::sleepSeconds(kReadCost);
    return g_coreRead(imu, data);
}
}  // namespace

LineImuStation::LineImuStation(Pushing pushing)
    : clock_(1000.0), words_(std::make_shared<sim::LiveImuWords>(StationBench::stillWords(kCelsius))) {
    timeutilResetForTests();
    timeutilSelectBase(3);
    sim::ImuScenario samples = StationBench::stillImu(kCelsius);
    samples.live = words_;
    // The bench's IMUs are of build 50: of type 62, too old to be asked for acknowledgements.
    const int stationType = pushing == Pushing::ResumesWithItsLine ? 62 : 55;
    bus_ = &bench_.addImuOnLine(1, stationType, StationBench::imuImage(12, 1234), samples);
    // The search, then what the connection reads of the station it found.
    OpenDevices();
    ReadAllCalibrationImages();
    g_imuOps.getInfo(g_imuHandles[0], g_imuInfo[0]);
    g_coreRead = g_imuOps.read;
    g_imuOps.read = readTakingTime;
    BindCoreStation();
    silenceEnds_ = now();
}

LineImuStation::~LineImuStation() {
    devcoreCloseAll();
    timeutilResetForTests();
}

void LineImuStation::silenceFor(double seconds, const sim::ImuWords& after) {
    const double until = now() + seconds;
    bus_->updateFaults(0, [until](sim::StationFaults& f) { f.silentUntil = until; });
    words_->set(after);
    silenceEnds_ = until;
}

sim::ImuWords LineImuStation::likeAnswers(sim::ImuWords words) {
    for (size_t i = 1; i < words.sensors.size(); ++i) words.sensors[i] = 0x0200;
    return words;
}

double LineImuStation::now() {
    return platform::monotonicSeconds();
}

void PrintTo(LineImuStation::Pushing pushing, std::ostream* out) {
    *out << (pushing == LineImuStation::Pushing::ResumesWithItsLine ? "ResumesWithItsLine"
                                                                    : "StopsWithoutKeepAlives");
}

}  // namespace tbtest
