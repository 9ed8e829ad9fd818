#pragma once
// One station device (a Corrin tracker, a hand-held IMU station) on an in-process line at COM1,
// on the test clock, found by the connection's search as the connected station: every time on
// the line is exact, so a reply that comes so many milliseconds late comes exactly that late.
// The port is a plain one or a Bluetooth one (a Bluetooth module in front of the station; reply
// time-outs below 1 s are twenty times as long there).
#include <map>
#include <memory>

#include "sim/stations/stationbus.h"
#include "stations/trackertests/TrackerTestDevices.h"
#include "tests/support/simline.h"
#include "tests/support/stationbench.h"

namespace trktest {

using Commands = std::map<int, int>;  // command code -> direct frames

class LineStation {
  public:
    enum class Port { Plain, Bluetooth };

    // Installs the test clock and the library's precise time base, puts the device on the line
    // with the calibration image in its NVRAM, then searches.
    explicit LineStation(sim::StationDeviceConfig device, Port port = Port::Plain);
    ~LineStation();
    LineStation(const LineStation&) = delete;
    LineStation& operator=(const LineStation&) = delete;

    // Every reply from now on comes this much late.
    void replyLate(double seconds);
    // No reply from now on; for so many seconds.
    void silence();
    void silenceFor(double seconds);
    // Silent once it has sent so many more bytes (a device gone dead, in a reply perhaps).
    void silentAfterBytes(int n);
    // The n-th reply from now is not sent (a glitch).
    void dropReply(int n);
    // The next so many replies fail their check (their last byte is wrong).
    void spoilReplies(int n);
    // The direct frames of each command code the station saw since the last call.
    Commands commandsSeen();
    // What the connection found, as the station page hands it to its dialogs.
    static TrackerTestDevices devices();
    // The test clock, which the line and the device core's time base follow.
    static double now();

  private:
    tbtest::TestClock clock_;
    tbtest::StationBench bench_;
    std::unique_ptr<sim::StationBus> bus_;
    std::shared_ptr<tbtest::SimLine> line_;
};

}  // namespace trktest
