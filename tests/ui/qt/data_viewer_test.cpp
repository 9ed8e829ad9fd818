// The data viewer on the live windows: it streams from a simulated chip and what reaches the
// screen holds the traces where the plot mapping puts them.
#include <QPushButton>

#include "chiptools/common/ChipGlobals.h"
#include "chiptools/viewer/DLG_SerialViewer.h"
#include "chiptools/viewer/PlotLayout.h"
#include "chiptools/viewer/PlotTrace.h"
#include "chiptools/viewer/ThemePalette.h"
#include "devlib/serutil.h"
#include "res/ResourceIds.h"
#include "sim/strixel/ptystrixel.h"
#include "tests/support/tempdir.h"
#include "tests/ui/qt/ChipQtFixture.h"

namespace {

constexpr int kPort = 6;  // COM7

class DataViewerTest : public ChipQtFixture {
  protected:
    void connect(sim::PtyStrixel& chip) { connectChip(chip, kPort); }

    tbtest::TempDir program;  // the viewer's working folder: its Data/ goes here
};

// A trace colour on the column within one pixel of y.
bool traceNear(const QImage& shot, int x, int y, uint32_t rrggbb) {
    for (int dy = -1; dy <= 1; ++dy) {
        if (y + dy < 0 || y + dy >= shot.height() || x < 0 || x >= shot.width()) continue;
        if ((shot.pixel(x, y + dy) & 0xFFFFFF) == rrggbb) return true;
    }
    return false;
}

TEST_F(DataViewerTest, AStreamFromTheChipIsDrawnOnScreen) {
    sim::StrixelConfig cfg;  // type 3 at 100 Hz
    sim::PtyStrixel& chip = chips->addChip(kPort + 1, cfg);
    sim::StreamScenario still;
    still.rate = {3.0, 0, 0};      // gyro X, clear of the division lines
    still.force = {0, -6.0, 7.8};  // accel Y below the centre line
    chip.chip().setScenario(still);
    connect(chip);

    DLG_SerialViewer viewer;
    viewer.m_programFolder = program.path();
    viewer.m_automationPaths = {program.file("SX_ENV.txt"), program.file("SX_SETUP.txt")};
    int result = 0;
    run([&] { result = viewer.doModal(); },
        [&] {
            ASSERT_TRUE(
                waitUntil([&] { return viewer.isCreated() && backend->widgetOf(viewer) != nullptr; }));
            EXPECT_TRUE(ui::onUi([&] { return backend->widgetOf(viewer)->isWindow(); }));
            clickButton(viewer, IDC_SV_START_STREAMING);
            ASSERT_TRUE(ui::onUi([&] { return viewer.streaming(); }));
            // Enough history for the traces: the 25 ms timer decodes and repaints by itself.
            ASSERT_TRUE(waitUntil([&] { return viewer.plots().samples >= 80; }, std::chrono::seconds(60)));
            ASSERT_TRUE(waitUntil(
                [&] { return controlWidget<QPushButton>(viewer, IDC_SV_STOP_STREAMING)->isEnabled(); }));

            // The picture on screen and the mapping it was drawn with, at one moment.
            struct Plot {
                sxview::PlotRect rect;
                double value, low, high;
                uint32_t colour;
            };
            std::vector<Plot> plots;
            int samples = 0;
            const QImage shot = ui::onUi([&] {
                const sxview::PlotModel& m = viewer.plots();
                const sxview::PlotLayout layout = sxview::LayoutFor(viewer.packetType(), m.rawValues());
                const ui::Rect client = viewer.clientRect();
                const int w = client.width() / 3;
                const int h = (client.height() - DLG_SerialViewer::kBandHeight) / layout.rows;
                samples = m.samples;
                const auto& theme = sxview::PaletteFor(0);
                for (int r : {0, 1}) {
                    const int k = layout.channel(r, r);  // gyro X, accel Y
                    const int top = DLG_SerialViewer::kBandHeight + r * h;
                    plots.push_back({{r * w, top, r * w + w, top + h},
                                     m.history.at(k, 10),
                                     m.low[k],
                                     m.high[k],
                                     theme.tracePens[r]});
                }
                return backend->widgetOf(viewer)->grab().toImage();
            });
            std::filesystem::create_directories(TB_ARTIFACTS_DIR);
            shot.save(QString(TB_ARTIFACTS_DIR) + "/data_viewer.png");
            ASSERT_FALSE(shot.isNull());
            EXPECT_GT(colourCount(shot), 3u) << "the screenshot is blank";
            const ui::Rect client = ui::onUi([&] { return viewer.clientRect(); });
            EXPECT_EQ(shot.width(), client.width());
            EXPECT_EQ(shot.height(), client.height());

            EXPECT_NEAR(plots[0].value, 3.0, 0.05) << "gyro X as the chip sends it";
            EXPECT_NEAR(plots[1].value, -6.0, 0.05) << "accel Y as the chip sends it";
            for (const Plot& p : plots) {
                int y = 0;
                ASSERT_TRUE(sxview::MapSample(p.value, p.low, p.high, false, p.rect, y));
                for (int s : {5, 20, samples - 10})
                    EXPECT_TRUE(traceNear(shot, p.rect.left + s, y, p.colour))
                        << "sample " << s << " at y " << y << " in plot from x " << p.rect.left;
                // Far from the trace the plot shows its background.
                const int away = y < (p.rect.top + p.rect.bottom) / 2 ? p.rect.bottom - 3 : p.rect.top + 20;
                EXPECT_FALSE(traceNear(shot, p.rect.left + 20, away, p.colour));
            }

            // Escape ends the viewer through its own way out: the stream stops.
            pressKey(viewer, Qt::Key_Escape);
            EXPECT_TRUE(waitUntil([&] { return !viewer.isCreated(); }));
            EXPECT_TRUE(waitUntil([&] { return !chip.chip().streaming(); }));
        });
    EXPECT_FALSE(viewer.receiveThreadRunning());
    EXPECT_NE(result, -1) << "ended by the dialog, not by the test's quit";
}

}  // namespace
