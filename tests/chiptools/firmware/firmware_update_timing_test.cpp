// The firmware update where what lands in the chip counts: the update reads the replies to its
// 'Get Mode' and 'Reset' requests once, 10 ms after each request. A reply later than that reads
// as none, and a 'Get Mode' reply that comes after the next request has gone is taken for the
// first block's acknowledgement, so that block is written again. What these tests see hangs on
// the chip answering within those 10 ms.
#include "tests/chiptools/firmware/FirmwareUpdateFixture.h"

namespace {

using fwtest::FirmwareUpdate;
using fwtest::Padded;
using fwtest::PatternImage;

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

// 4100: the last block is partial; 4112: a last block on a 1024 boundary. An empty image is
// refused before the port is touched (firmware_update_test.cpp).
INSTANTIATE_TEST_SUITE_P(Lengths, FirmwareUpdateSizes, ::testing::Values(16, 3000, 4100, 4112, 65536));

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

TEST_F(FirmwareUpdate, GetModeAndResetEndAfterTenWrongRepliesWithTheirTexts) {
    RunTenFailedTries(VSDP_BOOT_GET_MODE, true, 14,
                      "INVALID ACK ERROR: Invalid response to 'Get Mode' command..");
    RunTenFailedTries(VSDP_BOOT_RESET, true, 17, "INVALID ACK ERROR: Invalid Response to 'Reset' command..");
}

}  // namespace
