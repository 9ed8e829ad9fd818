// Show Info for each row of the chooser after a search of simulated stations (IMUs of types 62
// and 100, a camera, a Strixel chip): every one of the 27 display strings, the IMU's temperature
// read from its samples. What the search finds hangs on the stations answering within the
// core's reply windows: a timing test.
#include <map>

#include "tests/shell/StandardModeFixture.h"

namespace {

using Lines = std::map<int, std::string>;  // the display strings that hold text; the rest are empty

class ShowInfoTest : public StandardModeFixture {};

TEST_F(ShowInfoTest, EachRowShowsItsOwnLinesAndNothingElse) {
    bench.addImu(1, 62, tbtest::StationBench::imuImage(12, 1111), tbtest::StationBench::stillImu(27));
    bench.addImu(2, 100, tbtest::StationBench::imuImage(12, 2222));
    bench.addCamera(3, 104, tbtest::StationBench::cameraBlock(3333));
    bench.addStrixel(4);
    const struct {
        int row;
        Lines lines;
    } rows[] = {
        {0,
         {{0, "Connection: \tSuccess"},
          {1, "Device Type: \tInertial Measurement Unit"},
          {4, "Firmware Version: 50"},
          {5, "Serial Number: 1111"},
          {7, "Station Type: TAMBLIN 3"},
          {8, "Descriptor Version: IMU Station 2.0"},
          {9, "Port Number: 1"},
          {10, "Temperature: 27 Degrees Celsius"}}},
        {1,
         {{0, "Connection: \tSuccess"},
          {1, "Device Type: \tInertial Measurement Unit"},
          {4, "Firmware Version: 50"},
          {5, "Serial Number: 2222"},
          {7, "Station Type: VT-310 BRINDLE"},
          {8, "Descriptor Version: IMU Station 2.0"},
          {9, "Port Number: 2"},
          {10, "URMs Present (Ultrasonic Receiver Modules): 0"},
          {11, "Joysticks Present: 0"}}},
        {2,
         {{0, "Connection: \tSuccess"},
          {1, "Device Type: \tCamera"},
          {4, "Device Version: 104"},
          {5, "Firmware Version: 17"},
          {6, "Serial Number: 3333"},
          {7, "Port Number: 3"}}},
        // The chip page takes the port over; it stays the last row.
        {3,
         {{0, "Connection: \tSuccess"},
          {1, "Device Type: \tStrixel"},
          {4, "Descriptor Version: Strixel IMU 2.4"},
          {5, "Device Version: 308"},
          {6, "Serial Number: N/A"},
          {7, "Port Number: 4"}}},
    };
    open();
    session.robot().click(*dlg, IDC_CONNECT);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        if (r.row > 0) session.robot().click(*dlg, IDC_SELECT);
        DLG_DeviceSelection* c = chooser();
        ASSERT_NE(c, nullptr);
        choose(*c, r.row);
        session.robot().click(*dlg, IDC_SHOW_INFO);
        for (int i = 0; i < 27; ++i) {
            const auto expected = r.lines.find(i);
            EXPECT_EQ(line(i), expected == r.lines.end() ? "" : expected->second) << "line " << i;
        }
    }
}

}  // namespace
