// Connect Manually, the VSDP station preselection, and restoring the chip's defaults.
#include <gtest/gtest.h>

#include "app/connection/ConnectionRecords.h"
#include "app/shared/StatusLines.h"
#include "chiptools/common/ChipGlobals.h"
#include "devlib/vsdp/vsdpframes.h"
#include "tests/chiptools/page/ChipPageFixture.h"

namespace chippagetest {
namespace {

class ConnectManually : public ChipPageTest {};

TEST_F(ConnectManually, APortThatDoesNotOpen) {
    addChip(1);
    openPage();
    g_sxPort = 6;  // COM7: nothing there
    g_sxAddress = 4;
    // The port index counts from 0, so 6 is COM7, while the only chip sits on COM1. Failing at the
    // open leaves the address at 4, unlike a missed echo, which puts it back to 0.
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
    // The host has to use the chip's own rate of 921600 before connecting, or the two could not
    // understand each other.
    robot().select(page(), IDC_SX_BAUD_RATE, 4);
    g_sxAddress = 2;
    ASSERT_TRUE(connectManually());

    onUi([&] { page().RestoreDefaults(); });
    EXPECT_EQ(g_sxAddress, 0);
    EXPECT_EQ(g_sxBaudRate, 115200);
    EXPECT_EQ(page().combo(IDC_SX_BAUD_RATE).curSel(), 4) << "the list keeps the old rate";

    // Earlier frames are dropped so that the first one left is the save command. Its address 0 and
    // the host rate of 115200 show that the new settings are used on the line and not just stored
    // in the globals.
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
    // The chip falls silent only now, since connecting needs its echoes.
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
    // Number of valid records: station 1 is covered by a count of 2 but not by a count of 1.
    int vsdpCount;
    int currentStation;
    const char* selectedPort;
    // Index counting from 0, one less than the number shown in the list: "5" goes with 4.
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
        // Record 0 names COM2, which is also the port selected when no record applies. The address
        // tells the two apart: 1 would mean that the record was read, 0 that it was not.
        g_vsdpInfo[0].header.stationSlot = 1;
        g_vsdpInfo[0].header.address = 1;
        g_vsdpInfo[1].header.stationSlot = 4;
        g_vsdpInfo[1].header.address = 3;
        // Records and station have to be in place before the page opens, as the preselection is
        // checked right after that. Station 1 with two records takes slot 4 and address 3 from
        // record 1, hence COM5.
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
