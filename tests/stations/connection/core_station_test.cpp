// The bound station over the IMU table, on the test clock: the current IMU's sample through its
// start and read, the tests' output mode set on every IMU and put back, and no call without an
// IMU at the current index.
#include "stations/connection/CoreStation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/connection/StationTables.h"
#include "devlib/timeutil.h"
#include "platform/clock.h"
#include "tests/stations/selftest/SelfTestFixture.h"

namespace {

// IMUs behind a table of plain functions: each answers from a script (the last answer from then
// on), and every call is recorded as "<operation> <device>".
struct FakeImus {
    std::vector<int> startAnswers{DEV_OK};
    std::vector<int> readAnswers{DEV_PENDING, DEV_OK, DEV_PENDING};
    std::vector<int> setConfigAnswers{DEV_OK};
    std::string lastError;         // the table's last-error text
    ImuData delivered{};           // what a read answering DEV_OK copies
    std::vector<ImuConfig> state;  // each device's configuration
    std::vector<std::string> calls;
    int starts = 0, reads = 0, setConfigs = 0;
};
FakeImus g_fake;

int deviceOf(DeviceHandle* h) {
    return static_cast<int>(reinterpret_cast<intptr_t>(h)) - 1;
}
DeviceHandle* handleOf(int device) {
    return reinterpret_cast<DeviceHandle*>(static_cast<intptr_t>(device + 1));
}
int answer(const std::vector<int>& script, int& calls) {
    const size_t i = std::min(static_cast<size_t>(calls++), script.size() - 1);
    return script[i];
}
void note(const char* operation, DeviceHandle* h) {
    g_fake.calls.push_back(std::string(operation) + " " + std::to_string(deviceOf(h)));
    platform::sleepSeconds(0.002);  // a command's time on the line
}

int fakeStart(DeviceHandle* h) {
    note("start", h);
    return answer(g_fake.startAnswers, g_fake.starts);
}
int fakeRead(DeviceHandle* h, ImuData** into) {
    note("read", h);
    const int r = answer(g_fake.readAnswers, g_fake.reads);
    if (r == DEV_OK) *into[0] = g_fake.delivered;
    return r;
}
int fakeGetConfig(DeviceHandle* h, ImuConfig& c) {
    note("get", h);
    c = g_fake.state[static_cast<size_t>(deviceOf(h))];
    return DEV_OK;
}
int fakeSetConfig(DeviceHandle* h, ImuConfig& c) {
    note(("set mode " + std::to_string(c.mode)).c_str(), h);
    const int r = answer(g_fake.setConfigAnswers, g_fake.setConfigs);
    if (r == DEV_OK) g_fake.state[static_cast<size_t>(deviceOf(h))] = c;
    return r;
}

const char* fakeLastError() {
    return g_fake.lastError.c_str();
}

class CoreStationTest : public SelfTestFixture {
  protected:
    CoreStationTest() {
        platform::installTestClock(100.0);
        timeutilResetForTests();
        timeutilSelectBase(3);
        ResetStationTablesForTests();
        g_imuData = {};
        g_fake = {};
    }
    ~CoreStationTest() override {
        ResetStationTablesForTests();
        timeutilResetForTests();
        platform::removeTestClock();
    }
    void imus(int n) {
        g_imuOps.count = n;
        g_imuOps.start = fakeStart;
        g_imuOps.read = fakeRead;
        g_imuOps.getConfig = fakeGetConfig;
        g_imuOps.setConfig = fakeSetConfig;
        g_imuOps.lastError = fakeLastError;
        for (int i = 0; i < n; ++i) {
            g_imuHandles[i] = handleOf(i);
            ImuConfig c{};
            c.sampleCount = 4;
            c.channelSelect = 0x7F;
            c.rate = 100.0 + i;
            g_fake.state.push_back(c);
        }
    }
    CoreStation station;
};

TEST_F(CoreStationTest, TheCurrentImusLatestSampleIsItsFirstSixWordsAndTemperature) {
    imus(2);
    g_currentStation = 1;
    for (int w = 0; w < 9; ++w) g_fake.delivered.words[w] = static_cast<uint16_t>(1000 * (w + 1));
    g_fake.delivered.words[5] = 65535;  // raw counts are unsigned
    g_fake.delivered.temperature = 31.75;
    ImuSample s;
    ASSERT_TRUE(station.readImuSample(s));
    EXPECT_EQ(s.counts, (std::array<int, kImuAxisCount>{1000, 2000, 3000, 4000, 5000, 65535}));
    EXPECT_EQ(s.temperature, 31.75);
    EXPECT_EQ(g_fake.calls, (std::vector<std::string>{"start 1", "read 1", "read 1", "read 1"}));
}

TEST_F(CoreStationTest, AFailedReadKeepsTheOlderSampleAndStartsTheImuAgainNextTime) {
    imus(1);
    g_imuData.words[0] = 777;
    g_imuData.temperature = 12.5;
    g_fake.readAnswers = {0, DEV_OK, DEV_PENDING};
    g_fake.delivered.words[0] = 888;
    g_fake.delivered.temperature = 31.0;
    ImuSample s;
    EXPECT_FALSE(station.readImuSample(s));
    EXPECT_EQ(s.counts[0], 777);
    EXPECT_EQ(s.temperature, 12.5);
    EXPECT_EQ(errorLogMessages(), std::vector<std::string>{"IMU data read error (driver error)"});

    ASSERT_TRUE(station.readImuSample(s));
    EXPECT_EQ(s.counts[0], 888);
    EXPECT_EQ(s.temperature, 31.0);
    EXPECT_EQ(g_fake.calls, (std::vector<std::string>{"start 0", "read 0", "start 0", "read 0", "read 0"}));
}

TEST_F(CoreStationTest, WithoutAnImuAtTheCurrentIndexNothingIsCalled) {
    for (int count : {0, 2}) {
        SCOPED_TRACE(count);
        ResetStationTablesForTests();
        g_fake = {};
        imus(count);
        g_currentStation = 2;
        ImuSample s;
        EXPECT_FALSE(station.readImuSample(s));
        EXPECT_TRUE(g_fake.calls.empty());
    }
}

TEST_F(CoreStationTest, TheTestModeGoesOnEveryImuKeepingTheRestOfItsConfigurationAndComesBack) {
    imus(2);
    station.setImuTestConfig();
    EXPECT_EQ(g_fake.calls, (std::vector<std::string>{"get 0", "set mode 2 0", "get 1", "set mode 2 1"}));
    for (int i = 0; i < 2; ++i) {
        const ImuConfig& c = g_fake.state[static_cast<size_t>(i)];
        EXPECT_EQ(c.mode, 2);
        EXPECT_EQ(c.sampleCount, 4);
        EXPECT_EQ(c.channelSelect, 0x7F);
        EXPECT_EQ(c.rate, 100.0 + i);
    }
    g_fake.calls.clear();
    station.restoreImuConfig();
    EXPECT_EQ(g_fake.calls, (std::vector<std::string>{"set mode 0 0", "set mode 0 1"}));
    EXPECT_EQ(g_fake.state[1].mode, 0);
    EXPECT_EQ(g_fake.state[1].rate, 101.0);
    EXPECT_TRUE(errorLogMessages().empty());
}

TEST_F(CoreStationTest, ARefusedModeChangeIsRetriedAndThenLoggedForEachImu) {
    imus(2);
    g_fake.setConfigAnswers = {0, 0, DEV_PENDING, DEV_OK};  // the first IMU takes it at the fourth call
    EXPECT_TRUE(station.setImuTestConfig().empty());
    EXPECT_EQ(g_fake.state[0].mode, 2);
    EXPECT_TRUE(errorLogMessages().empty());

    g_fake.setConfigs = 0;
    g_fake.setConfigAnswers = {0};
    station.restoreImuConfig();
    EXPECT_EQ(errorLogMessages(),
              (std::vector<std::string>{"IMU set config failure", "IMU set config failure"}));
    EXPECT_EQ(g_fake.state[0].mode, 2) << "the refused IMU stays as it was";
}

// An IMU that does not take the test mode keeps every IMU from starting: the log and the caller
// are told which one refused and why, in the library's words.
TEST_F(CoreStationTest, AnImuThatRefusesTheTestModeIsNamedWithTheLibrarysReason) {
    imus(2);
    g_fake.setConfigAnswers = {DEV_OK, 0};  // the second IMU refuses from then on
    g_fake.lastError = "Failed to set mode for IMU2-0: Requested rate is not supported";
    const std::string line =
        "IMU set config failure: Failed to set mode for IMU2-0: Requested rate is not supported";
    EXPECT_EQ(station.setImuTestConfig(), std::vector<std::string>{line});
    EXPECT_EQ(errorLogMessages(), std::vector<std::string>{line});
    EXPECT_EQ(g_fake.state[0].mode, 2);
    EXPECT_EQ(g_fake.state[1].mode, 0);

    // Without a text from the library the line is the step's own.
    g_fake.setConfigs = 0;
    g_imuOps.lastError = nullptr;
    EXPECT_EQ(station.setImuTestConfig(), std::vector<std::string>{"IMU set config failure"});
}

}  // namespace
