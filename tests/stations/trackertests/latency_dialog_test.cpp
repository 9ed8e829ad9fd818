// The latency test as a window without devices to measure: what it shows, and which IMU it
// leaves alone.
#include <gtest/gtest.h>

#include "res/ResourceIds.h"
#include "stations/trackertests/DLG_Latency.h"
#include "stations/trackertests/TestColors.h"
#include "tests/stations/trackertests/DialogFixture.h"

namespace trktest {
namespace {

using LatencyDialog = DialogFixture<DLG_Latency>;

TEST_F(LatencyDialog, WithoutDevicesItShowsNotAvailableAndOk) {
    open(TrackerTestDevices{});
    EXPECT_EQ(text(IDC_LT_STATUS), "[ Latency OK ]");
    tick(3);
    for (int i = 0; i < DLG_Latency::kValueTexts; ++i) {
        EXPECT_EQ(text(IDC_LT_IMU_FIRST + i), "N/A");
        EXPECT_EQ(text(IDC_LT_CAMERA_FIRST + i), "N/A");
    }
    EXPECT_EQ(text(IDC_LT_STATUS), "[ Latency OK ]");
    EXPECT_EQ(textColor(IDC_LT_STATUS), kTestPassColor);
    robot().click(*dlg, IDC_LT_DONE);
    EXPECT_TRUE(ended());
}

TEST_F(LatencyDialog, AStationIndexPastTheImusMeasuresNoImu) {
    open(tables.devices(1, 0, 0, 2));
    tick(3);
    for (int i = 0; i < DLG_Latency::kValueTexts; ++i) EXPECT_EQ(text(IDC_LT_IMU_FIRST + i), "N/A");
}

}  // namespace
}  // namespace trktest
