// The register read and the connection report on the page, against the simulated chip.
#include <gtest/gtest.h>

#include "app/shared/StatusLines.h"
#include "chiptools/common/ChipGlobals.h"
#include "devlib/serutil.h"
#include "devlib/vsdp/vsdpframes.h"
#include "tests/chiptools/page/ChipPageFixture.h"

namespace chippagetest {
namespace {

// Connects the page to a simulated chip and checks what the report makes of its registers. Some
// tests alter registers before the connection, so the first report already shows them; others
// break or change something afterwards and trigger a second report. Results are read from the
// status lines, the page's register copy g_sxRegisterView, the message boxes and the frames the
// chip received.
class Report : public ChipPageTest {
  protected:
    // Runs prepare before the page opens, because connecting reads the registers and writes the
    // report. The result of connectManually is not checked here: a foreign device type ends
    // disconnected, so a test that needs the port open must check it itself.
    sim::PtyStrixel& connectedChip(const std::function<void(sim::StrixelChip&)>& prepare = {}) {
        auto& chip = addChip(1);
        if (prepare) prepare(chip.chip());
        openPage();
        connectManually();
        return chip;
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> all;
        for (int i = 0; i < kStatusLineCount; ++i) all.push_back(line(i));
        return all;
    }
};

TEST_F(Report, DefaultChip) {
    connectedChip();
    std::vector<std::string> expected(kStatusLineCount);
    expected[0] = "Connection: \tSuccess";
    expected[1] = "Device Type: \tStrixel";
    expected[3] = "Serial Number: \t0095757";
    expected[4] = "Firmware Rev: \t1.52.3.7.3";
    expected[5] = "Hardware Info: \t0.C.2";
    expected[6] = "Cal Date: \t06/12/2025";
    expected[8] = "Port Number: \t1";
    expected[9] = "Baud Rate: \t115200";
    expected[11] = "Packet Type: \t3";
    expected[12] = "Data Rate: \t100 Hz";
    expected[13] = "Sync Enabled: \tNo";
    expected[14] = "Temperature: \t25.0 Celsius";
    expected[15] = "Extrinsic Cal: \tNot Present";
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(page().m_serialNumberText, "0095757");
    EXPECT_EQ(page().m_packetTypeText, "3");
    // The register holds only the low byte of the serial number: 95757 & 0xFF is 13.
    EXPECT_EQ(g_sxRegisterView[VSDP_REG_SERIAL_NUMBER], 95757 & 0xFF);
    EXPECT_FALSE(g_sxRegistersChanged);
    EXPECT_EQ(page().progress(IDC_SX_PROGRESS).pos(), 0);
}

TEST_F(Report, ObsoleteFirmwareAndSerialWithLetters) {
    connectedChip([](sim::StrixelChip& c) {
        // Register 2 is shown before register 1, so 0 and 45 read as 0.45. Registers 12 and 13 are
        // appended to the serial number as characters, and the number then takes six digits,
        // 095757, instead of the seven of the default report.
        c.pokeRegister(1, 45);
        c.pokeRegister(2, 0);
        c.pokeRegister(12, 'X');
        c.pokeRegister(13, 'Y');
    });
    EXPECT_EQ(line(3), "Serial Number: \t095757XY");
    EXPECT_EQ(line(4).rfind("Firmware Rev: \t0.45.", 0), 0u) << line(4);
    EXPECT_EQ(line(19), "WARNING: Obsolete firmware detected!");
    EXPECT_EQ(line(20), "Please upgrate the Strixel firmware for interface compatibility..");
}

TEST_F(Report, ControlBytesInCharacterRegistersShowAsQuestionMarks) {
    connectedChip([](sim::StrixelChip& c) {
        c.pokeRegister(12, 0);
        c.pokeRegister(13, '\r');
        // Register 92 supplies the middle part of the hardware info, the C in the default 0.C.2.
        c.pokeRegister(92, 0);
    });
    EXPECT_EQ(line(3), "Serial Number: \t095757??");
    EXPECT_EQ(line(5), "Hardware Info: \t0.?.2");
}

TEST_F(Report, FactoryPacketTypeRestoresTheChipsDefaults) {
    auto& chip = connectedChip([](sim::StrixelChip& c) { c.pokeRegister(VSDP_REG_PACKET_TYPE, 202); });
    EXPECT_EQ(line(11), "Packet Type: \t3");
    EXPECT_EQ(g_sxRegisterView[VSDP_REG_PACKET_TYPE], 3);
    std::vector<std::vector<uint8_t>> writes;
    // A register write is five bytes long with the register number third. The size test comes
    // first, so shorter frames such as pings are never indexed past their end.
    for (const auto& f : FramesOf(chip))
        if (f.size() == 5 && f[2] == VSDP_REG_SAVE_RESTORE) writes.push_back(f);
    // The whole list is compared, so the restore must come before the save and neither may be
    // repeated.
    EXPECT_EQ(writes, (std::vector<std::vector<uint8_t>>{
                          vsdpSetRegister(0, VSDP_REG_SAVE_RESTORE, VSDP_RESTORE_DEFAULTS).vector(),
                          vsdpSetRegister(0, VSDP_REG_SAVE_RESTORE, VSDP_SAVE_REGISTERS).vector()}));
    EXPECT_TRUE(g_sxRegistersChanged) << "the next report reads all registers again";
    EXPECT_EQ(chip.chip().registers()[VSDP_REG_PACKET_TYPE], 3) << "the chip took its defaults";
}

TEST_F(Report, ARegisterThatFailsItsReadsStopsTheReport) {
    auto& chip = connectedChip();
    // The chip falls silent only after connecting; otherwise the connection itself would fail and
    // no register read would be reached.
    chip.chip().updateFaults([](sim::StrixelFaults& f) { f.silent = true; });
    robot().click(page(), IDC_SX_SHOW_REGISTERS);
    EXPECT_EQ(line(26), "Failed to read device register 0 (6 comm. errors)");
    EXPECT_EQ(line(0), "");
    EXPECT_TRUE(g_sxPortOpen) << "still connected";
}

TEST_F(Report, ALineTwentySixTextStaysThroughAReport) {
    connectedChip();
    g_statusLines.set(26, "Calibration saved.");
    onUi([&] { page().ShowConnectionReport(true); });
    EXPECT_EQ(line(0), "Connection: \tSuccess");
    EXPECT_EQ(line(26), "Calibration saved.");
}

TEST_F(Report, AnotherDeviceTypeDisconnects) {
    connectedChip([](sim::StrixelChip& c) { c.pokeRegister(VSDP_REG_DEVICE_TYPE, 23); });
    EXPECT_EQ(line(26), "Error: Device type does not equal Strixel.");
    EXPECT_EQ(line(0), "");
    EXPECT_FALSE(g_sxPortOpen);
    EXPECT_FALSE(page().control(IDC_SX_SHOW_REGISTERS).isEnabled());
}

TEST_F(Report, StreamingThatCannotBeStoppedGivesItsBox) {
    connectedChip();
    ASSERT_TRUE(g_sxPortOpen);
    onUi([&] {
        // The close, the flag and the report run in one call on the UI thread, so no other page
        // work comes between them. The flag makes the report read all registers again.
        serutilClose(g_sxPort);  // the ping cannot go out
        g_sxRegistersChanged = true;
        page().ShowConnectionReport(true);
    });
    const auto shown = boxes();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text, "Could not stop streaming...");
    EXPECT_EQ(line(1), "Getting device info...") << "no report written";
}

}  // namespace
}  // namespace chippagetest
