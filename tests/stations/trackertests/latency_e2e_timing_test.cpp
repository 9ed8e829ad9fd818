// The latency test run from the IMU page's Data Latency Tests button in the connected main
// dialog, over a simulated IMU station that answers at once. Its verdict hangs on the station
// answering within a few milliseconds, hence the timing label.
#include <cstdlib>

#include "res/ResourceIds.h"
#include "stations/trackertests/DLG_Latency.h"
#include "stations/trackertests/TestColors.h"
#include "tests/stations/trackertests/StationPageFixture.h"

namespace {

class LatencyFromThePage : public StationPageFixture {};

TEST_F(LatencyFromThePage, TheStationsImuIsMeasuredAndNoCameraIs) {
    bench.addImu(1, 55, tbtest::StationBench::imuImage(12, 555));
    connectToStation();
    ASSERT_EQ(activePage(), &dlg->m_imuPage);
    clickOnPage(IDC_STATION_LATENCY_TESTS);
    auto* latency = tool<DLG_Latency>();
    ASSERT_NE(latency, nullptr);
    ASSERT_TRUE(waitFor([&] { return toolText(IDC_LT_IMU_FIRST + 3) != "N/A"; })) << "from the third tick";
    EXPECT_EQ(toolText(IDC_LT_STATUS), "[ Latency OK ]");
    EXPECT_EQ(textColor(IDC_LT_STATUS), kTestPassColor);
    EXPECT_GT(std::atoi(toolText(IDC_LT_IMU_FIRST + 3).c_str()), 0);
    EXPECT_EQ(toolText(IDC_LT_IMU_FIRST + 4), "0");
    EXPECT_EQ(toolText(IDC_LT_CAMERA_FIRST + 3), "N/A") << "the station has no camera";
    session.robot().click(*latency, IDC_LT_DONE);
    EXPECT_TRUE(waitFor([&] { return tool() == nullptr; }));
    EXPECT_EQ(activePage(), &dlg->m_imuPage);
}

}  // namespace
