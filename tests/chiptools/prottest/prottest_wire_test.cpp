// What the command interface puts on the wire and reads back, against the simulated chip and a
// bare line: each preset's exact frame, typed commands and their input checks, APPEND CS, and
// the response text (cut at 4096 bytes a read).
#include <gtest/gtest.h>

#include <algorithm>

#include "devlib/vsdp/vsdp.h"
#include "devlib/vsdp/vsdpframes.h"
#include "tests/chiptools/prottest/ProtTestFixture.h"

namespace prottest {
namespace {

// These are COM numbers; g_sxPort takes the number less one.
constexpr int kChipCom = 3;
constexpr int kLineCom = 5;

class PresetsOnTheWire : public ProtTestTest {};

// The expected calibration frame comes from vsdpCalBlock, because it contains the access code in
// force and cannot be written as a constant. The other six are spelled out byte by byte.
TEST_F(PresetsOnTheWire, EachPresetSendsItsExactFrameAndTheChipTakesIt) {
    auto& chip = addChip(kChipCom);
    g_sxPort = kChipCom - 1;
    open();
    ASSERT_TRUE(portOpenFlag());
    const Bytes expected[] = {
        {0xA5, 0x00, 0x5B},
        {0xA5, 0x05, 0x56},
        {0xA5, 0x02, 0x0E, 0x08, 0x43},
        {0xA5, 0x02, 0x0F, 0x0A, 0x40},
        {0xA5, 0x08, 0x04, 0x4F},
        {0xA5, 0x04, 0xFF, 0xFF, 0x01, 0x00, 0x58},
        vsdpCalBlock(0, 0xFF, nullptr, VSDP_CAL_OP_SAVE).vector(),
    };
    for (int i = 0; i < 7; ++i) {
        // Each click is measured from its own starting count. Without it the wait would end at
        // once on the previous preset's frame, and the comparison could run before the new one
        // arrives.
        const size_t before = chip.chip().framesReceived().size();
        sendPreset(i);
        EXPECT_EQ(lastFrameAfter(chip, before), expected[i]) << "preset " << i;
    }
    // Seven clicks and seven frames also show that opening the dialog sends nothing to the chip.
    EXPECT_EQ(chip.chip().framesReceived().size(), 7u) << "one frame a click, nothing else";
}

TEST_F(PresetsOnTheWire, CalibrationSaveIsAcknowledgedByTheChip) {
    auto& chip = addChip(kChipCom);
    g_sxPort = kChipCom - 1;
    open();
    sendPreset(6);
    // The reply is ten bytes, which become the 20 hex digits checked below. Reading before all ten
    // are in could show a cut reply.
    ASSERT_TRUE(waitForInput(10));
    robot().click(*dlg, IDC_PT_READ_RESPONSE);
    // Echo 0C, status 01, block FF: the chip took the access code the preset carries.
    EXPECT_EQ(responseText().substr(0, 6), "0c01ff") << responseText();
    EXPECT_EQ(responseText().size(), 20u);
    // The saved blocks must equal the current ones, so the save took effect and was not merely
    // acknowledged.
    EXPECT_EQ(chip.chip().savedCalBlocks(), chip.chip().calBlocks());
}

TEST_F(PresetsOnTheWire, ChangingNothingSendsTheFirstPreset) {
    auto& chip = addChip(kChipCom);
    g_sxPort = kChipCom - 1;
    open();
    robot().click(*dlg, IDC_PT_SEND_PRESET);
    EXPECT_EQ(lastFrameAfter(chip, 0), (Bytes{0xA5, 0x00, 0x5B}));
}

// A bare line does not answer or interpret anything, so tests can compare exactly the bytes that
// SEND wrote. The dialog is already open on it when a test body starts.
class TypedCommands : public ProtTestTest {
  protected:
    void SetUp() override {
        ProtTestTest::SetUp();
        line = &addLine(kLineCom);
        g_sxPort = kLineCom - 1;
        open();
        ASSERT_TRUE(portOpenFlag());
    }
    tbtest::PtyPair* line = nullptr;
};

// The count is checked over the whole text, so spaces and line ends count as digits: "a5 00 5b"
// and "a5005b\r\n" both have eight characters, pass the odd test and fail as not hex.
TEST_F(TypedCommands, BadHexShowsItsBoxAndSendsNothing) {
    struct Case {
        std::string text, message;
    } cases[] = {
        {"a50", "Invalid Command: Odd number of hex digits"},
        {"a5005", "Invalid Command: Odd number of hex digits"},
        {"a5 00 5b", "Invalid Command: Not all digits are hex values"},
        {"0xa500", "Invalid Command: Not all digits are hex values"},
        {"a5005g", "Invalid Command: Not all digits are hex values"},
        {"a5005b\r\n", "Invalid Command: Not all digits are hex values"},
    };
    for (const auto& c : cases) {
        // Boxes add up over the session, so each case looks for exactly one more than before.
        const size_t before = boxes().size();
        sendCommand(c.text);
        const auto shown = boxes();
        ASSERT_EQ(shown.size(), before + 1) << c.text;
        EXPECT_EQ(shown.back().text, c.message) << c.text;
        EXPECT_EQ(shown.back().caption, "Command Input Error") << c.text;
        EXPECT_EQ(line->read(64, 0.1), "") << c.text;
    }
}

TEST_F(TypedCommands, GoodHexOfEitherCaseGoesOutAsBytes) {
    sendCommand("A5005B");
    // The explicit length is needed because the second byte is zero and would end a plain string
    // literal.
    EXPECT_EQ(line->readExactly(3), std::string("\xA5\x00\x5B", 3));
    sendCommand("");  // no bytes, and no complaint
    // The next bytes on the line are ff80, which shows that the empty command before it put
    // nothing there.
    sendCommand("ff80");
    EXPECT_EQ(line->readExactly(2), std::string("\xFF\x80", 2));
    EXPECT_TRUE(boxes().empty());
}

// 3000 bytes make 6000 typed digits. The cast wraps at 256, so every byte value occurs, zero
// included.
TEST_F(TypedCommands, LongTextIsSentWhole) {
    std::string text, bytes;
    for (int i = 0; i < 3000; ++i) {
        text += hexOf(std::string(1, static_cast<char>(i)));
        bytes.push_back(static_cast<char>(i));
    }
    sendCommand(text);
    EXPECT_EQ(line->readExactly(bytes.size(), 20.0), bytes);
}

TEST_F(TypedCommands, AppendCsShowsTheChecksummedText) {
    struct Case {
        std::string text, result;
    } cases[] = {
        {"a500", "a5005b"},
        {"0xa500", "0xa5005b"},
        {"a5005b", "a5005b00"},
        {"a50", "a505b"},
    };
    for (const auto& c : cases) {
        robot().type(*dlg, IDC_PT_COMMAND, c.text);
        robot().click(*dlg, IDC_PT_APPEND_CS);
        EXPECT_EQ(commandText(), c.result) << c.text;
    }
    // The last text has an odd digit count: SEND still refuses it.
    robot().click(*dlg, IDC_PT_SEND_COMMAND);
    // This must be an ASSERT, since back() on an empty list is undefined.
    ASSERT_FALSE(boxes().empty());
    EXPECT_EQ(boxes().back().text, "Invalid Command: Odd number of hex digits");
    EXPECT_EQ(line->read(64, 0.1), "");
}

class ChipResponse : public ProtTestTest {};

// Register 16 is set first: A5 + 02 + 10 + 02 = B9, so 47 is appended, and the chip answers with
// the single byte 02.
TEST_F(ChipResponse, AppendCsMakesAFrameTheChipAcceptsAndItsReplyIsShown) {
    auto& chip = addChip(kChipCom);
    g_sxPort = kChipCom - 1;
    open();
    EXPECT_EQ(responseText(), "( No Data Received )");

    robot().type(*dlg, IDC_PT_COMMAND, "a5021002");  // set register 16 (packet type) to 2
    robot().click(*dlg, IDC_PT_APPEND_CS);
    EXPECT_EQ(commandText(), "a502100247");
    robot().click(*dlg, IDC_PT_SEND_COMMAND);
    ASSERT_TRUE(waitForInput(1));
    robot().click(*dlg, IDC_PT_READ_RESPONSE);
    EXPECT_EQ(responseText(), "02");
    EXPECT_EQ(chip.chip().registers()[VSDP_REG_PACKET_TYPE], 2);

    robot().type(*dlg, IDC_PT_COMMAND, "A5010F");  // get register 15
    robot().click(*dlg, IDC_PT_APPEND_CS);
    robot().click(*dlg, IDC_PT_SEND_COMMAND);
    ASSERT_TRUE(waitForInput(3));
    robot().click(*dlg, IDC_PT_READ_RESPONSE);
    // The reply holds the echoed command 01, the value 0A (10) and F5; the three add up to 0x100.
    EXPECT_EQ(responseText(), "010af5");

    robot().click(*dlg, IDC_PT_READ_RESPONSE);
    EXPECT_EQ(responseText(), "") << "a read takes the bytes away";
}

TEST_F(ChipResponse, OneReadShowsAtMost4096BytesAndTheRestWaitsForTheNext) {
    auto& line = addLine(kLineCom);
    g_sxPort = kLineCom - 1;
    open();
    std::string sent;
    // Steps of 7 run through all 256 values before repeating, so a lost, doubled or swapped byte
    // changes the text.
    for (int i = 0; i < 10000; ++i) sent.push_back(static_cast<char>((i * 7 + 0x80) & 0xFF));
    ASSERT_TRUE(line.write(sent));

    // The line holds a little under 4096 bytes at a time; each read takes what is there and
    // what follows while it reads, up to its limit.
    std::string shown;
    size_t longest = 0;
    // The limit of 100 reads ends the loop even if bytes go missing; the comparison after it then
    // fails instead of the test hanging.
    for (int reads = 0; reads < 100 && shown.size() < hexOf(sent).size(); ++reads) {
        // Two hex digits stand for one byte, hence the division. The smaller number matters at the
        // end: after two full reads 10000 - 8192 = 1808 bytes remain, and waiting for 4095 would
        // run into the time limit.
        ASSERT_TRUE(waitForInput(std::min<int>(4095, static_cast<int>(sent.size() - shown.size() / 2))));
        robot().click(*dlg, IDC_PT_READ_RESPONSE);
        const std::string text = responseText();
        EXPECT_LE(text.size(), 8192u);
        longest = std::max(longest, text.size());
        shown += text;
    }
    EXPECT_EQ(shown, hexOf(sent)) << "every byte once, in order";
    // At least one read has to reach the limit, otherwise the check inside the loop would pass
    // without the cut ever being tried.
    EXPECT_EQ(longest, 8192u) << "a read stops at 4096 bytes";
}

}  // namespace
}  // namespace prottest
