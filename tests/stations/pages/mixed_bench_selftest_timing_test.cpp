// A self-test run of an IMU station on a technician's bench that holds other kinds too: a Corrin
// tracker, a hub with a tracker IMU behind it, a hand-held station. The run puts every IMU of the
// bench into its pushed mode and back, so each neighbour must take that mode for the chosen
// IMU's start to work. The samples hang on the core's reply windows and the push rate: timing.
#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sim/stations/corrin_urm.h"
#include "sim/stations/handheld.h"
#include "sim/stations/personalities.h"
#include "tests/stations/pages/BenchRunFixture.h"

namespace {

// The neighbour's IMU part: its station and its device there.
struct NeighbourImu {
    sim::PtyStation* station;
    int device;
    uint8_t address;
};

struct Neighbour {
    const char* name;
    std::function<NeighbourImu(tbtest::StationBench&)> add;  // on COM2
};

const Neighbour kNeighbours[] = {
    {"CorrinTracker",
     [](tbtest::StationBench& b) {
         return NeighbourImu{
             &b.addImuDevice(2, sim::corrinTrackerDevice(0, std::make_shared<sim::UrmMicrophones>()),
                             tbtest::StationBench::imuImage(12, 2002)),
             0, 0};
     }},
    {"HubWithATrackerImu",
     [](tbtest::StationBench& b) {
         return NeighbourImu{&b.addHubStation(2, 9, {tbtest::StationBench::imuImage(12, 2003)}), 1, 1};
     }},
    // No descriptor: the core's own read-period unit must hold the pushed mode's period.
    {"UndescribedImu",
     [](tbtest::StationBench& b) {
         return NeighbourImu{&b.addImuDevice(2, sim::imuDevice(0), tbtest::StationBench::imuImage(12, 2005)),
                             0, 0};
     }},
    {"Handheld",
     [](tbtest::StationBench& b) {
         return NeighbourImu{
             &b.addImuDevice(2, sim::handheldImuDevice(0, 90, std::make_shared<sim::HandheldInputs>()),
                             tbtest::StationBench::imuImage(12, 2004)),
             0, 0};
     }},
};

// The values the host wrote to the read-period register (5) of the device at the address.
std::vector<int> readPeriodWrites(sim::PtyStation& station, uint8_t address) {
    std::vector<int> values;
    for (const sim::StationFrame& f : station.bus().frames())
        if (f.bytes.size() >= 5 && f.bytes[0] == 0xA5 && f.bytes[1] == ((address << 4) | 2) &&
            f.bytes[2] == 5)
            values.push_back(f.bytes[3]);
    return values;
}

void PrintTo(const Neighbour& n, std::ostream* os) {
    *os << n.name;
}

}  // namespace

class MixedBenchSelfTest : public BenchRunFixture, public ::testing::WithParamInterface<Neighbour> {};

TEST_P(MixedBenchSelfTest, TheImuStationPassesWhileItsNeighbourPushesAlongAndIsPutBack) {
    const NeighbourImu neighbour = GetParam().add(bench);
    connect();
    EXPECT_EQ(runSelfTests(), "FINAL RESULT: TESTS PASSED") << work.read("Data/DriverErrorLog.txt");
    EXPECT_GT(bench.imuPushedSamples(1), 180u);
    EXPECT_FALSE(bench.imuPushing(1));
    EXPECT_EQ(bench.imuReadPeriod(1), 0);
    // The neighbour took the pushed mode's 1/180 s (55 units of 1e-4 s) and was put back.
    const std::vector<int> writes = readPeriodWrites(*neighbour.station, neighbour.address);
    EXPECT_GT(std::count(writes.begin(), writes.end(), 55), 0) << ::testing::PrintToString(writes);
    EXPECT_EQ(neighbour.station->bus().registers(neighbour.device)[5], 0);
}

INSTANTIATE_TEST_SUITE_P(Neighbours, MixedBenchSelfTest, ::testing::ValuesIn(kNeighbours),
                         [](const ::testing::TestParamInfo<Neighbour>& i) {
                             return std::string(i.param.name);
                         });
