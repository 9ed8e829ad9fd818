// The utilities page's Desk Line hub tests in the standard-mode main dialog over a simulated hub
// with two trackers on a pseudo-terminal: each pass's lines, each tracker's own record, the
// memory sum at each pass's address, the end; and the faults, each with its line and its
// driver-log line. The search finds the station only when it answers within the core's reply
// windows, so these are timing tests.
#include <fstream>
#include <sstream>

#include "app/connection/StationTables.h"
#include "app/shared/AppGlobals.h"
#include "app/shared/DriverErrorLog.h"
#include "tests/stations/utilities/UtilitiesMainFixture.h"

namespace {

constexpr uint32_t kSerialA = 41001;
constexpr uint32_t kSerialB = 52002;

class HubTests : public UtilitiesMainFixture {
  protected:
    // The hub's registers 4 to 17 a pattern of the test's own, beacons in registers 8 to 10.
    sim::PtyStation& hubWithTwoTrackers(int hubType = 9) {
        sim::PtyStation& s = bench.addHubStation(
            1, hubType,
            {tbtest::StationBench::imuImage(12, kSerialA), tbtest::StationBench::imuImage(12, kSerialB)});
        for (uint8_t r = 4; r <= 17; ++r) s.bus().setRegister(0, r, static_cast<uint8_t>(3 * r + 7));
        s.bus().setRegister(0, 4, 0);
        return s;
    }
    bool passFinished(int pass) {
        return onUi([&] { return page().m_hubPassFinished.load() && page().m_hubPass.load() == pass; });
    }
    // Waits for the pass to finish and gives its lines as the main dialog showed them.
    std::vector<std::string> linesOfPass(int pass) {
        EXPECT_TRUE(
            session.robot().waitUntil([&] { return passFinished(pass); }, std::chrono::milliseconds(30000)))
            << "pass " << pass;
        return onUi([&] {
            return std::vector<std::string>(dlg->m_statusText, dlg->m_statusText + kStatusLineCount);
        });
    }
    bool testsEnded() {
        return session.robot().waitUntil([&] { return !pageTimer(); }, std::chrono::milliseconds(30000));
    }
    std::string driverLog() {
        std::ifstream in(work.file(kDriverErrorLogPath));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void start() {
        open();
        click(IDC_UT_DESK_LINE_TESTS);
    }
};

int expectedSum(const std::array<uint8_t, 256>& regs, int address, bool ledWritten) {
    uint8_t b[kHubMemoryBytes];
    for (int i = 0; i < kHubMemoryBytes; ++i) b[i] = regs[static_cast<size_t>(address + i)];
    if (!ledWritten && address <= 4) b[4 - address] = 0;
    return HubMemorySum(b);
}

TEST_F(HubTests, FivePassesOfHubAndTrackersThenTheEnd) {
    sim::PtyStation& s = hubWithTwoTrackers();
    s.bus().setRegister(0, 8, 0x05);  // two beacons
    s.bus().setRegister(0, 9, 0);
    s.bus().setRegister(0, 10, 0);
    start();
    EXPECT_FALSE(pageEnabled());
    EXPECT_FALSE(enabled(IDC_CONNECT));
    EXPECT_TRUE(enabled(IDC_CANCEL_TESTS));
    std::vector<std::vector<std::string>> passes;
    for (int pass = 1; pass <= 6; ++pass) {
        passes.push_back(linesOfPass(pass));
        if (pass < 6)
            session.robot().waitUntil([&] { return !passFinished(pass); }, std::chrono::milliseconds(5000));
    }
    ASSERT_TRUE(testsEnded());
    const auto regs = s.bus().registers(0);
    for (int pass = 1; pass <= 5; ++pass) {
        const auto& l = passes[static_cast<size_t>(pass - 1)];
        EXPECT_EQ(l[2], "DESK LINE HUB TESTS");
        EXPECT_EQ(l[3], "DESKLINE HUB DETECTED: 1") << pass;
        EXPECT_EQ(l[4], "DESKLINE HUB DEVICE VERSION: 55");
        EXPECT_EQ(l[5], "DESKLINE HUB CONNECTED ON PORT: 1");
        EXPECT_EQ(l[7], "HUB MEMORY READ TEST: PASSED");
        EXPECT_EQ(l[8], "HUB MEMORY MATH OUTPUT: " + std::to_string(expectedSum(regs, pass - 1, pass > 1)))
            << pass;
        EXPECT_EQ(l[10], "TRACKER 1 SERIAL NUMBER: " + std::to_string(kSerialA));
        EXPECT_EQ(l[11], "TRACKER 2 SERIAL NUMBER: " + std::to_string(kSerialB));
        // The count is the core's generic one: a station handle per tracker, none for the hub.
        EXPECT_EQ(l[13], "TOTAL DEVICES DETECTED (HUB + TRACKERS): 2");
        EXPECT_EQ(l[14], "TRACKERS DETECTED: 2");
        EXPECT_EQ(l[15], "BEACONS DETECTED: 2");
        EXPECT_EQ(l[16], "");
        EXPECT_EQ(l[17], "TEST ITERATION " + std::to_string(pass) + "/5");
    }
    // The sixth pass does the device work again and shows only the end.
    for (int i = 0; i < kStatusLineCount; ++i) {
        if (i == 2) continue;  // the title
        EXPECT_EQ(passes[5][static_cast<size_t>(i)], i == 17 ? "[ TESTS COMPLETE ]" : "") << i;
    }
    EXPECT_EQ(g_imuCalRecords[0].serial, kSerialA);
    EXPECT_EQ(g_imuCalRecords[1].serial, kSerialB);
    EXPECT_EQ(s.bus().registers(0)[4], 1) << "LED mode 1 on the hub";
    EXPECT_TRUE(enabled(IDC_CONNECT));
    for (int id : {IDC_CANCEL_TESTS, IDC_SHOW_INFO, IDC_SELECT}) EXPECT_FALSE(enabled(id)) << id;
    EXPECT_TRUE(pageEnabled());
    EXPECT_TRUE(portClosed(1, s));
    EXPECT_EQ(onUi([&] { return page().m_hubMemoryAddress.load(); }), 6);
}

TEST_F(HubTests, ATypeFifteenHubGivesItsBeaconCount) {
    sim::PtyStation& s = hubWithTwoTrackers(15);
    s.bus().setRegister(0, 8, 3);
    start();
    const auto l = linesOfPass(1);
    EXPECT_EQ(l[3], "DESKLINE HUB DETECTED: 1");
    EXPECT_EQ(l[7], "HUB MEMORY READ TEST: PASSED");
    EXPECT_EQ(l[15], "BEACONS DETECTED: 3");
    EXPECT_EQ(s.bus().registers(0)[4], 1) << "LED mode 1 on the hub";
}

TEST_F(HubTests, AStaleCancelDoesNotEndANewRun) {
    hubWithTwoTrackers();
    open();
    g_cancelTests = true;
    g_testRunEnded = true;
    click(IDC_UT_DESK_LINE_TESTS);
    linesOfPass(1);
    tick();
    EXPECT_TRUE(session.robot().waitUntil([&] { return passFinished(2); }, std::chrono::milliseconds(30000)))
        << "a second pass follows the first";
    EXPECT_TRUE(pageTimer());
}

struct Fault {
    const char* name;
    int silentRegister;  // -1: none
    bool noHub;
    bool sizeZero;
    int line;
    const char* text;
    const char* logged;  // part of the driver-log line; nullptr: none
};

class HubFaults : public HubTests, public ::testing::WithParamInterface<Fault> {};

TEST_P(HubFaults, EachShowsItsLineAndLogsTheHubsError) {
    const Fault& f = GetParam();
    if (f.noHub) {
        bench.addImu(1, 50, tbtest::StationBench::imuImage(12, kSerialA));
    } else if (f.sizeZero) {
        bench.addHubStation(1, 9, {tbtest::StationBench::noImage()});
    } else {
        sim::PtyStation& s = hubWithTwoTrackers();
        s.bus().updateFaults(0, [&](sim::StationFaults& x) { x.silentRegister = f.silentRegister; });
    }
    start();
    const auto l = linesOfPass(1);
    EXPECT_EQ(l[static_cast<size_t>(f.line)], f.text);
    if (f.noHub) {
        EXPECT_EQ(l[4], "DESKLINE HUB DEVICE VERSION: No Hubs Detected");
        EXPECT_EQ(l[5], "DESKLINE HUB CONNECTED ON PORT: No Hubs Detected");
        EXPECT_EQ(l[7], "HUB MEMORY READ TEST: No Hubs Detected");
        EXPECT_EQ(l[8], "HUB MEMORY MATH OUTPUT: No Hubs Detected");
        EXPECT_EQ(l[10], "TRACKER 1 SERIAL NUMBER: " + std::to_string(kSerialA));
        EXPECT_EQ(l[11], "TRACKER 2 SERIAL NUMBER: No Device Detected");
        EXPECT_EQ(l[15], "BEACONS DETECTED: 0");
        EXPECT_EQ(l[17], "TEST ITERATION 1/5");
        // One pass, then the end at the next tick.
        ASSERT_TRUE(testsEnded());
        EXPECT_EQ(onUi([&] { return page().m_hubPass.load(); }), 1);
    }
    if (f.logged) {
        EXPECT_NE(driverLog().find(f.logged), std::string::npos) << driverLog();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, HubFaults,
    ::testing::Values(
        Fault{"NoHub", -1, true, false, 3, "DESKLINE HUB DETECTED: 0", nullptr},
        Fault{"GetInfoFails", 16, false, false, 16, "[ COMMUNICATION ERROR: COULD NOT GET DEVICE INFO ]",
              "Failed to get power status for"},
        Fault{"MemoryFails", 6, false, false, 16, "[ COMMUNICATION ERROR: COULD NOT READ HUB MEMORY ]",
              "Failed to get memory block at 6 for"},
        Fault{"BeaconsFail", 8, false, false, 15, "BEACONS DETECTED: ERROR CHECKING FOR BEACONS",
              "Failed to get beacon status for"},
        Fault{"ImageOfSizeZero", -1, false, true, 16, "[ COMMUNICATION ERROR: IMU CAL SIZE RETURNED '0' ]",
              nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
