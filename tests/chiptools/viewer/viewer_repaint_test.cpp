// A repaint of plots that did not change, as each tick of a fast stream mostly is: the pixels of
// the plots drawn afresh, with no glyph drawn and no bitmap made.
#include <thread>

#include "tests/chiptools/viewer/ViewerFixture.h"
#include "tests/support/cairocalls.h"

namespace {

using namespace viewertest;

struct RepaintFixture : ViewerFixture {
    // A type 9 stream in the four-row layout, long enough for every trace to span its column.
    void streamAndStop() {
        sim::StrixelConfig cfg;
        cfg.packetType = 9;
        cfg.rateDivisor = 2;  // 500 Hz
        cfg.baudDivisor = 1;  // 921600
        g_sxBaudRate = 921600;
        useChip(cfg);
        sim::StreamScenario sine;
        sine.kind = sim::StreamScenario::Kind::Sine;
        sine.sineHz = 2.0;
        chip->chip().setScenario(sine);
        open();
        robot().click(*viewer, IDC_SV_START_STREAMING);
        ASSERT_TRUE(waitProcessed(400));
        robot().click(*viewer, IDC_SV_STOP_STREAMING);
    }
};

}  // namespace

TEST_F(RepaintFixture, ShowsThePlotsDrawnAfreshWithoutDrawingAGlyphOrMakingABitmap) {
    streamAndStop();
    struct Repaint {
        long glyphDraws, surfacesMade;
        ui::Bitmap shown;
    };
    ui([&] {
        viewer->paint();  // the texts' first drawings
        viewer->paint();  // and the ones that take what their glyphs cover
    });
    // In the other theme what the last paint left off screen is wrong everywhere: a pixel that
    // this paint did not draw afresh would show.
    robot().select(*viewer, IDC_SV_THEME, 1);
    Repaint again = ui([&] {
        const tbtest::CairoCalls before = tbtest::cairoCalls();
        viewer->paint();
        const tbtest::CairoCalls after = tbtest::cairoCalls();
        return Repaint{after.glyphDraws - before.glyphDraws, after.surfacesMade - before.surfacesMade,
                       viewer->surface().clone()};
    });
    EXPECT_EQ(again.glyphDraws, 0);
    EXPECT_EQ(again.surfacesMade, 0);

    // The plain way: the dialog's background, then the plots drawn straight into a bitmap of their
    // own on a thread that has drawn no text yet, so that Cairo draws every glyph.
    const ui::Bitmap fresh = ui([&] {
        const ui::Rect client = viewer->clientRect();
        ui::MemoryDc dc(client.width(), client.height(), viewer->backgroundColor());
        std::thread([&] { viewer->PaintPlots(dc, client.width(), client.height()); }).join();
        return dc.image().clone();
    });
    EXPECT_TRUE(again.shown.samePixels(fresh));

    // The comparison holds something: traces and labels over the plots' fill.
    int traced = 0;
    for (int y = 140; y < fresh.height(); ++y)
        for (int x = 0; x < fresh.width(); ++x) traced += fresh.pixel(x, y) == ui::hexColor(0x5081D9);
    EXPECT_GT(traced, 200);
    EXPECT_NE(ui([&] { return viewer->labelText(0); }), "");
}
