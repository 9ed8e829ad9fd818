// The page's own tests against a simulated IMU over the device core: the static calibration test
// until Cancel, a station without calibration, and the warm-up display of an IMU whose
// temperature reads 0. The page's 500 ms ticks run on the machine's time: timing tests.
#include <chrono>

#include "sim/stations/personalities.h"
#include "stations/connection/CoreStation.h"
#include "tests/stations/pages/BenchRunFixture.h"

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

class BenchPageTest : public BenchRunFixture {};

TEST_F(BenchPageTest, CancellingTheStaticTestEndsItWithinATickAndPutsTheImuBack) {
    connect();
    session.robot().click(dlg->m_imuPage, IDC_IMU_STATIC_CALIBRATION);
    ASSERT_TRUE(session.robot().waitUntil([&] { return line(1) == "STATIC CALIBRATION TEST"; },
                                          std::chrono::milliseconds(5000)));
    EXPECT_TRUE(bench.imuPushing(1)) << "the test runs in the pushed mode";
    EXPECT_EQ(line(15), "Temperature: 30.00 Celsius");
    EXPECT_EQ(line(26), "Press 'Cancel' to complete the test..");
    ASSERT_TRUE(enabled(IDC_CANCEL_TESTS));

    const auto cancelled = Clock::now();
    session.robot().click(*dlg, IDC_CANCEL_TESTS);
    ASSERT_TRUE(session.robot().waitUntil([&] { return pageStatus() == "[ SYSTEM IS IDLE ]"; },
                                          std::chrono::milliseconds(2000)));
    // One 500 ms tick at most, and the end's own work (a tick in progress may hold a sample read).
    EXPECT_LT(Clock::now() - cancelled, std::chrono::milliseconds(650));
    session.robot().settle();
    EXPECT_EQ(g_statusLines.get(25), "[OPERATION CANCELLED]");
    EXPECT_FALSE(pageTimerRuns());
    EXPECT_FALSE(bench.imuPushing(1));
    EXPECT_EQ(bench.imuReadPeriod(1), 0);
    EXPECT_EQ(g_imuConfigs[0].mode, 0);
    EXPECT_TRUE(enabled(IDC_CONNECT));
    EXPECT_TRUE(enabled(IDC_SHOW_INFO));
    EXPECT_FALSE(enabled(IDC_CANCEL_TESTS));
}

// The test puts every IMU of the bench into the pushed mode: one without a descriptor takes it.
TEST_F(BenchPageTest, TheStaticTestShowsItsSamplesBesideAnImuWithoutADescriptor) {
    bench.addImuDevice(2, sim::imuDevice(0), tbtest::StationBench::imuImage(12, 2005));
    connect();
    session.robot().click(dlg->m_imuPage, IDC_IMU_STATIC_CALIBRATION);
    ASSERT_TRUE(session.robot().waitUntil([&] { return line(1) == "STATIC CALIBRATION TEST"; },
                                          std::chrono::milliseconds(5000)))
        << work.read("Data/DriverErrorLog.txt");
    EXPECT_TRUE(bench.imuPushing(1));
    session.robot().click(*dlg, IDC_CANCEL_TESTS);
    ASSERT_TRUE(session.robot().waitUntil([&] { return pageStatus() == "[ SYSTEM IS IDLE ]"; },
                                          std::chrono::milliseconds(2000)));
    session.robot().settle();
    EXPECT_FALSE(bench.imuPushing(1));
}

TEST_F(BenchPageTest, AStationWithoutCalibrationRefusesTheStaticTest) {
    connect(tbtest::StationBench::stillImu(30), tbtest::StationBench::noImage());
    const size_t before = session.record().messageBoxes.size();
    session.robot().click(dlg->m_imuPage, IDC_IMU_STATIC_CALIBRATION);
    const auto boxes = session.record().messageBoxes;
    ASSERT_EQ(boxes.size(), before + 1);
    EXPECT_EQ(boxes.back().caption, "Warning");
    EXPECT_EQ(boxes.back().text, "Aborting - device not calibrated.");
    EXPECT_FALSE(pageTimerRuns());
    EXPECT_FALSE(bench.imuPushing(1));
    EXPECT_EQ(bench.imuReadPeriod(1), 0);
}

TEST_F(BenchPageTest, AWarmupAtZeroDegreesWarnsAndRunsOn) {
    connect(tbtest::StationBench::stillImu(0));
    EXPECT_EQ(line(10), "Temperature: IMU Read Failed");
    const size_t before = session.record().messageBoxes.size();
    session.robot().click(dlg->m_imuPage, IDC_IMU_WARMUP);
    const auto boxes = session.record().messageBoxes;
    ASSERT_GE(boxes.size(), before + 1);
    EXPECT_EQ(boxes.back().caption, "WARNING");
    EXPECT_EQ(boxes.back().text, "NO TEMPERATURE SENSOR DETECTED");
    // The display goes on tick by tick with what the IMU reads.
    ASSERT_TRUE(session.robot().waitUntil([&] { return line(3) == "CURRENT IMU TEMPERATURE: 0.00 C"; },
                                          std::chrono::milliseconds(5000)));
    EXPECT_EQ(line(4), "INITIAL IMU TEMPERATURE: 0.00 C");
    EXPECT_TRUE(pageTimerRuns());
    EXPECT_TRUE(bench.imuPushing(1));
    EXPECT_EQ(pageStatus(), "[ PROCESS RUNNING ]");

    session.robot().click(*dlg, IDC_CANCEL_TESTS);
    ASSERT_TRUE(session.robot().waitUntil([&] { return pageStatus() == "[ SYSTEM IS IDLE ]"; },
                                          std::chrono::milliseconds(2000)));
    session.robot().settle();
    EXPECT_FALSE(bench.imuPushing(1));
    EXPECT_TRUE(enabled(IDC_CONNECT));
}
