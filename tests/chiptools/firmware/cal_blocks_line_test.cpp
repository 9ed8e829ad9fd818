// R-CAL on an in-process line and a test clock: what it writes when the file or the line fails
// (nothing: the last copy stays), and how long a silent chip or a late reply holds it.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "chiptools/firmware/CalBlockTransfer.h"
#include "chiptools/firmware/SendUntilAcknowledged.h"
#include "tests/chiptools/firmware/LineChipFixture.h"
#include "tests/support/fullfs.h"
#include "tests/support/plantedentry.h"

namespace {

class RCalOnALine : public fwtest::LineChipFixture {
  protected:
    int rcal() { return ReadCalBlocksToFile(host_); }
    size_t readRequests() const { return frames(0x0C, -1, 15); }
};

// A link or FIFO in the file's place is a file that cannot be created: nothing is written through
// the link, the FIFO is not waited on, and no block is asked for.
TEST_F(RCalOnALine, AnEntryInTheFilesPlaceIsAFileThatCannotBeCreated) {
    struct Case {
        tbtest::Planted kind;
        const char* reason;
    } cases[] = {
        {tbtest::Planted::LinkToFileOutside, "Too many levels of symbolic links"},
        {tbtest::Planted::DanglingLinkOutside, "Too many levels of symbolic links"},
        {tbtest::Planted::Fifo, "Invalid argument"},  // no file: the open does not wait for a reader
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tbtest::describe(c.kind));
        attach();
        tbtest::PlantedEntry planted(c.kind, files_.file(kCalBlockOutputFile));
        int result = 0;
        EXPECT_TRUE(planted.runsWithoutWaiting([&] { result = rcal(); }));
        EXPECT_EQ(result, -1);
        const std::string text =
            std::string("ERROR: Unable to create file calFileOut.bin... (") + c.reason + ")";
        EXPECT_EQ(g_statusLines.get(4), text);
        EXPECT_EQ(readRequests(), 0u);
        EXPECT_TRUE(planted.outsideUntouched());
        EXPECT_TRUE(planted.stillInPlace());
    }
}

TEST_F(RCalOnALine, AFolderInTheFilesPlaceIsReported) {
    attach();
    ASSERT_EQ(::mkdir(kCalBlockOutputFile, 0755), 0);
    EXPECT_EQ(rcal(), -1);
    const std::string text = "ERROR: Unable to create file calFileOut.bin... (Is a directory)";
    EXPECT_EQ(g_statusLines.get(4), text);
    ASSERT_FALSE(host_.updates().empty());
    EXPECT_EQ(host_.updates().back()[4], text) << "shown, not only set";
}

// The blocks that cannot be written leave the last copy as it was, with no fresh file beside it.
TEST_F(RCalOnALine, AFullDiskIsReportedAndKeepsTheLastCopy) {
    attach();
    const std::string skipped = tbtest::RunOnFullFileSystem(files_.path(), [&] {
        ASSERT_EQ(::chdir(files_.path().c_str()), 0);  // into the full file system
        const tbtest::OldFilesOnFullDisk old(files_.path(), {files_.file(kCalBlockOutputFile)});
        EXPECT_EQ(rcal(), -1);
        EXPECT_EQ(readRequests(), 256u) << "every block was read first";
        old.expectKept(kCalBlockOutputFile);
    });
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    const std::string text = "ERROR: Unable to write to file calFileOut.bin... (No space left on device)";
    EXPECT_EQ(g_statusLines.get(4), text);
    ASSERT_FALSE(host_.updates().empty());
    EXPECT_EQ(host_.updates().back()[4], text) << "shown, not only set";
}

// A reply that comes late is waited for while the chip answers; a silent chip gets the short
// wait from its fourth block on: seconds, where it held the window about a minute.
TEST_F(RCalOnALine, ALateReplyIsWaitedForAndASilentChipEndsInSeconds) {
    struct Case {
        const char* what;
        double delayMs;
        bool silent;
        int bad;
        double maxSeconds;
    } cases[] = {
        {"at once", 0, false, 0, 256 * 0.0225},
        {"late by 35 ms", 35, false, 0, 256 * 0.0385},
        {"late by 150 ms", 150, false, 0, 256 * 0.1535},
        // 20 + 200 ms for the first three blocks, then 20 ms, the line time and 20 ms for each.
        {"silent", 0, true, 256, 3 * 0.220 + 253 * 0.0435},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        attach().updateFaults([&c](sim::StrixelFaults& f) {
            f.replyDelayMs = c.delayMs;
            f.silent = c.silent;
        });
        const double start = now();
        EXPECT_EQ(rcal(), c.bad);
        const double took = now() - start;
        EXPECT_GE(took, 256 * 0.020 - 1e-9);
        EXPECT_LE(took, c.maxSeconds);
        if (c.bad > 0) continue;  // the last copy stays
        struct stat st {};
        ASSERT_EQ(::stat(kCalBlockOutputFile, &st), 0);
        EXPECT_EQ(st.st_size, 1536);
    }
}

// A chip that falls silent anywhere in the transfer, or answers some blocks wrongly, leaves the
// last copy as it was, and status line 4 counts the blocks not read; a chip that then gives every
// block replaces it.
TEST_F(RCalOnALine, AChipThatDoesNotGiveEveryBlockLeavesTheLastCopy) {
    struct Case {
        const char* what;
        void (*fault)(sim::StrixelFaults&);
        int notRead;
    } cases[] = {
        {"silent from the start", [](sim::StrixelFaults& f) { f.silent = true; }, 256},
        {"silent after the first block", [](sim::StrixelFaults& f) { f.haltAfterBytes = 10; }, 255},
        {"silent within the reply of block 100", [](sim::StrixelFaults& f) { f.haltAfterBytes = 1004; }, 156},
        {"silent before the last block", [](sim::StrixelFaults& f) { f.haltAfterBytes = 2550; }, 1},
        {"two replies wrong", [](sim::StrixelFaults& f) { f.corruptReplies = 2; }, 2},
        {"a reply from another address", [](sim::StrixelFaults& f) { f.wrongEchoReplies = 1; }, 1},
    };
    const std::string lastCopy(1536, '\x5A');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        attach().updateFaults(c.fault);
        files_.write(kCalBlockOutputFile, lastCopy);
        EXPECT_EQ(rcal(), c.notRead);
        EXPECT_EQ(readRequests(), 256u) << "every block is asked for, so the count is true";
        EXPECT_EQ(files_.read(kCalBlockOutputFile), lastCopy);
        const std::string text = "ERROR: " + std::to_string(c.notRead) +
                                 " calibration block(s) not read; calFileOut.bin kept as it was.";
        EXPECT_EQ(g_statusLines.get(4), text);
        ASSERT_FALSE(host_.updates().empty());
        EXPECT_EQ(host_.updates().back()[4], text) << "shown, not only set";
        for (const std::string& name : tbtest::FolderNames(files_.path()))
            EXPECT_NE(name.rfind(".calFileOut.bin", 0), 0u) << "a fresh file left: " << name;
    }
    auto& chip = attach();
    ClearStatusLines(true);
    EXPECT_EQ(rcal(), 0);
    const std::string out = files_.read(kCalBlockOutputFile);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), chip.calBlocks());
    EXPECT_EQ(g_statusLines.get(4), "") << "R-CAL says nothing when it has every block";
}

// A line that fails at the first block ends the transfer at once and leaves the last copy of the
// blocks as it was.
TEST_F(RCalOnALine, AHungUpLineEndsTheTransferAtOnceAndKeepsTheLastCopy) {
    attach();
    const std::string lastCopy(1536, '\x5A');
    files_.write(kCalBlockOutputFile, lastCopy);
    line_->hangUp();
    const double start = now();
    EXPECT_EQ(rcal(), -1);
    EXPECT_LT(now() - start, 0.001);
    EXPECT_EQ(g_statusLines.get(4), kPortErrorText);
    line_->catchUp(now() + 1);
    EXPECT_EQ(readRequests(), 0u);
    EXPECT_EQ(files_.read(kCalBlockOutputFile), lastCopy);
}

}  // namespace
