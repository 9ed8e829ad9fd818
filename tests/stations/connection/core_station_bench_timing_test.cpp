// The bound station against simulated IMUs on pseudo-terminals, after a search: scripted samples
// read polled and pushed, the tests' output mode on and off the wire, a temperature of exactly
// 0, pushing that stops and a start nobody answers. What the search finds, and how many pushed
// samples a read sees, hang on the machine keeping the core's reply windows: timing tests.
#include <gtest/gtest.h>

#include "app/connection/StationTables.h"
#include "app/shared/TestSettings.h"
#include "devlib/timeutil.h"
#include "stations/connection/CoreStation.h"
#include "stations/connection/OpenDevices.h"
#include "tests/stations/selftest/SelfTestFixture.h"
#include "tests/support/stationbench.h"

namespace {

using tbtest::StationBench;

sim::ImuWords words(uint16_t first, double celsius) {
    sim::ImuWords w = StationBench::stillWords(celsius);
    for (int i = 0; i < 9; ++i) w.sensors[i] = static_cast<uint16_t>(first + i);
    return w;
}

class CoreStationBenchTest : public SelfTestFixture {
  protected:
    // One IMU of type 62 on COM1 with the scenario, searched for and bound.
    void connect(const sim::ImuScenario& samples) {
        bench.addImu(1, 62, StationBench::imuImage(12, 5), samples);
        g_sxSlowMode = true;  // the wider reply windows keep the search independent of the load
        ConnectThreadProc();
        ASSERT_EQ(ImuCount(), 1);
        g_currentStation = 0;
        g_selectedClass = kClassImu;
        BindCoreStation();
    }
    ImuSample read(bool expectOk = true) {
        ImuSample s;
        EXPECT_EQ(CurrentStation()->readImuSample(s), expectOk);
        return s;
    }

    StationBench bench;
};

TEST_F(CoreStationBenchTest, PolledSamplesCarryTheScriptedWordsInTurn) {
    connect(StationBench::scripted({words(20000, 30), words(21000, 35.5)}));
    const ImuSample first = read();
    EXPECT_EQ(first.counts, (std::array<int, kImuAxisCount>{20000, 20001, 20002, 20003, 20004, 20005}));
    EXPECT_EQ(first.temperature, 30.0);
    EXPECT_EQ(g_imuData.words[8], 20008) << "the three last words as two's complement";
    const ImuSample second = read();
    EXPECT_EQ(second.counts[kGyroZ], 21005);
    EXPECT_EQ(second.temperature, 35.5);
    EXPECT_FALSE(bench.imuPushing(1));
    EXPECT_EQ(bench.imuStarts(1), 2) << "every sample taken starts the IMU again";
    EXPECT_TRUE(errorLogMessages().empty());
}

TEST_F(CoreStationBenchTest, TheTestModePushesAndTheNormalModeStopsIt) {
    connect(StationBench::stillImu(31));
    const auto station = CurrentStation();
    station->setImuTestConfig();
    EXPECT_EQ(g_imuConfigs[0].mode, 2);
    EXPECT_GT(bench.imuReadPeriod(1), 0);
    EXPECT_EQ(read().temperature, 31.0);
    EXPECT_TRUE(bench.imuPushing(1));
    EXPECT_EQ(read().counts[kAccelZ], 30000);

    station->restoreImuConfig();
    EXPECT_FALSE(bench.imuPushing(1));
    EXPECT_EQ(bench.imuReadPeriod(1), 0);
    EXPECT_EQ(read().temperature, 31.0) << "polled again";
    EXPECT_FALSE(bench.imuPushing(1));
    EXPECT_TRUE(errorLogMessages().empty());
}

TEST_F(CoreStationBenchTest, ATemperatureOfExactlyZeroReadsAsNone) {
    connect(StationBench::stillImu(0));
    EXPECT_EQ(read().temperature, 0.0);
    EXPECT_EQ(ReadImuTemperature(1.0), 0.0);
}

TEST_F(CoreStationBenchTest, TimedStepsHoldFromTheirTimeOn) {
    sim::ImuScenario s;
    s.timed = {{0.0, StationBench::stillWords(30)}, {0.4, StationBench::stillWords(42)}};
    connect(s);
    EXPECT_EQ(read().temperature, 30.0);
    timeutilSleep(0.5);
    EXPECT_EQ(read().temperature, 42.0);
}

TEST_F(CoreStationBenchTest, PushingThatStopsFailsAReadWithATimeout) {
    sim::ImuScenario s = StationBench::stillImu();
    s.pushLimit = 30;  // about 0.17 s of pushing
    connect(s);
    CurrentStation()->setImuTestConfig();
    int delivered = 0;
    ImuSample sample;
    while (delivered < 10 && CurrentStation()->readImuSample(sample)) ++delivered;
    EXPECT_GE(delivered, 1);
    EXPECT_LT(delivered, 10);
    EXPECT_FALSE(bench.imuPushing(1));
    EXPECT_EQ(errorLogMessages(), std::vector<std::string>{"IMU data read error (timeout)"});
}

TEST_F(CoreStationBenchTest, AStartNobodyAnswersGivesUpAfterItsTime) {
    sim::ImuScenario s = StationBench::stillImu();
    s.unansweredStarts = -1;
    connect(s);
    const double before = timeutilNow();
    read(false);
    EXPECT_GT(timeutilNow() - before, 0.2);
    EXPECT_LT(timeutilNow() - before, 1.0);
    EXPECT_EQ(errorLogMessages(), std::vector<std::string>{"IMU start error (timeout)"});
}

}  // namespace
