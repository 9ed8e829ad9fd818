// An adapter pulled while the data viewer streams, and plugged in again: the viewer says "Not
// Connected..." and does not pretend to stream; the chip page's Connect Manually finds the chip
// on the new terminal under the same COM name, and the viewer streams from it.
#include <chrono>

#include "chiptools/common/ChipGlobals.h"
#include "chiptools/viewer/DLG_SerialViewer.h"
#include "res/ResourceIds.h"
#include "tests/chiptools/page/ChipPageFixture.h"

namespace chippagetest {
namespace {

using namespace std::chrono_literals;

class Replug : public ChipPageTest {
  protected:
    // Opens the viewer from the page and returns it (it runs modally in the page's handler).
    DLG_SerialViewer& openViewer() {
        robot().click(page(), IDC_SX_VIEW_SENSOR_DATA);
        auto* viewer = dynamic_cast<DLG_SerialViewer*>(session().backend().openWindow(IDD_SERIAL_VIEWER));
        if (!viewer) throw std::runtime_error("the viewer did not open");
        return *viewer;
    }
    int processed(DLG_SerialViewer& v) {
        return onUi([&] { return v.packetsProcessed(); });
    }
    bool streams(DLG_SerialViewer& v, int packets) {
        return robot().waitUntil(
            [&] {
                robot().fireTimer(v, DLG_SerialViewer::kStreamTimer);
                return processed(v) >= packets;
            },
            30s);
    }
    std::string bytesLine(DLG_SerialViewer& v) {
        return onUi([&] { return v.control(IDC_SV_BYTES).text(); });
    }
    // A chip on COM3 connected, the viewer streaming from it, the adapter pulled and the stream
    // stopped: the viewer, still open.
    DLG_SerialViewer& streamAndPullTheAdapter() {
        auto& chip = addChip(3, cfg);
        openPage();
        EXPECT_TRUE(connectManually());
        DLG_SerialViewer& viewer = openViewer();
        robot().click(viewer, IDC_SV_START_STREAMING);
        EXPECT_TRUE(streams(viewer, 5));
        // Pulled, the adapter's device node goes too (and the terminal's number may be reused).
        chip.pty().hangUp();
        ports_.addPort(3, ports_.folder() + "/gone");
        EXPECT_TRUE(robot().waitUntil([&] { return bytesLine(viewer) == "Not Connected..."; }, 30s));
        robot().click(viewer, IDC_SV_STOP_STREAMING);
        return viewer;
    }

    sim::StrixelConfig cfg = [] {
        sim::StrixelConfig c;
        c.rateDivisor = 20;  // 50 Hz
        return c;
    }();
};

TEST_F(Replug, AHungUpPortIsReportedAtOnceAndReconnectingAfterTheAdapterIsBackStreams) {
    DLG_SerialViewer& viewer = streamAndPullTheAdapter();

    // A second start finds no line: it says so at once and the viewer stays idle.
    robot().click(viewer, IDC_SV_START_STREAMING);
    EXPECT_EQ(bytesLine(viewer), "Not Connected...");
    EXPECT_TRUE(onUi([&] { return viewer.control(IDC_SV_START_STREAMING).isEnabled(); }));
    EXPECT_FALSE(onUi([&] { return viewer.receiveThreadRunning(); }));
    EXPECT_FALSE(g_sxPortOpen);
    robot().closeBox(viewer);
    ASSERT_TRUE(
        robot().waitUntil([&] { return session().backend().openWindow(IDD_SERIAL_VIEWER) == nullptr; }));

    // The adapter is back: a new terminal under the same name.
    addChip(3, cfg);
    ASSERT_TRUE(connectManually());
    DLG_SerialViewer& again = openViewer();
    robot().click(again, IDC_SV_START_STREAMING);
    EXPECT_TRUE(streams(again, 5));
    robot().click(again, IDC_SV_STOP_STREAMING);
    robot().closeBox(again);
}

// The viewer itself reopens the port at a start once the adapter is back.
TEST_F(Replug, AStartAfterTheAdapterIsBackReopensThePort) {
    DLG_SerialViewer& viewer = streamAndPullTheAdapter();
    addChip(3, cfg);
    robot().click(viewer, IDC_SV_START_STREAMING);
    EXPECT_TRUE(g_sxPortOpen);
    const int before = processed(viewer);
    EXPECT_TRUE(streams(viewer, before + 5));
    robot().click(viewer, IDC_SV_STOP_STREAMING);
    robot().closeBox(viewer);
}

}  // namespace
}  // namespace chippagetest
