// R-CAL on an in-process line and a test clock: what it writes when the file or the line fails,
// and how long a silent chip or a late reply holds it.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "chiptools/firmware/CalBlockTransfer.h"
#include "chiptools/firmware/SendUntilAcknowledged.h"
#include "tests/chiptools/firmware/LineChipFixture.h"

namespace {

class RCalOnALine : public fwtest::LineChipFixture {
  protected:
    int rcal() { return ReadCalBlocksToFile(host_); }
    size_t readRequests() const { return frames(0x0C, -1, 15); }
};

TEST_F(RCalOnALine, AFileThatCannotBeWrittenIsReported) {
    struct Case {
        const char* what;
        void (*plant)();
        std::string text;
    } cases[] = {
        {"a full disk", [] { ASSERT_EQ(::symlink("/dev/full", kCalBlockOutputFile), 0); },
         "ERROR: Unable to write to file calFileOut.bin... (No space left on device)"},
        {"a folder in its place", [] { ASSERT_EQ(::mkdir(kCalBlockOutputFile, 0755), 0); },
         "ERROR: Unable to create file calFileOut.bin... (Is a directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        attach();
        ::unlink(kCalBlockOutputFile);
        ::rmdir(kCalBlockOutputFile);
        c.plant();
        EXPECT_EQ(rcal(), -1);
        EXPECT_EQ(g_statusLines.get(4), c.text);
        ASSERT_FALSE(host_.updates().empty());
        EXPECT_EQ(host_.updates().back()[4], c.text) << "shown, not only set";
    }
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
        struct stat st {};
        ASSERT_EQ(::stat(kCalBlockOutputFile, &st), 0);
        EXPECT_EQ(st.st_size, 1536);
    }
}

TEST_F(RCalOnALine, AHungUpLineEndsTheTransferAtOnce) {
    attach();
    line_->hangUp();
    const double start = now();
    EXPECT_EQ(rcal(), -1);
    EXPECT_LT(now() - start, 0.001);
    EXPECT_EQ(g_statusLines.get(4), kPortErrorText);
    line_->catchUp(now() + 1);
    EXPECT_EQ(readRequests(), 0u);
}

}  // namespace
