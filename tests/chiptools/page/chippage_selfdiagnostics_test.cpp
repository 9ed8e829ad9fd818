// Run Self-Diagnostics: the built-in test, its echo, the re-read and the result rows.
#include <gtest/gtest.h>

#include "app/shared/StatusLines.h"
#include "chiptools/common/ChipGlobals.h"
#include "devlib/serutil.h"
#include "devlib/vsdp/vsdpframes.h"
#include "tests/chiptools/page/ChipPageFixture.h"

namespace chippagetest {
namespace {

// Runs the chip's built-in test through the page's button and checks the rows or the error it
// leaves on the status lines. Each test connects first and sets its faults afterwards, so that
// they hit the diagnostic command and not the connection. A wrong or late echo closes the port but
// leaves the buttons enabled.
class SelfDiagnostics : public ChipPageTest {
  protected:
    sim::PtyStrixel& connect(const sim::StrixelConfig& cfg = {}) {
        auto& chip = addChip(1, cfg);
        openPage();
        EXPECT_TRUE(connectManually());
        return chip;
    }
};

TEST_F(SelfDiagnostics, AllPass) {
    auto& chip = connect();
    // Drops the frames of the connection, so that the first one left is the diagnostic command.
    chip.chip().clearFramesReceived();
    robot().click(page(), IDC_SX_RUN_SELF_DIAGNOSTICS);
    ASSERT_FALSE(FramesOf(chip).empty());
    EXPECT_EQ(FramesOf(chip).front(), (std::vector<uint8_t>{0xA5, 0x08, 0x04, 0x4F}));
    EXPECT_EQ(line(2), "Detailed Error Flags");
    EXPECT_EQ(line(3), "Configuration Registers: 36-43");
    EXPECT_EQ(line(5), "  QBIT/TBIT Results 0: \tPass (Bits = 00000000)");
    EXPECT_EQ(line(9), "  System Status:       \tPass (Bits = 00000000)");
    EXPECT_EQ(line(12), "  Processing Status:   \tPass (Bits = 00000000)");
    EXPECT_EQ(line(16), "Refer to Strixel ICD for meaning of individual bit failures. . .");
    EXPECT_EQ(line(0), "") << "the report is replaced by the results";
    EXPECT_TRUE(g_sxPortOpen);
}

TEST_F(SelfDiagnostics, SetBitsFailTheirRows) {
    sim::StrixelConfig cfg;
    cfg.tbitResults = {0, 0x81, 0, 0, 0x05, 0, 0, 0xFF};
    connect(cfg);
    robot().click(page(), IDC_SX_RUN_SELF_DIAGNOSTICS);
    EXPECT_EQ(line(5), "  QBIT/TBIT Results 0: \tPass (Bits = 00000000)");
    EXPECT_EQ(line(6), "  QBIT/TBIT Results 1: \tFail (Bits = 10000001)");
    EXPECT_EQ(line(9), "  System Status:       \tFail (Bits = 00000101)");
    EXPECT_EQ(line(12), "  Processing Status:   \tFail (Bits = 11111111)");
}

TEST_F(SelfDiagnostics, WrongAcknowledgementClosesThePort) {
    auto& chip = connect();
    chip.chip().updateFaults([](sim::StrixelFaults& f) { f.wrongEchoReplies = 1; });
    robot().click(page(), IDC_SX_RUN_SELF_DIAGNOSTICS);
    EXPECT_EQ(line(4), "INVALID ACK ERROR: Invalid Response to the diagnostic command..");
    EXPECT_FALSE(g_sxPortOpen);
    uint8_t byte = 0;
    // Index 0 is COM1, the chip's port; sending one byte reports 0 bytes sent.
    EXPECT_EQ(serutilSendBuffer(0, &byte, 1, 0), 0) << "the port is closed";
    EXPECT_TRUE(page().control(IDC_SX_RUN_SELF_DIAGNOSTICS).isEnabled()) << "buttons stay as they were";
}

TEST_F(SelfDiagnostics, LateEchoTimesOutAfterFiveSeconds) {
    auto& chip = connect();
    // The delay must exceed the page's five-second wait. At 6500 ms the echo comes too late, and
    // the check for at least 4900 ms leaves 100 ms of slack for timing.
    chip.chip().updateFaults([](sim::StrixelFaults& f) { f.replyDelayMs = 6500; });
    const auto start = std::chrono::steady_clock::now();
    robot().click(page(), IDC_SX_RUN_SELF_DIAGNOSTICS);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4900));
    EXPECT_EQ(line(4), "TIMEOUT ERROR: No Response to the diagnostic command..");
    EXPECT_FALSE(g_sxPortOpen);

    // Later tools find the chip disconnected.
    robot().click(page(), IDC_SX_SHOW_REGISTERS);
    ASSERT_FALSE(boxes().empty());
    EXPECT_EQ(boxes().back().caption, "Not Connected");
}

}  // namespace
}  // namespace chippagetest
