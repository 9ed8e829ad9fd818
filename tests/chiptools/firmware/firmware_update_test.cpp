// The firmware update against the simulated chip's bootloader, over a pseudo-terminal.
#include "chiptools/firmware/FirmwareUpdate.h"

#include <unistd.h>

#include "chiptools/firmware/FirmwareImage.h"
#include "platform/folders.h"
#include "tests/chiptools/firmware/FirmwareFixture.h"
#include "tests/chiptools/firmware/OverriddenChip.h"

namespace {

using fwtest::Padded;
using fwtest::PatternImage;

class FirmwareUpdate : public fwtest::FirmwareFixture {
  protected:
    // Chooses the file in the dialog and runs the update to its end.
    void RunUpdate(const std::optional<std::string>& path) {
        session_.robot().answerNextFileDialog(path);
        ASSERT_TRUE(host_.runAndWait([this] { FirmwareUpdateThread(host_); }));
    }
    std::string Line(int n) { return g_statusLines.get(n); }
};

TEST(FirmwareImageBlocks, ClosingFlagAndPadding) {
    struct Case {
        size_t offset, length;
        bool closing;
    } cases[] = {
        {4080, 4112, true},   // among the last two, not on a 1024 boundary
        {4096, 4112, false},  // the last block, on a boundary
        {4064, 4112, false},  // too far from the end
        {0, 16, false},       // offset 0 is a multiple of 1024
        {2992, 3000, true},  {2976, 3000, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsClosingBlock(c.offset, c.length), c.closing) << c.offset << "/" << c.length;

    std::vector<uint8_t> image = {1, 2, 3};
    ProgramBlock block = ImageBlock(image, 0);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[2], 3);
    EXPECT_TRUE(std::all_of(block.begin() + 3, block.end(), [](uint8_t b) { return b == 0xFF; }));
}

class FirmwareUpdateSizes : public FirmwareUpdate, public ::testing::WithParamInterface<size_t> {};

TEST_P(FirmwareUpdateSizes, ImageLandsInTheChip) {
    auto& chip = AttachChip();
    const auto image = PatternImage(GetParam());
    RunUpdate(WriteFile("image.vtf", image));

    EXPECT_EQ(chip.chip().programImage(), Padded(image));
    EXPECT_EQ(Line(5), "Programming Target Device . . . [DONE]");
    EXPECT_EQ(Line(7), "CRC Check Succeeded. ");
    EXPECT_EQ(Line(9), "Firmware Upgrade Complete.");
    EXPECT_EQ(Line(11), "[ Please power cycle and reconnect prior to use.] ");
    EXPECT_FALSE(g_sxPortOpen.load());
    EXPECT_EQ(host_.FirmwareFilePath(), files_.file("image.vtf"));
    for (int p : host_.progress()) EXPECT_TRUE(p >= 0 && p <= 100) << p;
    EXPECT_EQ(host_.progress().back(), 0);
}

// 4100: the last block is partial; 4112: a last block on a 1024 boundary.
INSTANTIATE_TEST_SUITE_P(Lengths, FirmwareUpdateSizes, ::testing::Values(0, 3000, 4100, 4112, 65536));

TEST_F(FirmwareUpdate, PercentageLinesAfterEvery512Bytes) {
    AttachChip();
    RunUpdate(WriteFile("image.vtf", PatternImage(3000)));
    // After the blocks at 496, 1008, 1520, 2032 and 2544.
    EXPECT_EQ(host_.historyOf(6),
              (std::vector<std::string>{"Percentage Complete: 17%", "Percentage Complete: 34%",
                                        "Percentage Complete: 51%", "Percentage Complete: 68%",
                                        "Percentage Complete: 85%"}));
}

TEST_F(FirmwareUpdate, RefusedClosingBlockIsNotedAndTheUpdateGoesOn) {
    auto& chip = AttachChip();
    chip.chip().updateFaults([](sim::StrixelFaults& f) { f.refuseBlocks[4080 / 16] = 10; });
    RunUpdate(WriteFile("image.vtf", PatternImage(4112)));
    EXPECT_EQ(Line(9), "Firmware Upgrade Complete.") << "the note is overwritten by the final text";
    bool noted = false;
    for (const auto& u : host_.updates()) noted = noted || u[9] == "Note: Configuration bits not written.";
    EXPECT_TRUE(noted);
    EXPECT_EQ(host_.historyOf(15).back(), "Attempting retry number 9");
}

TEST_F(FirmwareUpdate, RefusedLastBlockOnABoundaryEndsTheUpdate) {
    auto& chip = AttachChip();
    chip.chip().updateFaults([](sim::StrixelFaults& f) { f.refuseBlocks[4096 / 16] = -1; });
    RunUpdate(WriteFile("image.vtf", PatternImage(4112)));
    EXPECT_EQ(Line(14), "ERROR: Ack not received for 'write program memory' command..");
    EXPECT_EQ(Line(15), "- Verify the device is connected.");
    EXPECT_EQ(Line(16), "- Check the comm port settings.");
    EXPECT_EQ(CountFrames(0x0F, VSDP_BOOT_CHECK_CRC, 5), 0u);
    EXPECT_EQ(CountFrames(0x0F, VSDP_BOOT_WRITE_PROGRAM, 21), 256u + 10u);
}

TEST_F(FirmwareUpdate, WrongCrcEndsAtOnce) {
    sim::StrixelConfig cfg;
    cfg.crcRight = false;
    AttachChip(cfg);
    RunUpdate(WriteFile("image.vtf", PatternImage(512)));
    EXPECT_EQ(Line(17), "CRC Check Failed..");
    EXPECT_EQ(CountFrames(0x0F, VSDP_BOOT_CHECK_CRC, 5), 1u);
    EXPECT_EQ(CountFrames(0x0F, VSDP_BOOT_RESET, 5), 0u);
}

TEST_F(FirmwareUpdate, UnacknowledgedUpgradeModeStillSendsTheBlocks) {
    auto& chip = AttachChip();
    chip.chip().updateFaults([](sim::StrixelFaults& f) { f.silent = true; });
    RunUpdate(WriteFile("image.vtf", PatternImage(64)));
    EXPECT_EQ(CountFrames(0x0F, -1, 7), 20u);
    EXPECT_EQ(CountFrames(0x0F, VSDP_BOOT_GET_MODE, 5), 0u);
    EXPECT_EQ(CountFrames(0x0F, VSDP_BOOT_WRITE_PROGRAM, 21), 10u) << "the first block, ten attempts";
    EXPECT_EQ(Line(14), "ERROR: Ack not received for 'write program memory' command..");
}

TEST_F(FirmwareUpdate, StrayByteBeforeABlockAckCostsOneRetryNotTheUpdate) {
    auto& chip = AttachChip();
    const auto image = PatternImage(16384);
    session_.robot().answerNextFileDialog(WriteFile("image.vtf", image));
    host_.StartWorker([this] { FirmwareUpdateThread(host_); });
    // Once blocks are going, one byte slips in ahead of the next acknowledgement: that block's
    // reply reads wrong and its last byte is left over for the retry to discard.
    ASSERT_TRUE(session_.robot().waitUntil([&] { return CountFrames(0x0F, VSDP_BOOT_WRITE_PROGRAM, 21) > 0; },
                                           std::chrono::seconds(60)));
    chip.chip().updateFaults([](sim::StrixelFaults& f) { f.strayBytes = {0x0F}; });
    ASSERT_TRUE(host_.waitIdle());
    EXPECT_EQ(Line(9), "Firmware Upgrade Complete.") << Line(14);
    EXPECT_EQ(CountFrames(0x0F, VSDP_BOOT_WRITE_PROGRAM, 21), image.size() / 16 + 1);
}

TEST_F(FirmwareUpdate, ReplyLeftOverBeforeTheFirstBlockIsNotTakenForItsAck) {
    // 'Get Mode' answered twice: the second reply is still waiting when the first block goes.
    const auto ack = vsdpBootReply(VSDP_BOOT_STATUS_IN_BOOTLOADER).vector();
    std::vector<uint8_t> twice = ack;
    twice.insert(twice.end(), ack.begin(), ack.end());
    fwtest::PtyOverriddenChip chip(ports_, kPort + 1, {{VSDP_BOOT_GET_MODE, twice}});
    const auto image = PatternImage(256);
    RunUpdate(WriteFile("image.vtf", image));
    EXPECT_EQ(Line(9), "Firmware Upgrade Complete.");
    EXPECT_EQ(chip.peer().chip().programImage(), image) << "no block written twice";
}

TEST_F(FirmwareUpdate, GetModeAndResetEndAfterTenFailedTriesWithTheirTexts) {
    struct Case {
        uint8_t op;
        bool answered;  // with a wrong reply; otherwise not at all
        int line;
        const char* text;
    } cases[] = {
        {VSDP_BOOT_GET_MODE, false, 14, "TIMEOUT ERROR: No response to 'Get Mode' command.."},
        {VSDP_BOOT_GET_MODE, true, 14, "INVALID ACK ERROR: Invalid response to 'Get Mode' command.."},
        {VSDP_BOOT_RESET, false, 17, "TIMEOUT ERROR: No Response to 'Reset' command.."},
        {VSDP_BOOT_RESET, true, 17, "INVALID ACK ERROR: Invalid Response to 'Reset' command.."},
    };
    const auto image = PatternImage(64);
    const std::string path = WriteFile("image.vtf", image);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ClearStatusLines(true);
        fwtest::PtyOverriddenChip chip(
            ports_, kPort + 1, {{c.op, c.answered ? fwtest::UnexpectedBootReply() : std::vector<uint8_t>{}}});
        RunUpdate(path);
        EXPECT_EQ(Line(c.line), c.text);
        EXPECT_EQ(chip.peer().overridden(c.op), 10);
        EXPECT_NE(Line(9), "Firmware Upgrade Complete.");
        EXPECT_FALSE(g_sxPortOpen.load());
        if (c.op == VSDP_BOOT_GET_MODE) {
            EXPECT_EQ(Line(15), "- Verify the device is connected.");
            EXPECT_EQ(Line(16), "- Check the comm port settings.");
            EXPECT_TRUE(chip.peer().chip().programImage().empty()) << "no block without the mode";
        } else {
            EXPECT_EQ(Line(7), "CRC Check Succeeded. ");
            EXPECT_EQ(chip.peer().chip().programImage(), image);
        }
        serutilResetForTests();
    }
}

TEST_F(FirmwareUpdate, CancelledDialogChangesNothing) {
    auto& chip = AttachChip();
    const int opens = fwtest::SettledOpenCount(chip);
    RunUpdate(std::nullopt);
    EXPECT_TRUE(g_sxPortOpen.load());
    EXPECT_EQ(chip.chip().openCount(), opens);
    EXPECT_TRUE(host_.toolChanges().empty());
    EXPECT_TRUE(host_.FirmwareFilePath().empty());
}

TEST_F(FirmwareUpdate, UnreadableFileIsReportedBeforeThePortIsTouched) {
    auto& chip = AttachChip();
    const int opens = fwtest::SettledOpenCount(chip);
    RunUpdate(files_.path());  // a folder opens but cannot be read as a file
    EXPECT_EQ(Line(4), "ERROR: Error opening file... [THREAD CLOSED]");
    EXPECT_EQ(chip.chip().openCount(), opens);
    RunUpdate(files_.file("missing.vtf"));
    EXPECT_EQ(Line(4), "ERROR: Error opening file... [THREAD CLOSED]");
    EXPECT_TRUE(chip.chip().framesReceived().empty());
}

TEST_F(FirmwareUpdate, PortThatWillNotOpenIsReported) {
    g_sxPort = 9;  // COM10 maps to nothing
    RunUpdate(WriteFile("image.vtf", PatternImage(16)));
    EXPECT_EQ(Line(3), "ERROR: Failed to open COMM port 10.");
}

TEST_F(FirmwareUpdate, OtherToolsAreDisabledForTheWholeUpdate) {
    AttachChip();
    RunUpdate(WriteFile("image.vtf", PatternImage(32)));
    EXPECT_EQ(host_.toolChanges(), (std::vector<std::pair<bool, bool>>{{false, true}, {true, true}}));
}

TEST_F(FirmwareUpdate, ProgramFolderIsTheCurrentFolderAgainOnEveryWayOut) {
    AttachChip();
    for (const std::optional<std::string>& path :
         {std::optional<std::string>(), std::optional<std::string>(files_.file("missing.vtf"))}) {
        ASSERT_EQ(chdir(files_.path().c_str()), 0);
        RunUpdate(path);
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        EXPECT_EQ(std::string(cwd), platform::programFolder());
    }
}

}  // namespace
