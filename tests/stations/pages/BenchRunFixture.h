#pragma once
// The main dialog in the standard mode connected, through a real search, to one simulated IMU
// station of type 62 on a pseudo-terminal (the bench's), its samples from the scenario the test
// gives, on its IMU page: the self tests, the static calibration test and the warm-up display
// against the device core and the simulated IMU.
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "app/shared/TestSettings.h"
#include "stations/pages/TAB_IMU.h"
#include "stations/selftest/ImuSample.h"
#include "tests/shell/StandardModeFixture.h"

class BenchRunFixture : public StandardModeFixture {
  protected:
    // The IMU on COM1, searched for and chosen; its page up.
    void connect(const sim::ImuScenario& samples = tbtest::StationBench::stillImu(30),
                 const tbtest::CalBytes& image = tbtest::StationBench::imuImage(12, 1234)) {
        bench.addImu(1, 62, image, samples);
        open();
        session.robot().click(*dlg, IDC_CONNECT);
        DLG_DeviceSelection* c = chooser();
        ASSERT_NE(c, nullptr);
        choose(*c, 0);
        ASSERT_EQ(activePage(), &dlg->m_imuPage);
    }

    // Presses the page's self-test button and waits for the run's result in line 3.
    std::string runSelfTests() {
        session.robot().click(dlg->m_imuPage, IDC_STATION_SELF_TESTS);
        session.robot().waitUntil(
            [&] {
                const std::string l = line(3);
                return l.rfind("FINAL RESULT", 0) == 0 || l == "TESTS CANCELLED BY USER";
            },
            std::chrono::milliseconds(30000));
        session.robot().settle();
        return line(3);
    }

    std::string pageStatus() {
        return onUi([&] { return dlg->m_imuPage.m_statusText; });
    }
    bool pageTimerRuns() {
        return onUi([&] { return dlg->m_imuPage.hasTimer(1); });
    }

    std::string report() { return work.read("Data/SelfTestReport.txt"); }

    // A report as the run should write it, kept in tests/data/stations.
    static std::string golden(const std::string& name) {
        std::ifstream in(std::string(TB_SOURCE_DIR) + "/tests/data/stations/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // A still IMU whose sensor word reads the count (the rest as a still one's).
    static sim::ImuScenario stillExcept(int word, uint16_t count) {
        sim::ImuWords w = tbtest::StationBench::stillWords(30);
        w.sensors[static_cast<size_t>(word)] = count;
        return tbtest::StationBench::scripted({w});
    }
};
