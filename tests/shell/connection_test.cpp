// The connection poll on a search that found devices but no station, without the serial ports.
#include "app/shared/Stations.h"
#include "tests/shell/StandardModeFixture.h"

class ConnectionPollTest : public StandardModeFixture {};

TEST_F(ConnectionPollTest, DevicesWithoutAStationAreReportedAsPartialAndConnectComesBack) {
    open();
    onUi([&] {
        dlg->LockButtonsForTest();
        dlg->button(IDC_CONNECT).enable(false);
        dlg->m_operationState = -1;
        g_totalDevices = 2;  // devices, but no station that the search could set up
        g_detectedStations = 0;
        g_connectResult = 0;
        dlg->ConnectionPoll();
    });
    EXPECT_EQ(line(1), "CONNECTION STATUS: Detected Partial Stations.");
    EXPECT_EQ(state(), 1);
    EXPECT_TRUE(enabled(IDC_CONNECT));
    EXPECT_TRUE(enabled(IDC_SHOW_INFO));
}
