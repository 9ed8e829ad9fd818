// Every way out of the viewer while it streams stops the stream, joins the receive thread and
// closes the log; a chip that hangs up leaves "Not Connected..." and the log as written.
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/writefile.h"
#include "tests/chiptools/viewer/ViewerFixture.h"

namespace {

using namespace viewertest;

enum class Way { CloseBox, Escape };

class ViewerCloses : public ViewerFixture, public ::testing::WithParamInterface<Way> {};

// While the stream runs the UI thread may never be idle under a sanitizer, so these tests act
// on the UI thread directly instead of waiting for it to settle, and let the timer run itself.
void uiCommand(ViewerFixture& f, int id) {
    f.ui([&] { f.viewer->dispatchCommand(id); });
}
bool waitDecoded(ViewerFixture& f, int n) {
    return f.robot().waitUntil([&] { return f.processed() >= n; }, std::chrono::milliseconds(60000));
}

size_t lineCount(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST_P(ViewerCloses, WhileStreamingStopsTheChipJoinsTheThreadAndClosesTheLog) {
    sim::StrixelConfig cfg;
    // 100 Hz: under the thread sanitizer the UI thread must still find idle moments.
    cfg.rateDivisor = 10;
    cfg.baudDivisor = 2;
    g_sxBaudRate = 460800;
    useChip(cfg);
    open();
    robot().click(*viewer, IDC_SV_LOGGING_OPTIONS);
    uiCommand(*this, IDC_SV_START_STREAMING);
    ASSERT_TRUE(waitDecoded(*this, 30));
    const std::string logPath = program.file(ui([&] { return viewer->logNames().text; }));
    if (GetParam() == Way::CloseBox)
        ui([&] { viewer->sendMessage(ui::WM_CLOSE); });
    else
        ui([&] { viewer->dispatchEscape(); });
    ASSERT_TRUE(ended());
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_FALSE(viewer->receiveThreadRunning());
    EXPECT_TRUE(robot().waitUntil([&] { return !chip->chip().streaming(); }));
    // Every packet decoded is in the file, which is closed: another writer may open it now.
    const int decoded = viewer->packetsProcessed();
    tbtest::TempDir probe;
    std::string text;
    {
        std::ifstream in(logPath, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(lineCount(text), 4u + static_cast<size_t>(decoded));
    using platform::WriteLock;
    using platform::WriteMode;
    EXPECT_GE(platform::openForWriting(logPath + ".probe", WriteMode::Replace, WriteLock::Exclusive), 0);
    const int fd = platform::openForWriting(logPath, WriteMode::Replace, WriteLock::Exclusive);
    EXPECT_GE(fd, 0) << "the viewer no longer holds the log";
    if (fd >= 0) ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Ways, ViewerCloses, ::testing::Values(Way::CloseBox, Way::Escape));

TEST_F(ViewerFixture, ClosingWhenIdleEndsTheDialogWithoutAThread) {
    useChip({});
    open();
    robot().pressEscape(*viewer);
    ASSERT_TRUE(ended());
    EXPECT_FALSE(viewer->receiveThreadRunning());
}

TEST_F(ViewerFixture, ChipHangingUpShowsNotConnectedAndKeepsTheLog) {
    sim::StrixelConfig cfg;
    cfg.rateDivisor = 20;
    useChip(cfg);
    open();
    robot().click(*viewer, IDC_SV_LOGGING_OPTIONS);
    uiCommand(*this, IDC_SV_START_STREAMING);
    ASSERT_TRUE(waitDecoded(*this, 20));
    chip->pty().hangUp();
    ASSERT_TRUE(robot().waitUntil([&] { return text(IDC_SV_BYTES) == "Not Connected..."; },
                                  std::chrono::milliseconds(60000)));
    EXPECT_FALSE(g_sxPortOpen) << "the chip is gone";
    const int decoded = processed();
    const std::string logPath = program.file(ui([&] { return viewer->logNames().text; }));
    uiCommand(*this, IDC_SV_STOP_STREAMING);
    std::ifstream in(logPath, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(lineCount(text), 4u + static_cast<size_t>(decoded));
    EXPECT_EQ(this->text(IDC_SV_BYTES), "Not Connected...");
}

}  // namespace
