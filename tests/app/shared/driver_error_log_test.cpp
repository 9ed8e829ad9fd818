// The driver error log: header, lines, several writers, and the box when it cannot be written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "app/shared/DriverErrorLog.h"
#include "app/shared/Stations.h"
#include "tests/support/fullfs.h"
#include "ui/headless/Session.h"

namespace fs = std::filesystem;

namespace {
// Line ends are dropped and an empty line counts as an entry. A file that cannot be opened gives
// an empty list.
std::vector<std::string> readLines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Runs each test in a working directory of its own, with a "Data" folder unless told.
class DriverErrorLogTest : public ::testing::Test {
  protected:
    // The process number and test name keep parallel runs apart. The working directory is changed
    // because the log functions take no path and write to Data below the current one.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tb_log_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir / "Data");
        old = fs::current_path();
        fs::current_path(dir);
    }
    // The old directory is restored first, so the process is not left standing in a folder that
    // has been removed.
    void TearDown() override {
        fs::current_path(old);
        fs::remove_all(dir);
    }
    fs::path log() const { return dir / "Data/DriverErrorLog.txt"; }
    // Reads the raw bytes, line ends included, so an empty file can be told from one that holds a
    // single blank line.
    std::string content(const fs::path& p) const {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir, old;
};

const char* const kBoxText =
    "ERROR: Application Directory or File Structure Not Valid.\nReinstalling the application should fix the "
    "problem.";
}  // namespace

TEST_F(DriverErrorLogTest, FreshLogHasExactlyThreeHeaderLines) {
    ASSERT_TRUE(CreateDriverErrorLog());
    auto lines = readLines(log());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[ TOLLBENCH ERROR LOG ]");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(Created \d\d/\d\d/\d{4} - \d\d:\d\d:\d\d)")))
        << lines[1];
    EXPECT_EQ(lines[2], "");
    // Created afresh: an older log is replaced.
    ASSERT_TRUE(LogDriverError("old"));
    // The log holds four lines by now, so a count of three afterwards shows that it was replaced
    // and not appended to.
    ASSERT_TRUE(CreateDriverErrorLog());
    EXPECT_EQ(readLines(log()).size(), 3u);
}

TEST_F(DriverErrorLogTest, ErrorLineHasTheUnpaddedTimeAndTwoBlanks) {
    ASSERT_TRUE(CreateDriverErrorLog());
    ASSERT_TRUE(LogDriverError("Device missing error."));
    auto lines = readLines(log());
    ASSERT_EQ(lines.size(), 4u);
    // [1-5]?\d accepts 5 and 45 but not 05, and the hour runs from 0 to 23 in the same way. The
    // match must cover the whole line.
    EXPECT_TRUE(std::regex_match(
        lines[3], std::regex(R"((\d|1\d|2[0-3]):([1-5]?\d):([1-5]?\d) -  Device missing error\.)")))
        << lines[3];
}

TEST_F(DriverErrorLogTest, LongMessageIsCutToTheLine) {
    ASSERT_TRUE(CreateDriverErrorLog());
    ASSERT_TRUE(LogDriverError(std::string(2000, 'm')));
    auto lines = readLines(log());
    ASSERT_EQ(lines.size(), 4u);
    // The limit covers the time and the message together but not the line end, which readLines has
    // dropped.
    EXPECT_EQ(lines[3].size(), static_cast<std::size_t>(kDriverErrorLineMax));
    EXPECT_EQ(lines[3].back(), 'm');
}

TEST_F(DriverErrorLogTest, SeveralThreadsWriteWholeLines) {
    ASSERT_TRUE(CreateDriverErrorLog());
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value, since the loop goes on changing it while the threads run.
        writers.emplace_back([t] {
            for (int i = 0; i < 3; ++i)
                LogDriverError("writer " + std::to_string(t) + " " + std::string(300, 'a' + t));
        });
    }
    for (auto& w : writers) w.join();
    auto lines = readLines(log());
    // Three header lines, then four writers with three lines each.
    ASSERT_EQ(lines.size(), 3u + 12u);
    for (std::size_t i = 3; i < lines.size(); ++i) {
        // Each writer repeats one letter of its own 300 times. Two lines mixed together would
        // break the run of a single letter or its length, and the match would fail.
        EXPECT_TRUE(std::regex_match(
            lines[i], std::regex(R"(\d+:\d+:\d+ -  writer (\d) (a{300}|b{300}|c{300}|d{300}))")))
            << lines[i].substr(0, 40);
    }
}

TEST_F(DriverErrorLogTest, UnwritableDataShowsTheBoxOnTheUiThreadAndGoesOn) {
    fs::remove_all(dir / "Data");
    // A plain file now has the folder's name, so no path below it can be opened. The temporary
    // stream closes at the end of the statement.
    std::ofstream(dir / "Data") << "a file where the folder should be";
    ui::headless::Session session;
    // Answers each box by itself, so a call that shows one can return without a user.
    session.robot().setAutoAnswer(ui::IDOK);
    EXPECT_FALSE(CreateDriverErrorLog());
    // Starts as true, so a false afterwards can only come from the worker's call.
    std::atomic<bool> logged{true};
    std::thread worker([&] { logged.store(LogDriverError("from a worker")); });
    worker.join();
    EXPECT_FALSE(logged.load());
    auto boxes = session.record().messageBoxes;
    // One box for the failed create and one for the failed line from the worker.
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.caption, "Application Error");
        EXPECT_EQ(box.text,
                  "ERROR: Application Directory or File Structure Not Valid.\nReinstalling the application "
                  "should fix "
                  "the problem.");
    }
}

// A link planted where the log goes is not written through: its target keeps its content, and
// the log counts as one that cannot be created or opened.
TEST_F(DriverErrorLogTest, ALinkPlantedInTheLogsPlaceIsNotWrittenThrough) {
    const fs::path target = dir / "elsewhere.txt";
    // The target exists before the link does, so writing through the link would visibly change or
    // empty it.
    std::ofstream(target) << "keep me";
    fs::create_symlink(target, log());
    ui::headless::Session session;
    session.robot().setAutoAnswer(ui::IDOK);
    EXPECT_FALSE(CreateDriverErrorLog());
    EXPECT_FALSE(LogDriverError("through the link"));
    EXPECT_EQ(content(target), "keep me");
    auto boxes = session.record().messageBoxes;
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes) EXPECT_EQ(box.text, kBoxText);
}

// On a full disk the log opens but takes no line: each refused write shows the box and the caller
// goes on.
TEST_F(DriverErrorLogTest, AFullDiskShowsTheBoxForEachRefusedWrite) {
    ui::headless::Session session;
    session.robot().setAutoAnswer(ui::IDOK);
    // A non-empty result is the reason the full file system could not be set up, and the test is
    // then skipped, not failed.
    const std::string skipped = tbtest::RunOnFullFileSystem((dir / "Data").string(), [&] {
        EXPECT_FALSE(CreateDriverErrorLog());
        EXPECT_FALSE(LogDriverError("no room"));
        // Not even part of the header may remain from the refused writes.
        EXPECT_EQ(content(log()), "");
    });
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    auto boxes = session.record().messageBoxes;
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.caption, "Application Error");
        EXPECT_EQ(box.text, kBoxText);
    }
}

// A line the disk cuts short is taken back, so the next one that finds room starts a line of its
// own; each refused line shows the box.
TEST_F(DriverErrorLogTest, AFullDiskLeavesWholeLinesOnly) {
    ui::headless::Session session;
    session.robot().setAutoAnswer(ui::IDOK);
    // The helper takes four callbacks. Where the eLog's test closes its file in the third, this
    // log has no such call, so that place serves to check that the header survived.
    const std::string skipped = tbtest::ExpectWholeLinesAcrossAFullDisk(
        (dir / "Data").string(),
        {[] { EXPECT_TRUE(CreateDriverErrorLog()); }, [](const std::string& text) { LogDriverError(text); },
         [this] {
             const auto lines = readLines(log());
             // A failed ASSERT leaves only this lambda, but that is enough to keep lines[0] from
             // being read in an empty list.
             ASSERT_FALSE(lines.empty());
             EXPECT_EQ(lines[0], "[ TOLLBENCH ERROR LOG ]");
         },
         [this] { return log().string(); }});
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    EXPECT_EQ(session.record().messageBoxes.size(), 3u) << "the lines written while the disk was full";
}

TEST_F(DriverErrorLogTest, StationCountIncludesErrorCodesAndLogsTheirMessages) {
    ASSERT_TRUE(CreateDriverErrorLog());
    // The status array is global, so it is cleared here and again at the end to keep the tests
    // independent of each other.
    std::fill(std::begin(g_stationStatus), std::end(g_stationStatus), 0);
    g_stationStatus[0] = 1;
    g_stationStatus[3] = 6;
    g_stationStatus[7] = 2;
    g_stationStatus[200] = 9;
    // All four non-zero entries are counted, whether they hold 1 or an error code. Only two of
    // them add a line to the log, which makes 3 + 2 = 5 lines below.
    EXPECT_EQ(CountDetectedStations(), 4);
    EXPECT_EQ(g_detectedStations.load(), 4);
    auto lines = readLines(log());
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[3].find("-  Device ignored error."), std::string::npos);  // station order
    EXPECT_NE(lines[4].find("-  Unknown device error."), std::string::npos);
    std::fill(std::begin(g_stationStatus), std::end(g_stationStatus), 0);
}
