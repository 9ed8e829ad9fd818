// The firmware update against the simulated chip's bootloader, over a pseudo-terminal.
#include "chiptools/firmware/FirmwareUpdate.h"

#include <sys/stat.h>
#include <unistd.h>

#include "chiptools/firmware/FirmwareImage.h"
#include "platform/folders.h"
#include "tests/chiptools/firmware/FirmwareUpdateFixture.h"

namespace {

using fwtest::Padded;
using fwtest::PatternImage;

using fwtest::FirmwareUpdate;

// A block counts as closing when it starts within the last 32 bytes and its offset is no multiple
// of 1024. In an image of 3000 bytes, 2992 is 8 bytes from the end and 2976 is 24, so both close;
// 4064 in 4112 is 48 away and does not.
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

    // A short image still yields a whole block: its three bytes come first and the rest is filled
    // with 0xFF, not zero.
    std::vector<uint8_t> image = {1, 2, 3};
    ProgramBlock block = ImageBlock(image, 0);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[2], 3);
    EXPECT_TRUE(std::all_of(block.begin() + 3, block.end(), [](uint8_t b) { return b == 0xFF; }));
}

TEST_F(FirmwareUpdate, PercentageLinesAfterEvery512Bytes) {
    AttachChip();
    // The figures match the bytes done at the end of each reported block: the block at 496 ends at
    // 512, and 512 of 3000 is 17.07%, shown as 17. After 2560 the next step would be 3072, past
    // the end, so there are five lines.
    RunUpdate(WriteFile("image.vtf", PatternImage(3000)));
    // After the blocks at 496, 1008, 1520, 2032 and 2544.
    EXPECT_EQ(host_.historyOf(6),
              (std::vector<std::string>{"Percentage Complete: 17%", "Percentage Complete: 34%",
                                        "Percentage Complete: 51%", "Percentage Complete: 68%",
                                        "Percentage Complete: 85%"}));
}

TEST_F(FirmwareUpdate, WrongCrcEndsAtOnce) {
    sim::StrixelConfig cfg;
    cfg.crcRight = false;
    AttachChip(cfg);
    RunUpdate(WriteFile("image.vtf", PatternImage(512)));
    EXPECT_EQ(Line(17), "CRC Check Failed..");
    // A single request shows that a wrong checksum is not retried, unlike an unacknowledged block,
    // and the absence of a reset frame shows that the update stopped there.
    EXPECT_EQ(CountFrames(0x0F, VSDP_BOOT_CHECK_CRC, 5), 1u);
    EXPECT_EQ(CountFrames(0x0F, VSDP_BOOT_RESET, 5), 0u);
}

TEST_F(FirmwareUpdate, UnacknowledgedUpgradeModeStillSendsTheBlocks) {
    auto& chip = AttachChip();
    chip.chip().updateFaults([](sim::StrixelFaults& f) { f.silent = true; });
    RunUpdate(WriteFile("image.vtf", PatternImage(64)));
    // Twenty unanswered requests do not end the update: it skips 'Get Mode' and goes on to the
    // blocks, where the missing acknowledgement finally stops it.
    EXPECT_EQ(CountFrames(0x0F, -1, 7), 20u);
    EXPECT_EQ(CountFrames(0x0F, VSDP_BOOT_GET_MODE, 5), 0u);
    EXPECT_EQ(CountFrames(0x0F, VSDP_BOOT_WRITE_PROGRAM, 21), 10u) << "the first block, ten attempts";
    EXPECT_EQ(Line(14), "ERROR: Ack not received for 'write program memory' command..");
}

TEST_F(FirmwareUpdate, GetModeAndResetEndAfterTenUnansweredTriesWithTheirTexts) {
    // The false stands for no reply at all; the timing tests pass true for wrong replies, which
    // end in a different text on the same status line.
    RunTenFailedTries(VSDP_BOOT_GET_MODE, false, 14, "TIMEOUT ERROR: No response to 'Get Mode' command..");
    RunTenFailedTries(VSDP_BOOT_RESET, false, 17, "TIMEOUT ERROR: No Response to 'Reset' command..");
}

TEST_F(FirmwareUpdate, CancelledDialogChangesNothing) {
    auto& chip = AttachChip();
    // The baseline is taken once the count has settled, so that an open from attaching the chip is
    // not mistaken for one made by the update.
    const int opens = fwtest::SettledOpenCount(chip);
    RunUpdate(std::nullopt);
    EXPECT_TRUE(g_sxPortOpen.load());
    EXPECT_EQ(chip.chip().openCount(), opens);
    EXPECT_TRUE(host_.toolChanges().empty());
    EXPECT_TRUE(host_.FirmwareFilePath().empty());
}

// Refused like a file that cannot be read, before the port is touched: nothing to write, more
// than the chip's program memory holds, or a file that is not a regular one (a FIFO would hold
// the update until some writer opened it).
TEST_F(FirmwareUpdate, ImageThatCannotBeProgrammedIsRefusedBeforeThePortIsTouched) {
    auto& chip = AttachChip();
    const int opens = fwtest::SettledOpenCount(chip);
    // The file starts empty and truncate extends it to one byte over the limit, which gives it the
    // size without writing that much data.
    const std::string tooLarge = WriteFile("large.vtf", {});
    ASSERT_EQ(::truncate(tooLarge.c_str(), static_cast<off_t>(VSDP_IMAGE_MAX_BYTES + 1)), 0);
    const std::string fifo = files_.file("fifo.vtf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // /dev/zero never reaches an end of file, so a reader that relied on one would not return.
    const std::pair<const char*, std::string> cases[] = {
        {"a folder", files_.path()},
        {"a missing file", files_.file("missing.vtf")},
        {"an empty file", WriteFile("empty.vtf", {})},
        {"a file larger than the program memory", tooLarge},
        {"a FIFO", fifo},
        {"a device", "/dev/zero"},
    };
    for (const auto& [what, path] : cases) {
        SCOPED_TRACE(what);
        ClearStatusLines(true);
        g_sxPortOpen = true;
        RunUpdate(path);
        EXPECT_EQ(Line(4), "ERROR: Error opening file... [THREAD CLOSED]");
        EXPECT_NE(Line(9), "Firmware Upgrade Complete.");
        EXPECT_EQ(chip.chip().openCount(), opens);
    }
    EXPECT_TRUE(chip.chip().framesReceived().empty());
}

TEST(FirmwareImageFile, OnlyARegularFileWithinTheBoundIsRead) {
    tbtest::TempDir dir;
    const std::string regular = dir.write("image.vtf", std::string(100, '\x5A'));
    const std::string link = dir.file("link.vtf");
    ASSERT_EQ(::symlink(regular.c_str(), link.c_str()), 0);
    const std::string fifo = dir.file("fifo.vtf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    struct Case {
        std::string path;
        // The bound is inclusive: the 100-byte file is read at 100 and refused at 99.
        size_t bound;
        bool read;
    } cases[] = {
        {regular, 1000, true},      {regular, 100, true},
        {regular, 99, false},       {link, 1000, true},
        {fifo, 1000, false},        {dir.path(), 1000, false},
        {"/dev/zero", 1000, false}, {dir.file("none"), 1000, false},
    };
    for (const Case& c : cases) {
        // The three bytes already in the vector must not survive: a successful read replaces them,
        // giving 100 and not 103, and a refused one leaves the vector empty.
        std::vector<uint8_t> image{1, 2, 3};
        EXPECT_EQ(ReadImageFile(c.path, image, c.bound), c.read) << c.path << " bound " << c.bound;
        EXPECT_EQ(image.size(), c.read ? 100u : 0u) << c.path;
    }
}

TEST_F(FirmwareUpdate, PortThatWillNotOpenIsReported) {
    g_sxPort = 9;  // COM10 maps to nothing
    // The image has to be a good one, because a file that cannot be read ends the update before
    // the port is tried.
    RunUpdate(WriteFile("image.vtf", PatternImage(16)));
    EXPECT_EQ(Line(3), "ERROR: Failed to open COMM port 10.");
}

TEST_F(FirmwareUpdate, OtherToolsAreDisabledForTheWholeUpdate) {
    AttachChip();
    RunUpdate(WriteFile("image.vtf", PatternImage(32)));
    // The whole list is compared, so a further change in the middle of the update would fail the
    // test too.
    EXPECT_EQ(host_.toolChanges(), (std::vector<std::pair<bool, bool>>{{false, true}, {true, true}}));
}

TEST_F(FirmwareUpdate, ProgramFolderIsTheCurrentFolderAgainOnEveryWayOut) {
    AttachChip();
    for (const std::optional<std::string>& path :
         {std::optional<std::string>(), std::optional<std::string>(files_.file("missing.vtf"))}) {
        // Moving to another folder first makes the check below meaningful: it passes only if the
        // run itself goes back to the program folder.
        ASSERT_EQ(chdir(files_.path().c_str()), 0);
        RunUpdate(path);
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        EXPECT_EQ(std::string(cwd), platform::programFolder());
    }
}

}  // namespace
