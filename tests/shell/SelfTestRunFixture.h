#pragma once
// The main dialog connected to one IMU station of type 62 whose samples the test scripts (the
// station's tables set in place, its samples through a scripted station), on its IMU page.
#include <fstream>
#include <sstream>

#include "app/shared/Stations.h"
#include "app/shared/TestSettings.h"
#include "tests/shell/StandardModeFixture.h"
#include "tests/stations/pages/PageFixture.h"

class SelfTestRunFixture : public StandardModeFixture {
  protected:
    void SetUp() override {
        g_imuOps.count = 1;
        ImuInfo& imu = g_imuInfo[0];
        imu.header.stationTypeCode = 62;
        imu.header.firmwareBuild = 40;
        imu.header.stationSlot = 0;
        std::snprintf(imu.header.stationTypeText, sizeof imu.header.stationTypeText, "TB3 Station");
        g_imuCalRecords[0].serial = 1234;
        g_imuCalRecords[0].revision = 12;
        g_totalDevices = 1;
        g_detectedStations = 1;
        station->record.revision = 12;
        station->script({GoodSample()});
        BindStation(station);
    }

    // Opens the dialog and chooses the IMU, as the chooser would.
    void connect() {
        open();
        g_imuTestDuration = 0;
        onUi([&] {
            g_selectedClass = kClassImu;
            dlg->OnStationSelected(0, 0);
        });
        session.robot().settle();
        ASSERT_EQ(activePage(), &dlg->m_imuPage);
    }

    // Presses the page's self-test button and waits for the run's result in line 3.
    std::string runSelfTests() {
        session.robot().click(dlg->m_imuPage, IDC_STATION_SELF_TESTS);
        session.robot().waitUntil([&] {
            const std::string l = line(3);
            return l.rfind("FINAL RESULT", 0) == 0 || l == "TESTS CANCELLED BY USER";
        });
        session.robot().settle();
        return line(3);
    }

    std::string report() {
        std::ifstream in(work.file("Data/SelfTestReport.txt"), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static std::string header() {
        return "CONNECTION DETAILS: Serial\n"
               "DESCRIPTOR VERSION: TB3 Station\n"
               "STATION & PORT: 1\n"
               "\n"
               "DEVICE FOUND: IMU (Inertial Measurement Unit)\n"
               "FIRMWARE REVISION: 40\n"
               "SERIAL NUMBER: 1234\n"
               "TEMPERATURE: 30 Degrees Celsius\n"
               "\n"
               "Running IMU Test (000).\n";
    }

    std::shared_ptr<ScriptedStation> station = std::make_shared<ScriptedStation>();
};
