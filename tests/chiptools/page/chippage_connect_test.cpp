// Connect Manually, the VSDP station preselection, and restoring the chip's defaults.
#include <gtest/gtest.h>

#include <chrono>

#include "app/connection/ConnectionRecords.h"
#include "app/shared/StatusLines.h"
#include "chiptools/common/chipglobals.h"
#include "chiptools/protocol/vsdpframes.h"
#include "devlib/serutil.h"
#include "tests/chiptools/page/chippagefixture.h"

namespace chippagetest {
namespace {

const std::vector<uint8_t> kPing0 = {0xA5, 0x00, 0x5B};

// Pings the chip heard before the register read began (its first get-register command).
std::vector<sim::ReceivedFrame> pingsBeforeRead(sim::PtyStrixel& chip) {
    std::vector<sim::ReceivedFrame> pings;
    for (const auto& f : chip.chip().framesReceived()) {
        if (f.bytes.size() > 1 && (f.bytes[1] & 0x0F) == VSDP_CMD_GET_REGISTER) break;
        pings.push_back(f);
    }
    return pings;
}

class ConnectManually : public ChipPageTest {};

struct TimingCase {
    bool slow;
    size_t pings;        // both first pings, the extra pings and the stop-streaming ping of the read
    double waitSeconds;  // w: after opening, and after every ping
};

TEST_F(ConnectManually, PingCountAndWaitsFollowTheMode) {
    const TimingCase cases[] = {
        {false, 2 + 8 + 1, 0.025}, {true, 2 + 0 + 1, 1.0},  // a single echo is enough; every wait is a second
    };
    auto& chip = addChip(1);
    openPage();
    for (const auto& c : cases) {
        g_sxSlowMode = c.slow;
        g_sxPortOpen = false;
        double took = 0;
        for (int attempt = 0; attempt < 3 && !g_sxPortOpen; ++attempt) {
            chip.chip().clearFramesReceived();
            const auto start = std::chrono::steady_clock::now();
            robot().click(page(), IDC_SX_CONNECT_MANUALLY);
            took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        ASSERT_TRUE(g_sxPortOpen) << "slow " << c.slow;
        const auto pings = pingsBeforeRead(chip);
        ASSERT_EQ(pings.size(), c.pings) << "slow " << c.slow;
        for (const auto& p : pings) EXPECT_EQ(p.bytes, kPing0);
        // One wait after opening and one after each of the connect's pings.
        EXPECT_GE(took, static_cast<double>(c.pings) * c.waitSeconds) << "slow " << c.slow;
        EXPECT_EQ(line(0), "Connection: \tSuccess");
    }
}

TEST_F(ConnectManually, AChipMissingTheFourthExtraPingIsNotConnected) {
    auto& chip = addChip(1);
    openPage();
    // Replies: the discarded first echo, the checked echo, then the extra pings' echoes.
    chip.chip().updateFaults([](sim::StrixelFaults& f) { f.dropReply = 2 + 4; });
    g_sxAddress = 0;
    robot().click(page(), IDC_SX_CONNECT_MANUALLY);
    EXPECT_FALSE(g_sxPortOpen);
    EXPECT_EQ(line(3), "No Strixel Detected...");
    EXPECT_EQ(g_sxAddress, 0);
    EXPECT_EQ(pingsBeforeRead(chip).size(), 2u + 4u) << "no ping after the missing echo";
    uint8_t byte = 0;
    EXPECT_EQ(serutilSendBuffer(0, &byte, 1, 0), 0) << "the port is closed";
}

TEST_F(ConnectManually, APortThatDoesNotOpen) {
    addChip(1);
    openPage();
    g_sxPort = 6;  // COM7: nothing there
    g_sxAddress = 4;
    robot().click(page(), IDC_SX_CONNECT_MANUALLY);
    EXPECT_FALSE(g_sxPortOpen);
    EXPECT_EQ(line(1), "Searching...");
    EXPECT_EQ(line(3), "Unable to open port...");
    EXPECT_EQ(g_sxAddress, 4) << "the address stays";
}

TEST_F(ConnectManually, RestoreDefaultsAcknowledgedMovesToAddressZeroAnd115200) {
    sim::StrixelConfig cfg;
    cfg.address = 2;
    cfg.baudDivisor = 1;  // 921600
    auto& chip = addChip(1, cfg);
    openPage();
    robot().select(page(), IDC_SX_BAUD_RATE, 4);
    g_sxAddress = 2;
    ASSERT_TRUE(connectManually());

    onUi([&] { page().RestoreDefaults(); });
    EXPECT_EQ(g_sxAddress, 0);
    EXPECT_EQ(g_sxBaudRate, 115200);
    EXPECT_EQ(page().combo(IDC_SX_BAUD_RATE).curSel(), 4) << "the list keeps the old rate";

    chip.chip().clearFramesReceived();
    onUi([&] { page().SaveRegisters(); });
    ASSERT_TRUE(waitUntil([&] { return !chip.chip().framesReceived().empty(); }, 5000));
    const auto frame = chip.chip().framesReceived().front();
    EXPECT_EQ(frame.bytes, vsdpSetRegister(0, VSDP_REG_SAVE_RESTORE, VSDP_SAVE_REGISTERS).vector());
    EXPECT_EQ(frame.hostBaud, 115200);
    EXPECT_TRUE(g_sxRegistersChanged);
}

TEST_F(ConnectManually, RestoreDefaultsNotAcknowledgedChangesNothing) {
    sim::StrixelConfig cfg;
    cfg.address = 2;
    auto& chip = addChip(1, cfg);
    openPage();
    g_sxAddress = 2;
    ASSERT_TRUE(connectManually());
    chip.chip().updateFaults([](sim::StrixelFaults& f) { f.silent = true; });
    onUi([&] { page().RestoreDefaults(); });
    EXPECT_EQ(g_sxAddress, 2);
    EXPECT_EQ(g_sxBaudRate, 115200);
    EXPECT_EQ(g_sxRegisterView[VSDP_REG_SAVE_RESTORE], VSDP_RESTORE_DEFAULTS) << "the view follows the write";
}

// The station chosen in the standard mode preselects the port; a station index that the VSDP
// table does not cover reads no record.
struct PreselectCase {
    const char* name;
    int vsdpCount;
    int currentStation;
    const char* selectedPort;
    int port;
    int address;
    bool deviceButtons;
};

TEST_F(ConnectManually, StandardModeStationPreselectsItsPort) {
    addChip(2);
    addChip(5);
    const PreselectCase cases[] = {
        {"station 1 on COM5", 2, 1, "5", 4, 3, true},
        {"station past the count", 1, 1, "2", 1, 0, false},
        {"negative station", 2, -1, "2", 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetChipGlobalsForTests();
        ResetConnectionRecordsForTests();
        g_vsdpOps.count = c.vsdpCount;
        g_vsdpInfo[0].header.stationSlot = 1;
        g_vsdpInfo[0].header.address = 1;
        g_vsdpInfo[1].header.stationSlot = 4;
        g_vsdpInfo[1].header.address = 3;
        g_currentStation = c.currentStation;
        g_sxPortOpen = true;  // the station chooser connected the chip
        openPage();
        auto& ports = page().combo(IDC_SX_COMM_PORT);
        EXPECT_EQ(ports.itemText(ports.curSel()), c.selectedPort);
        EXPECT_EQ(g_sxPort, c.port);
        EXPECT_EQ(g_sxAddress, c.address);
        EXPECT_EQ(page().control(IDC_SX_SHOW_REGISTERS).isEnabled(), c.deviceButtons);
        onUi([&] { page().OnDisconnect(); });
    }
}

}  // namespace
}  // namespace chippagetest
