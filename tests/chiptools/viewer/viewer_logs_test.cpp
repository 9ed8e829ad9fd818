// The text log written by the viewer: byte for byte the golden files, nothing without "Logging
// Options", and file errors reported while the stream goes on.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/chiptools/viewer/GoldenPackets.h"
#include "tests/chiptools/viewer/ViewerFixture.h"
#include "tests/support/filesizelimit.h"

namespace {

using namespace viewertest;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct LogCase {
    int type;
    bool raw;
};

class ViewerTextLog : public ViewerFixture, public ::testing::WithParamInterface<LogCase> {};

TEST_P(ViewerTextLog, FivePacketsMatchTheGoldenFile) {
    const auto [type, raw] = GetParam();
    useLine(type, kGoldenRateDivisor, kGoldenAddress);
    // Temperature count 431 in bits 31:20 of registers 24-27.
    g_sxRegisterView[27] = static_cast<uint8_t>(kGoldenTemperatureCount >> 4);
    g_sxRegisterView[26] = static_cast<uint8_t>((kGoldenTemperatureCount & 0x0F) << 4);
    open();
    if (raw) robot().select(*viewer, IDC_SV_DISPLAY_MODE, 0);
    robot().click(*viewer, IDC_SV_LOGGING_OPTIONS);
    robot().click(*viewer, IDC_SV_START_STREAMING);
    for (int n = 0; n < 5; ++n) writePackets({GoldenPacket(type, n)});
    ASSERT_TRUE(waitProcessed(5));
    robot().click(*viewer, IDC_SV_STOP_STREAMING);
    const std::string path = program.file(ui([&] { return viewer->logNames().text; }));
    EXPECT_EQ(readFile(path), readFile(GoldenPath(type, raw))) << GoldenName(type, raw);
}

std::vector<LogCase> allCases() {
    std::vector<LogCase> cases;
    for (int type = 1; type <= 9; ++type) {
        cases.push_back({type, true});
        cases.push_back({type, false});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryType, ViewerTextLog, ::testing::ValuesIn(allCases()));

TEST_F(ViewerFixture, WithoutLoggingOptionsOnlyTheFolderIsMade) {
    useLine(3, 10, kGoldenAddress);
    open();
    robot().click(*viewer, IDC_SV_START_STREAMING);
    writePackets({GoldenPacket(3, 0)});
    ASSERT_TRUE(waitProcessed(1));
    robot().click(*viewer, IDC_SV_STOP_STREAMING);
    struct stat st {};
    ASSERT_EQ(::stat(program.file("Data/1234").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    const std::string text = ui([&] { return viewer->logNames().text; });
    EXPECT_NE(::stat(program.file(text).c_str(), &st), 0);
}

TEST_F(ViewerFixture, ALogThatCannotBeOpenedIsReportedAndStreamingGoesOn) {
    useLine(3, 10, kGoldenAddress);
    open();
    // Both names the start may choose (this minute and the next) are taken by folders.
    const std::string serial = "1234";
    for (std::time_t t : {std::time(nullptr), std::time(nullptr) + 60}) {
        const auto names = sxview::MakeLogFileNames(serial, t);
        ::mkdir(program.file(names.text).c_str(), 0755);
    }
    robot().setAutoAnswer(std::nullopt);
    robot().click(*viewer, IDC_SV_LOGGING_OPTIONS);
    robot().click(*viewer, IDC_SV_START_STREAMING);
    auto box = robot().answerMessageBox(ui::IDOK);
    EXPECT_EQ(box.caption, "FILE I/O ERROR");
    EXPECT_EQ(box.text, "ERROR: Failed to open text file..");
    EXPECT_FALSE(ui([&] { return viewer->textLogSwitch(); }));
    writePackets({GoldenPacket(3, 0), GoldenPacket(3, 1)});
    EXPECT_TRUE(waitProcessed(2)) << "the stream goes on without the log";
}

TEST_F(ViewerFixture, AWriteFailureInsideATickIsReportedOnceAndTheStreamGoesOn) {
    useLine(3, 10, kGoldenAddress);
    open();
    tbtest::FileSizeLimit fullDisk(16);  // the log takes its first bytes and then no more
    robot().setAutoAnswer(std::nullopt);
    robot().click(*viewer, IDC_SV_LOGGING_OPTIONS);
    robot().click(*viewer, IDC_SV_START_STREAMING);
    writePackets({GoldenPacket(3, 0), GoldenPacket(3, 1), GoldenPacket(3, 2)});
    // The stream timer's own ticks decode; the failed write of the tick's records raises the
    // box inside the packet loop.
    ASSERT_TRUE(robot().waitUntil([&] { return robot().messageBoxUp(); }, 20s));
    const int atBox = processed();
    writePackets({GoldenPacket(3, 3), GoldenPacket(3, 4)});
    std::this_thread::sleep_for(300ms);  // a dozen ticks come due while the box is up
    EXPECT_EQ(processed(), atBox) << "no tick re-entered the packet loop";
    auto box = robot().answerMessageBox(ui::IDOK);
    EXPECT_EQ(box.caption, "FILE I/O ERROR");
    EXPECT_EQ(box.text, "ERROR: Unable to write to text file... \n\nData logging process terminated.");
    EXPECT_FALSE(ui([&] { return viewer->textLogSwitch(); }));
    ASSERT_TRUE(waitProcessed(5)) << "the stream goes on without the log";
    EXPECT_EQ(processed(), 5) << "each packet decoded once";
    int boxes = 0;
    for (const auto& b : session->record().messageBoxes) boxes += b.caption == "FILE I/O ERROR";
    EXPECT_EQ(boxes, 1);
}

// Two starts in one minute share the log's name: the second start's title and header follow the
// first start's records. Across a minute's turn the two starts have a file each; either way every
// record is kept.
TEST_F(ViewerFixture, ASecondStartKeepsWhatTheFirstLogged) {
    useLine(3, 10, kGoldenAddress);
    open();
    robot().click(*viewer, IDC_SV_LOGGING_OPTIONS);
    std::vector<std::string> names;
    for (int run = 0; run < 2; ++run) {
        robot().click(*viewer, IDC_SV_START_STREAMING);
        for (int n = 0; n < 3; ++n) writePackets({GoldenPacket(3, run * 3 + n)});
        ASSERT_TRUE(waitProcessed(3));
        robot().click(*viewer, IDC_SV_STOP_STREAMING);
        names.push_back(ui([&] { return viewer->logNames().text; }));
    }
    std::string all = readFile(program.file(names[0]));
    if (names[1] != names[0]) all += readFile(program.file(names[1]));
    const std::string title = "Packet Type 3 - Logging Physical Units...";
    const size_t first = all.find(title);
    const size_t second = all.find(title, first + 1);
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos) << all;
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 2 * (4 + 3)) << all;
    EXPECT_EQ(
        std::count(all.begin() + static_cast<long>(first), all.begin() + static_cast<long>(second), '\n'),
        4 + 3)
        << "the first start's records, then the second's title";
}

}  // namespace
