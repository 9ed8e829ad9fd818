// A self-test run of a healthy IMU station beside an IMU whose descriptor counts register 5 in
// units too fine for the pushed mode's 1/180 s to fit its byte: the neighbour refuses the mode,
// so no IMU of the bench starts, and the driver error log and the report name the neighbour and
// its reason, so the technician can tell the bench from the station. The outcome hangs on no
// sample arriving in time: every start fails whatever the machine's load.
#include <string>

#include "sim/stations/descriptorbuilder.h"
#include "sim/stations/personalities.h"
#include "tests/stations/pages/BenchRunFixture.h"

namespace {

// An IMU station whose read-period unit is 1e-6 s: 1/180 s would be 5555 of them.
sim::Bytes fineUnitDescriptor() {
    Descriptor d;
    d.header(0).stationType(50, "IMU Station 2.0");
    d.entry(1, 0).start();
    d.item16(19, {10, 100}).item(22, {4});  // tick, read-period unit (1e-8 s); sample count
    d.endWithMap({0x211, 0x212, 0x213, 0x214, 0x215, 0x216, 0x217, 0x218, 0x219});
    return sim::sealDescriptor(d.data());
}

constexpr const char* kRefusal =
    "IMU set config failure: Failed to set mode for IMU2-0: Requested rate is not supported";

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

class BenchNeighbourRefusal : public BenchRunFixture {};

TEST_F(BenchNeighbourRefusal, TheLogAndTheReportNameTheNeighbourThatRefusedThePushedMode) {
    bench.addImuDevice(2, sim::imuDevice(0, fineUnitDescriptor()), tbtest::StationBench::imuImage(12, 2006));
    connect();
    EXPECT_EQ(runSelfTests(), "FINAL RESULT: TESTS FAILED - CLICK 'TEST LOG' FOR DETAILS");
    const std::string log = work.read("Data/DriverErrorLog.txt");
    EXPECT_NE(log.find(std::string(" -  ") + kRefusal + "\n"), std::string::npos) << log;
    const std::string r = report();
    EXPECT_TRUE(endsWith(r, std::string("Running IMU Test (000).\n..") + kRefusal + "\n..IMU read error\n"))
        << r;
    // The station itself was put back.
    EXPECT_FALSE(bench.imuPushing(1));
    EXPECT_EQ(bench.imuReadPeriod(1), 0);
}
