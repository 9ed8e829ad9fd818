// The library log "vtcore.log": line form, the run's first message, the size cap, VT_NOLOG.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "devlib/osutil.h"
#include "devlib/timeutil.h"
#include "tests/support/envguard.h"
#include "tests/support/tempdir.h"

namespace {

class OsutilLog : public ::testing::Test {
  protected:
    void SetUp() override {
        // The log's state belongs to the library and outlives a test, so each test has to begin as
        // a new run.
        osutilResetForTests();
        timeutilResetForTests();  // the time reads 0 until a base is chosen
    }
    void TearDown() override { osutilResetForTests(); }
    std::string log() const { return work.read("vtcore.log"); }

    tbtest::TempDir work;
    // Members are destroyed in reverse order, so the guard for the working folder goes before the
    // folder itself is removed.
    tbtest::CwdGuard cwd{work.path()};
    tbtest::EnvGuard logOn{"VT_NOLOG"};
};

TEST_F(OsutilLog, LinesCarryTheTimePrefixAndALineFeedWhenLongEnough) {
    osutilLog("x");
    osutilLog("abc\n");
    osutilLog("two words");
    osutilLog(std::string(3000, 'q').c_str());
    // The one-character "x" gets no line feed, so the next prefix follows on the same line.
    // "abc\n" keeps its single one, and the 3000 letters are cut to 2047 with no line feed after
    // them.
    std::string expected =
        "[00000.000] x[00000.000] abc\n[00000.000] two words\n[00000.000] " + std::string(2047, 'q');
    EXPECT_EQ(log(), expected);
}

TEST_F(OsutilLog, ALineBreakInsideATextStartsAPrefixedLine) {
    osutilLog("first\nsecond");
    EXPECT_EQ(log(), "[00000.000] first\n[00000.000] second\n");
}

TEST_F(OsutilLog, TheRunsFirstMessageStartsTheFileAfresh) {
    work.write("vtcore.log", "from an earlier run\n");
    osutilLog("one");
    osutilLog("two");
    EXPECT_EQ(log(), "[00000.000] one\n[00000.000] two\n");
}

TEST_F(OsutilLog, TheFileStopsGrowingAtItsCap) {
    // Uses up the run's first message, which would otherwise start the file afresh after the
    // truncate.
    osutilLog("start");
    ASSERT_EQ(truncate("vtcore.log", 52428799), 0);  // sparse, so cheap
    // At one byte below 50 MiB (52428800) a message still goes in whole and carries the file past
    // the cap. At exactly the cap it is dropped.
    osutilLog("still taken");
    EXPECT_GT(osutilFileSize("vtcore.log"), 52428799);
    long long full = osutilFileSize("vtcore.log");
    ASSERT_EQ(truncate("vtcore.log", 52428800), 0);
    osutilLog("dropped");
    EXPECT_EQ(osutilFileSize("vtcore.log"), 52428800);
    EXPECT_GT(full, 52428800);
}

TEST_F(OsutilLog, VtNoLogTurnsItOffWhateverItsValue) {
    for (const char* value : {"", "0", "1"}) {
        tbtest::EnvGuard off("VT_NOLOG", value);
        osutilLog("hidden");
        EXPECT_EQ(access("vtcore.log", F_OK), -1) << "VT_NOLOG=" << value;
    }
    osutilLog("shown");
    EXPECT_EQ(log(), "[00000.000] shown\n");
}

TEST_F(OsutilLog, TheTimePrefixComesFromTheTimeBase) {
    timeutilSelectBase(0);
    osutilLog("timed");
    std::string line = log();
    // The clock runs here, so only the form of the prefix is checked, not its digits.
    ASSERT_EQ(line.size(), std::string("[00000.000] timed\n").size());
    EXPECT_EQ(line[0], '[');
    EXPECT_EQ(line[6], '.');
    timeutilResetForTests();
}

}  // namespace
