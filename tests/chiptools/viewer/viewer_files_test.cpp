// The viewer's files outside the text log: screenshots' names, the command string, the
// automation files and the switched-off raw-record and statistics logs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "chiptools/viewer/AutomationFiles.h"
#include "chiptools/viewer/CommandString.h"
#include "chiptools/viewer/LogFiles.h"
#include "chiptools/viewer/RawRecordLog.h"
#include "chiptools/viewer/ScreenshotFile.h"
#include "tests/support/envguard.h"
#include "tests/support/fullfs.h"
#include "tests/support/plantedentry.h"
#include "tests/support/readwatch.h"
#include "tests/support/tempdir.h"
#include "tests/support/wholefilestep.h"

namespace {

using namespace sxview;

// The lowest number with no file in the folder is the one handed out: with 0000 and 0001 present
// the answer is 0002.
TEST(ScreenshotName, FirstFreeNumberAndTheOverwriteWhenAllAreTaken) {
    tbtest::TempDir dir;
    EXPECT_EQ(NextScreenshotName(dir.path()).path, dir.file("ScreenShot_0000.png"));
    dir.write("ScreenShot_0000.png", "x");
    dir.write("ScreenShot_0001.png", "x");
    const ScreenshotName next = NextScreenshotName(dir.path());
    EXPECT_EQ(next.path, dir.file("ScreenShot_0002.png"));
    // The message shows which case was met: a fresh name is put in quotes, while the overwrite
    // below has its path without them.
    EXPECT_EQ(ScreenshotSavedText(next), "Image saved to '" + next.path + "'.");

    // Together with 0 and 1 above, numbers 0 to 9998 now exist. 9999 is left unmade, so the
    // overwrite expected below also pins 9998 as the last number tried.
    for (int n = 2; n <= 9998; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/ScreenShot_%04d.png", n);
        ::close(::open((dir.path() + name).c_str(), O_CREAT | O_WRONLY, 0644));
    }
    const ScreenshotName full = NextScreenshotName(dir.path());
    EXPECT_TRUE(full.overwrite);
    EXPECT_EQ(full.path, dir.file("ScreenShot_0001.png"));
    EXPECT_EQ(ScreenshotSavedText(full), "Image saved to " + full.path + ".");
}

// A number another program took between the look and the save passes to the next free number,
// the other program's picture kept; with every number taken, number 1 is replaced.
TEST(ScreenshotName, ANumberTakenSinceItWasLookedAtPassesToTheNextFreeOne) {
    tbtest::TempDir dir;
    dir.write("ScreenShot_0000.png", "x");
    const std::vector<unsigned char> png{'p', 'n', 'g'};
    // Declared outside the block so that the result outlives the hook, which must be gone before
    // the second save further down.
    SavedScreenshot saved;
    {
        // The hook runs inside SaveScreenshot, once its fresh file exists but before the picture
        // has its final name. The other program's file then appears under number 1, the number
        // just chosen. The check for an empty read keeps a later attempt's step from writing it
        // again.
        const tbtest::WholeFileStepHook hook([&](platform::WholeFileStep step, const std::string&) {
            if (step == platform::WholeFileStep::FreshFileMade && dir.read("ScreenShot_0001.png").empty())
                dir.write("ScreenShot_0001.png", "another viewer's");
        });
        saved = SaveScreenshot(dir.path(), png);
    }
    EXPECT_TRUE(saved.saved);
    EXPECT_EQ(saved.name.path, dir.file("ScreenShot_0002.png"));
    EXPECT_EQ(dir.read("ScreenShot_0001.png"), "another viewer's");
    EXPECT_EQ(dir.read("ScreenShot_0002.png"), "png");
    // The full folder listing also shows that no working file is left behind by the attempt that
    // lost its number.
    EXPECT_EQ(
        tbtest::FolderNames(dir.path()),
        (std::vector<std::string>{"ScreenShot_0000.png", "ScreenShot_0001.png", "ScreenShot_0002.png"}));

    // With 0 to 2 already there, this fills the range up to 9998 and forces the overwrite case.
    for (int n = 3; n <= 9998; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/ScreenShot_%04d.png", n);
        ::close(::open((dir.path() + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    }
    saved = SaveScreenshot(dir.path(), png);
    EXPECT_TRUE(saved.saved);
    EXPECT_TRUE(saved.name.overwrite);
    // Number 1 held "another viewer's" until here, so the new content proves a real replacement.
    EXPECT_EQ(dir.read("ScreenShot_0001.png"), "png");
}

// One CommandBytes goes through all the calls, so each expectation depends on what the calls
// before it left in the store. Keep their order.
TEST(ParseCommandString, ConvertsPairsAndKeepsTheLastGoodConversion) {
    CommandBytes out;
    ParseCommandString(kDefaultCommandString, out);
    ASSERT_EQ(out.count, 15);
    EXPECT_EQ(out.bytes[0], 0xA5);
    EXPECT_EQ(out.bytes[1], 0x0D);
    EXPECT_EQ(out.bytes[2], 0x0F);
    // The bytes of the default command, its last one included, add up to a multiple of 256.
    EXPECT_EQ(std::accumulate(out.bytes, out.bytes + 15, 0) % 256, 0);

    ParseCommandString("A5005", out);  // odd: nothing changes
    EXPECT_EQ(out.count, 15);
    EXPECT_EQ(out.bytes[1], 0x0D);

    // Lower-case digits are accepted. Byte 1 goes from 0x0D to 0xFF, yet the count stays 15
    // because the text was not converted to its end.
    ParseCommandString("a5ff5G", out);  // stops at the third pair, the first two already replaced
    EXPECT_EQ(out.count, 15);
    EXPECT_EQ(out.bytes[0], 0xA5);
    EXPECT_EQ(out.bytes[1], 0xFF);
    EXPECT_EQ(out.bytes[2], 0x0F);

    // An empty text has an even length and no bad pair, so it counts as a full conversion and sets
    // the count to 0.
    ParseCommandString("", out);
    EXPECT_EQ(out.count, 0);

    // 3000 digits are 1500 pairs. The first 1024 are stored and the rest are dropped, with index
    // 1023 the last one filled.
    ParseCommandString(std::string(3000, '1'), out);  // the byte store holds 1024
    EXPECT_EQ(out.count, CommandBytes::kCapacity);
    EXPECT_EQ(out.bytes[1023], 0x11);
}

// The state outlives a single poll, as the mode must be remembered between them. Each test gets
// its own folder and a new state.
struct AutomationFixture : ::testing::Test {
    tbtest::TempDir dir;
    AutomationPaths paths{dir.file("SX_ENV.txt"), dir.file("SX_SETUP.txt")};
    AutomationState state;

    void writeSetup() {
        std::string setup;
        // Seventeen lines, the last one too large for 16 bits. They end in CR LF while the
        // environment file uses a bare LF, so both line ends are covered.
        for (int i = 1; i <= 17; ++i) setup += std::to_string(i == 17 ? 70000 : i) + "\r\n";
        dir.write("SX_SETUP.txt", setup);
    }
};

TEST_F(AutomationFixture, ValuesAreScaledIntoSixteenBitsAndTheCommandIsRead) {
    writeSetup();
    // The first five lines are values, each with its own scale, and the sixth is the command. For
    // example 100 becomes 32768 and 10 becomes 327.68.
    dir.write("SX_ENV.txt", "100\n-200\n10\n0\n2500\n1\n");
    AutomationPoll poll = PollAutomationFiles(paths, state);
    EXPECT_TRUE(state.mode);
    ASSERT_TRUE(poll.read);
    EXPECT_EQ(poll.command, AutomationCommand::Start);
    // 32768 does not fit a signed 16-bit value and turns into -32768. The cast compares the bit
    // pattern, since the bare element would compare as a negative number.
    EXPECT_EQ(static_cast<uint16_t>(state.environment[0]), 0x8000) << "32768 kept to 16 bits";
    EXPECT_EQ(state.environment[1], -32768);
    EXPECT_EQ(state.environment[2], 327);  // 327.68 truncated
    EXPECT_EQ(state.environment[3], 0);
    EXPECT_EQ(static_cast<uint16_t>(state.environment[4]), 0x8000);
    EXPECT_EQ(state.setup[0], 1);
    // 70000 - 65536 = 4464 is what remains.
    EXPECT_EQ(state.setup[16], 70000 & 0xFFFF);

    // Command 1 was Start above, 2 is Stop, and a number with no meaning such as 7 gives None and
    // no error.
    dir.write("SX_ENV.txt", "1\n2\n3\n4\n5\n2\n");
    EXPECT_EQ(PollAutomationFiles(paths, state).command, AutomationCommand::Stop);
    dir.write("SX_ENV.txt", "1\n2\n3\n4\n5\n7\n");
    EXPECT_EQ(PollAutomationFiles(paths, state).command, AutomationCommand::None);
}

TEST_F(AutomationFixture, MissingFileTurnsTheModeOffAndAnEmptyLineIsRetriedThenGivenUp) {
    dir.write("SX_ENV.txt", "1\n2\n3\n4\n5\n1\n");
    // Set on beforehand, so that the poll has to switch it off for the check to pass.
    state.mode = true;
    EXPECT_FALSE(PollAutomationFiles(paths, state).read);
    EXPECT_FALSE(state.mode) << "no set-up file";

    writeSetup();
    // The third value is blank. Both files can be opened, so the mode comes on, but the poll
    // reports nothing read and the Start on the last line is not acted on.
    dir.write("SX_ENV.txt", "1\n2\n\n4\n5\n1\n");
    AutomationPoll poll = PollAutomationFiles(paths, state);
    EXPECT_TRUE(state.mode);
    EXPECT_FALSE(poll.read);
    EXPECT_EQ(poll.command, AutomationCommand::None);
}

// Either file over the limit (a 2 GiB one costs no disk) is refused from its size, as a file that
// cannot be opened: the mode goes off, and nothing of it is read.
TEST_F(AutomationFixture, AFileOverTheLimitIsNotReadAndCountsAsOneThatCannotBeOpened) {
    tbtest::ReadWatch reads(dir.path());
    if (!reads.made()) GTEST_SKIP() << reads.why();
    for (const char* name : {"SX_ENV.txt", "SX_SETUP.txt"}) {
        SCOPED_TRACE(name);
        // Both files are written anew in each pass, so only the named one is over the limit.
        writeSetup();
        dir.write("SX_ENV.txt", "1\n2\n3\n4\n5\n1\n");
        std::filesystem::resize_file(dir.file(name), std::uintmax_t{2} << 30);
        // The result is dropped on purpose: reads noted during the preparation must not be counted
        // as the poll's.
        reads.filesRead();
        state.mode = true;
        EXPECT_FALSE(PollAutomationFiles(paths, state).read);
        EXPECT_FALSE(state.mode);
        const std::set<std::string> read = reads.filesRead();
        EXPECT_EQ(read.count(name), 0u);
    }
}

// A link to a file in either file's place is read; a FIFO or a dangling link there is a file that
// cannot be opened: the mode goes off and the FIFO is not waited on.
TEST_F(AutomationFixture, OnlyALinkToAFileInAFilesPlaceIsRead) {
    for (const char* name : {"SX_ENV.txt", "SX_SETUP.txt"}) {
        for (tbtest::Planted kind : tbtest::kEveryPlantedForReading) {
            SCOPED_TRACE(std::string(name) + ", " + tbtest::describe(kind));
            writeSetup();
            dir.write("SX_ENV.txt", "1\n2\n3\n4\n5\n1\n");
            // The link's target holds valid content for the file it replaces, so a link that is
            // read through gives a complete poll. The comparison goes through std::string because
            // two char pointers would compare addresses.
            const std::string outside =
                name == std::string("SX_ENV.txt") ? "1\n2\n3\n4\n5\n1\n" : dir.read(name);
            tbtest::PlantedEntry planted(kind, dir.file(name), outside);
            // Starts as the opposite of the expected result, so a poll that leaves the mode alone
            // fails either way.
            state.mode = !tbtest::isReadThrough(kind);
            AutomationPoll poll;
            EXPECT_TRUE(planted.runsWithoutWaiting([&] { poll = PollAutomationFiles(paths, state); }));
            EXPECT_EQ(poll.read, tbtest::isReadThrough(kind));
            EXPECT_EQ(state.mode, tbtest::isReadThrough(kind));
            if (poll.read) {
                EXPECT_EQ(poll.command, AutomationCommand::Start);
            }
            // Polling only reads: neither the link's target nor the entry itself may be changed or
            // replaced.
            EXPECT_TRUE(planted.outsideUntouched());
            EXPECT_TRUE(planted.stillInPlace());
        }
    }
}

TEST(SwitchedOffLogs, RawRecordLayoutAndStatisticsLines) {
    tbtest::TempDir dir;
    RawRecordLog raw;
    ASSERT_TRUE(raw.open(dir.file("r.bin")));
    uint8_t regs[256] = {};
    regs[18] = 0x01;
    regs[255] = 0x77;
    ASSERT_TRUE(raw.writeHeader(regs));
    // Only the ten bytes 1 to 10 reach the file. The two leading bytes and the last one are left
    // out of the record.
    const uint8_t packet[] = {0x05, 0x05, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xEE};
    ASSERT_TRUE(raw.writeRecord(packet, 13, nullptr));
    const int16_t env[5] = {1, -1, 0x1234, 0, 0};
    ASSERT_TRUE(raw.writeRecord(packet, 13, env));
    raw.close();
    const std::string bytes = dir.read("r.bin");
    // 256 register bytes and 5 zero bytes make the 261-byte header. Then come a record without
    // environment values (10) and one with them (10 + 12).
    ASSERT_EQ(bytes.size(), 261u + 10u + 10u + 12u);
    // Register 18 was given as 0x01: the header has its top bit set as well, while register 255 is
    // copied as it is.
    EXPECT_EQ(static_cast<uint8_t>(bytes[18]), 0x81);
    EXPECT_EQ(static_cast<uint8_t>(bytes[255]), 0x77);
    EXPECT_EQ(bytes.substr(256, 5), std::string(5, '\0'));
    EXPECT_EQ(bytes.substr(261, 10), std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a"));
    // Five little-endian 16-bit values and two zero bytes, starting at 261 + 10 + 10 = 281. The
    // length 12 must be given, as the literal would otherwise end at its first zero byte.
    EXPECT_EQ(bytes.substr(281), std::string("\x01\x00\xff\xff\x34\x12\x00\x00\x00\x00\x00\x00", 12));

    StreamSummary s;
    s.serialNumber = "1234";
    s.durationMs = 2000;
    s.records = 200;
    s.badChecksums = 3;
    s.sequenceErrors = 1;
    const std::string text = StatsSummaryText(s);
    EXPECT_NE(text.find("\r\nSerial Number: 1234\r\nDuration: 2000ms\r\nRecords Written: 200\r\n"
                        "Estimated Data Rate: 100.00Hz\r\nBad Checksums: 3\r\nSequence Errors: 1\r\n"),
              std::string::npos);
    // With no duration the rate is reported as 0.00 and not divided by zero. Before, 200 records
    // in 2000 ms gave 100.00.
    s.durationMs = 0;
    EXPECT_NE(StatsSummaryText(s).find("Estimated Data Rate: 0.00Hz"), std::string::npos);
}

TEST(LogFileNames, FolderAndNamesFromTheSerialNumberAndTheMinute) {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so month 2 is March and appears as 03.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    // Lets mktime work out daylight saving itself, so 09:05 stays 09:05 in whatever time zone the
    // test runs.
    t.tm_isdst = -1;
    const LogFileNames n = MakeLogFileNames("001234A/", std::mktime(&t));
    // The slash would open another folder level, so it becomes an underscore. The file names add
    // their own separator, hence the two in a row.
    EXPECT_EQ(n.folder, "Data/001234A_");
    EXPECT_EQ(n.text, "Data/001234A_/001234A__03_07_2026_0905.txt");
    EXPECT_EQ(n.raw, "Data/001234A_/001234A__03_07_2026_0905.bin");
    EXPECT_EQ(n.stats, "Data/001234A_/001234A__03_07_2026_0905_Stats.txt");
}

TEST(ScreenshotName, ALinkTakesItsNumberAndIsNotWrittenThrough) {
    tbtest::TempDir dir;
    // The link's target does not exist. A check that follows links would find nothing there and
    // hand out number 0.
    ASSERT_EQ(::symlink(dir.file("elsewhere.png").c_str(), dir.file("ScreenShot_0000.png").c_str()), 0);
    EXPECT_EQ(NextScreenshotName(dir.path()).path, dir.file("ScreenShot_0001.png"));
}

}  // namespace
