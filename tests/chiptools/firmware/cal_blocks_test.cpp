// The calibration-block transfer between the simulated chip and a file.
#include "chiptools/firmware/CalBlockTransfer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "tests/chiptools/firmware/FirmwareFixture.h"
#include "tests/support/readwatch.h"

namespace {

using fwtest::PatternImage;

class CalBlocks : public fwtest::FirmwareFixture {
  protected:
    void SetUp() override {
        FirmwareFixture::SetUp();
        // The output file is named without a folder, so the current folder must be files_ for
        // files_.read to find it.
        ASSERT_NE(getcwd(oldCwd_, sizeof oldCwd_), nullptr);
        ASSERT_EQ(chdir(files_.path().c_str()), 0);
    }
    void TearDown() override {
        ASSERT_EQ(chdir(oldCwd_), 0);
        FirmwareFixture::TearDown();
    }
    // The answer is queued before the call because the file dialog opens inside it; nullopt stands
    // for a cancelled dialog.
    void LCal(const std::optional<std::string>& path) {
        session_.robot().answerNextFileDialog(path);
        session_.onUi([this] { WriteCalBlocksFromFile(host_); });
    }
    size_t CalRequests(uint8_t op) {
        size_t n = 0;
        for (const auto& f : chip_->chip().framesReceived())
            if (f.bytes.size() == 15 && f.bytes[1] == 0x0C && f.bytes[13] == op) ++n;
        return n;
    }
    char oldCwd_[4096] = {};
};

TEST_F(CalBlocks, ReadWritesEveryBlockOfTheChip) {
    auto& chip = AttachChip();
    // Give the chip blocks of its own first.
    LCal(WriteFile("cal.bin", PatternImage(1536)));
    ASSERT_EQ(g_statusLines.get(4), "Calibration Update Complete");
    EXPECT_EQ(session_.onUi([this] { return ReadCalBlocksToFile(host_); }), 0);
    const std::string out = files_.read(kCalBlockOutputFile);
    ASSERT_EQ(out.size(), 1536u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), chip.chip().calBlocks());
}

// A set with a block that was not read never replaces the last copy; the blocks not read are
// counted.
TEST_F(CalBlocks, BadRepliesKeepTheLastCopyAndAreCounted) {
    auto& chip = AttachChip();
    LCal(WriteFile("cal.bin", PatternImage(1536)));
    const std::string lastCopy(1536, '\x5A');
    files_.write(kCalBlockOutputFile, lastCopy);
    // Set only after LCal, so that the two corrupted replies fall on the read and not on the
    // update requests before it.
    chip.chip().updateFaults([](sim::StrixelFaults& f) { f.corruptReplies = 2; });
    EXPECT_EQ(session_.onUi([this] { return ReadCalBlocksToFile(host_); }), 2);
    EXPECT_EQ(files_.read(kCalBlockOutputFile), lastCopy);
    EXPECT_EQ(g_statusLines.get(4), "ERROR: 2 calibration block(s) not read; calFileOut.bin kept as it was.");
}

TEST_F(CalBlocks, WriteSendsTheWholeBlocksAndSaves) {
    struct Case {
        size_t length;
        // Only whole 6-byte blocks count, up to 256: 1540 leaves 4 bytes over, 5 gives no block
        // but still a save, and 1542 holds a 257th block that is not sent.
        size_t updates;
    } cases[] = {{1536, 256}, {1540, 256}, {5, 0}, {1542, 256}, {kMaxCalBlockFileBytes, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // The base SetUp is named on purpose: this class's own would store the temporary folder in
        // oldCwd_, and TearDown could not go back.
        FirmwareFixture::SetUp();
        auto& chip = AttachChip();
        const auto file = PatternImage(c.length);
        LCal(WriteFile("cal.bin", file));
        EXPECT_EQ(g_statusLines.get(4), "Calibration Update Complete");
        EXPECT_EQ(CalRequests(VSDP_CAL_OP_UPDATE), c.updates);
        EXPECT_EQ(CalRequests(VSDP_CAL_OP_SAVE), 1u);
        EXPECT_TRUE(g_sxPortOpen.load());
        // The 5-byte file has no 1536 bytes to compare; begin() + 1536 would run past its end.
        if (c.updates == 256) {
            EXPECT_EQ(chip.chip().savedCalBlocks(), std::vector<uint8_t>(file.begin(), file.begin() + 1536));
        }
    }
}

TEST_F(CalBlocks, UnansweredUpdateDisconnects) {
    auto& chip = AttachChip();
    // 60 bytes make 10 blocks; the third update gets no reply, so the other seven and the save are
    // never sent.
    chip.chip().updateFaults([](sim::StrixelFaults& f) { f.dropReply = 3; });
    LCal(WriteFile("cal.bin", PatternImage(60)));
    EXPECT_EQ(g_statusLines.get(4), "TIMEOUT ERROR: No Response to 'Update Cal' command..");
    EXPECT_FALSE(g_sxPortOpen.load());
    EXPECT_EQ(CalRequests(VSDP_CAL_OP_UPDATE), 3u);
    EXPECT_EQ(CalRequests(VSDP_CAL_OP_SAVE), 0u);
}

TEST_F(CalBlocks, AFileThatIsNotARegularOneIsRefusedWithoutWaitingForAWriter) {
    AttachChip();
    const std::string fifo = files_.file("fifo.bin");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Opening a FIFO to read can block until a writer comes, and /dev/zero never ends.
    for (const std::string& path : {fifo, std::string("/dev/zero"), files_.path()}) {
        SCOPED_TRACE(path);
        // Cleared for each path, or the same text left by the path before would pass the check.
        ClearStatusLines(true);
        LCal(path);
        EXPECT_EQ(g_statusLines.get(4), "ERROR: Error opening file...");
    }
    EXPECT_TRUE(chip_->chip().framesReceived().empty());
    EXPECT_TRUE(g_sxPortOpen.load()) << "the port was not touched";
}

// A file over the limit (a 2 GiB one costs no disk) is refused from its size: nothing of it is
// read, nothing is sent and the port is not touched.
TEST_F(CalBlocks, AFileOverTheLimitIsRefusedFromItsSizeBeforeThePortIsTouched) {
    AttachChip();
    tbtest::ReadWatch reads(files_.path());
    if (!reads.made()) GTEST_SKIP() << reads.why();
    // One byte over the limit is the smallest size refused; the limit itself is accepted in
    // WriteSendsTheWholeBlocksAndSaves.
    const std::pair<std::string, std::uintmax_t> files[] = {{"huge.bin", std::uintmax_t{2} << 30},
                                                            {"over.bin", kMaxCalBlockFileBytes + 1}};
    for (const auto& [name, size] : files) {
        SCOPED_TRACE(name);
        const std::string path = WriteFile(name, {});
        std::filesystem::resize_file(path, size);
        ClearStatusLines(true);
        LCal(path);
        EXPECT_EQ(g_statusLines.get(4), "ERROR: Error opening file...");
    }
    // The message is evaluated only on failure, when the set has a first element to name.
    EXPECT_TRUE(reads.filesRead().empty()) << *reads.filesRead().begin();
    EXPECT_TRUE(chip_->chip().framesReceived().empty());
    EXPECT_TRUE(g_sxPortOpen.load()) << "the port was not touched";
}

TEST_F(CalBlocks, CancelledDialogSendsNothing) {
    AttachChip();
    LCal(std::nullopt);
    EXPECT_TRUE(chip_->chip().framesReceived().empty());
    EXPECT_TRUE(g_sxPortOpen.load());
}

}  // namespace
