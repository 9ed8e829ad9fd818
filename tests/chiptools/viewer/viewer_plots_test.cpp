// The plots of a known stream: traces on the pixels the mapping gives, in each range mode and
// both themes; nothing before the first packet and nothing (and no crash) in too small a window.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "chiptools/viewer/PlotTrace.h"
#include "chiptools/viewer/ThemePalette.h"
#include "tests/chiptools/viewer/ViewerFixture.h"
#include "ui/PaintDc.h"

namespace {

using namespace viewertest;

// Type 3 packets whose delta theta X count is given (converted at 100 Hz: count x 6.25e-4).
std::vector<uint8_t> packetWith(int id, int32_t gyroX, int32_t accelY) {
    SxPacketFields f;
    f.id = static_cast<uint8_t>(id);
    f.ch[0] = gyroX;
    f.ch[4] = accelY;
    std::vector<uint8_t> bytes(64);
    bytes.resize(static_cast<size_t>(EncodePacket(3, 0, f, bytes.data())));
    return bytes;
}

struct PlotFixture : ViewerFixture {
    void stream(int count, int32_t gyroX, int32_t accelY) {
        std::vector<std::vector<uint8_t>> packets;
        for (int n = 0; n < count; ++n) packets.push_back(packetWith(n + 1, gyroX, accelY));
        const int before = processed();
        // A paint first: the ranges of kept samples follow the grid of the last paint.
        ui([&] { viewer->paint(); });
        writePackets(packets);
        ASSERT_TRUE(waitProcessed(before + count));
    }
    ui::Bitmap paint() {
        return ui([&] {
            viewer->paint();
            return viewer->surface().clone();
        });
    }
    // True when the colour is on the column within one pixel of y.
    static bool near(const ui::Bitmap& b, int x, int y, ui::Color c) {
        for (int dy = -1; dy <= 1; ++dy)
            if (b.pixel(x, y + dy) == c) return true;
        return false;
    }
    sxview::PlotRect plotRect(int row, int column) {
        const ui::Rect client = viewer->clientRect();
        const int w = client.width() / 3, h = (client.height() - 140) / 2;
        return {column * w, 140 + row * h, column * w + w, 140 + (row + 1) * h};
    }
};

TEST_F(PlotFixture, BeforeTheFirstPacketOnlyTheBackgroundIsShown) {
    useLine(3, 10, 0);
    open();
    const ui::Bitmap b = paint();
    const ui::Rect client = viewer->clientRect();
    for (int y = 141; y < client.height(); y += 37)
        for (int x = 0; x < client.width(); x += 41)
            ASSERT_EQ(b.pixel(x, y), ui::hexColor(0x242424)) << x << "," << y;
}

struct ThemeCase {
    int theme;
    uint32_t traceA, traceB, background;
};

class PlotThemes : public PlotFixture, public ::testing::WithParamInterface<ThemeCase> {};

TEST_P(PlotThemes, ZeroRangeTracesLandOnTheMappedPixels) {
    useLine(3, 10, 0);
    open();
    robot().select(*viewer, IDC_SV_THEME, GetParam().theme);
    robot().select(*viewer, IDC_SV_ZOOM_SCALING, 0);  // +/- 10
    robot().click(*viewer, IDC_SV_START_STREAMING);
    stream(40, 4800, -6400);
    const ui::Bitmap b = paint();
    const double gyroX = 4800 * 6.25e-6 * 100;       // 3 rad/s, off the division lines
    const double accelY = -6400 * 3.90625e-5 * 100;  // -25 m/s/s: beyond -10, on the margin line
    int y = 0;
    for (int s : {4, 12, 30}) {
        const auto r = plotRect(0, 0);
        ASSERT_TRUE(sxview::MapSample(gyroX, 10, -10, false, r, y));
        EXPECT_TRUE(near(b, r.left + s, y, ui::hexColor(GetParam().traceA))) << "gyro X sample " << s;
        const auto r2 = plotRect(1, 1);
        ASSERT_TRUE(sxview::MapSample(accelY, 10, -10, false, r2, y));
        EXPECT_NEAR(y, r2.bottom - (r2.bottom - r2.top) * 0.125, 1);
        EXPECT_TRUE(near(b, r2.left + s, y, ui::hexColor(GetParam().traceB))) << "accel Y sample " << s;
    }
    // The four oldest entries are not traced.
    const auto r = plotRect(0, 0);
    sxview::MapSample(gyroX, 10, -10, false, r, y);
    EXPECT_FALSE(near(b, r.left + 40 - 2, y, ui::hexColor(GetParam().traceA)));
    EXPECT_EQ(b.pixel(r.left + 200, r.top + 3), ui::hexColor(GetParam().background));
}

INSTANTIATE_TEST_SUITE_P(Themes, PlotThemes,
                         ::testing::Values(ThemeCase{0, 0x6495ED, 0xFF00FF, 0x242424},
                                           ThemeCase{1, 0x5081D9, 0xEB00EB, 0xFFFFFF}));

TEST_F(PlotFixture, DataRangesFollowTheValuesInAutoAndLockMax) {
    useLine(3, 10, 0);
    open();
    robot().select(*viewer, IDC_SV_ZOOM_AROUND, 1);  // Data, Auto
    robot().click(*viewer, IDC_SV_START_STREAMING);
    stream(20, 1600, 0);  // 1 rad/s
    stream(20, 4800, 0);  // 3 rad/s
    ui::Bitmap b = paint();
    auto lowHigh = ui([&] { return std::pair(viewer->plots().low[0], viewer->plots().high[0]); });
    EXPECT_DOUBLE_EQ(lowHigh.first, 1.0);
    EXPECT_DOUBLE_EQ(lowHigh.second, 3.0);
    const auto r = plotRect(0, 0);
    int y = 0;
    sxview::MapSample(3.0, 1.0, 3.0, true, r, y);
    EXPECT_TRUE(near(b, r.left + 5, y, ui::hexColor(0x6495ED))) << "newest values at the top margin";
    sxview::MapSample(1.0, 1.0, 3.0, true, r, y);
    EXPECT_TRUE(near(b, r.left + 30, y, ui::hexColor(0x6495ED))) << "older values at the bottom margin";

    robot().select(*viewer, IDC_SV_ZOOM_SCALING, 2);  // Lock Max Equal
    stream(12, 1600, 0);
    paint();
    stream(3, 16000, 0);  // a spike of 10 rad/s on gyro X widens its row only
    lowHigh = ui([&] { return std::pair(viewer->plots().low[2], viewer->plots().high[2]); });
    EXPECT_DOUBLE_EQ(lowHigh.second, 10.0);
    EXPECT_EQ(ui([&] { return viewer->plots().high[3]; }), 0.0);
}

TEST_F(PlotFixture, AfterAResizeThePlotsFillTheNewClientArea) {
    useLine(3, 10, 0);
    open();
    robot().select(*viewer, IDC_SV_ZOOM_SCALING, 0);  // +/- 10
    robot().click(*viewer, IDC_SV_START_STREAMING);
    stream(40, 4800, -6400);
    robot().resize(*viewer, 1200, 740);
    const ui::Bitmap b = paint();
    ASSERT_EQ(b.width(), 1200);
    ASSERT_EQ(b.height(), 740);
    const ui::Color frame = ui::hexColor(0xFFFFFF), traceA = ui::hexColor(0x6495ED);
    // Columns of 400 pixels, rows of (740 - 140) / 2: the last frame ends on the last pixels.
    const auto last = plotRect(1, 2);
    EXPECT_EQ(last.right, 1200);
    EXPECT_EQ(last.bottom, 740);
    EXPECT_EQ(b.pixel(last.left, last.top + 100), frame) << "left edge of the third column";
    EXPECT_EQ(b.pixel(last.right - 1, last.top + 100), frame) << "right edge on the last column";
    EXPECT_EQ(b.pixel(last.left + 200, last.bottom - 1), frame) << "bottom edge on the last row";
    int y = 0;
    const auto first = plotRect(0, 0);
    ASSERT_TRUE(sxview::MapSample(4800 * 6.25e-6 * 100, 10, -10, false, first, y));
    for (int s : {4, 20, 34}) EXPECT_TRUE(near(b, first.left + s, y, traceA)) << "gyro X sample " << s;

    // Narrower than three times the samples: the history is cut to the column width.
    robot().resize(*viewer, 60, 740);
    paint();
    EXPECT_EQ(ui([&] { return viewer->plots().samples; }), 20);
}

TEST_F(PlotFixture, AWindowTooSmallToPlotDrawsNoPlotAndDoesNotCrash) {
    useLine(3, 10, 0);
    open();
    robot().click(*viewer, IDC_SV_START_STREAMING);
    stream(20, 1600, 0);
    const ui::Color traceA = ui::hexColor(0x6495ED), frame = ui::hexColor(0xFFFFFF),
                    plotFill = ui::hexColor(sxview::kDarkTheme.background);
    for (auto [w, h] : {std::pair{0, 0}, {2, 2}, {1, 139}, {300, 141}, {2, 400}}) {
        robot().resize(*viewer, w, h);
        const ui::Bitmap b = paint();
        for (int y = 0; y < std::min(h, b.height()); ++y)
            for (int x = 0; x < std::min(w, b.width()); ++x) {
                ASSERT_NE(b.pixel(x, y), traceA) << w << " x " << h << " at " << x << "," << y;
                // No plot: below the band the dialog's own white, no plot's fill.
                if (y >= 140) {
                    ASSERT_NE(b.pixel(x, y), plotFill) << w << " x " << h << " at " << x << "," << y;
                }
            }
    }
    // Back to a usable size, the stream draws again.
    robot().resize(*viewer, 900, 500);
    stream(20, 1600, 0);
    const ui::Bitmap b = paint();
    EXPECT_EQ(b.pixel(0, 200), frame);
}

TEST_F(PlotFixture, LabelsShowNameValueAndUnits) {
    useLine(3, 10, 0);
    open();
    robot().select(*viewer, IDC_SV_DISPLAY_MODE, 1);  // Physical Mean
    robot().click(*viewer, IDC_SV_START_STREAMING);
    stream(50, 1600, 0);
    stream(50, 4800, 0);
    ui([&] { viewer->paint(); });
    EXPECT_EQ(ui([&] { return viewer->labelText(0); }), "Gyro X ( 2.0000 )");
    robot().select(*viewer, IDC_SV_DISPLAY_MODE, 0);  // Raw Value
    stream(12, 1600, 0);
    ui([&] { viewer->paint(); });
    EXPECT_EQ(ui([&] { return viewer->labelText(0); }), "Gyro X ( 1600 )");
}

}  // namespace
