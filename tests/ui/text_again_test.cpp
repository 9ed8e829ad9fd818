// A text drawn again is laid over from what its glyphs cover: the pixels of drawing its glyphs
// afresh, wherever it lands, in whatever colour, cut by whatever clip, and no glyph drawn.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "tests/support/cairocalls.h"
#include "ui/draw/Dc.h"

namespace {

struct Draw {
    ui::Font font;
    std::string text;
    ui::Color color;
    ui::Point at;
    ui::Point origin;                    // window origin
    std::optional<ui::Rect> clip;        // device rectangle
    std::optional<ui::Color> opaqueBox;  // background box behind the text
};

// Every pixel different from its neighbours, so a blend that rounds otherwise shows.
ui::Bitmap pattern() {
    ui::Bitmap b(160, 48);
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            b.setPixel(x, y, ui::rgb((x * 37) & 255, (y * 59 + x) & 255, (x + y) * 23 & 255));
    return b;
}

void draw(ui::Bitmap& b, const Draw& d) {
    ui::Dc dc(b);
    if (d.clip) dc.setClip(*d.clip);
    dc.setWindowOrg(d.origin.x, d.origin.y);
    dc.selectFont(d.font);
    dc.setTextColor(d.color);
    dc.setBkMode(d.opaqueBox ? ui::BkMode::Opaque : ui::BkMode::Transparent);
    if (d.opaqueBox) dc.setBkColor(*d.opaqueBox);
    dc.textOut(d.at.x, d.at.y, d.text);
}

// Runs on a thread of its own: a thread that has drawn no text yet has Cairo draw the glyphs.
template <class F>
void onFreshThread(F&& f) {
    std::thread(std::forward<F>(f)).join();
}

const ui::Font kLabel{"Arial", 13, false};
const ui::Font kBold{"Arial", 16, true};
const ui::Font kDialog{"MS Shell Dlg", 11, false};
constexpr ui::Color kPale = ui::rgb(0xFA, 0xFA, 0xFA), kGrey = ui::rgb(0xC8, 0xC8, 0xC8),
                    kDark = ui::rgb(0x24, 0x24, 0x24), kRed = ui::rgb(255, 0, 0);

struct Case {
    const char* name;
    Draw first;  // the first drawing, onto a bitmap of its own
    Draw again;  // the same text again, compared with a fresh drawing of it
};

const Case kCases[] = {
    {"same place and colour",
     {kLabel, "Gyro X ( 0.1234 )", kPale, {2, 3}, {}, {}, {}},
     {kLabel, "Gyro X ( 0.1234 )", kPale, {2, 3}, {}, {}, {}}},
    {"elsewhere in another colour",
     {kLabel, "0.250 / div", kGrey, {0, 0}, {}, {}, {}},
     {kLabel, "0.250 / div", kRed, {37, 21}, {}, {}, {}}},
    {"bold, descenders and bars",
     {kBold, "Wg@|jQ", kDark, {5, 5}, {}, {}, {}},
     {kBold, "Wg@|jQ", kDark, {90, 9}, {}, {}, {}}},
    {"glyphs that overlap",
     {kDialog, "ffi Tj AVAW", kRed, {1, 1}, {}, {}, {}},
     {kDialog, "ffi Tj AVAW", kPale, {3, 30}, {}, {}, {}}},
    {"beyond the bitmap's edges",
     {kLabel, "Yaw ( -12.5000 )", kGrey, {2, 2}, {}, {}, {}},
     {kLabel, "Yaw ( -12.5000 )", kGrey, {-9, 40}, {}, {}, {}}},
    {"cut by a clip",
     {kLabel, "m/s/s degrees", kPale, {2, 2}, {}, {}, {}},
     {kLabel, "m/s/s degrees", kPale, {4, 6}, {}, ui::Rect{20, 9, 61, 15}, {}}},
    {"under a window origin",
     {kLabel, "Roll ( 3 )", kGrey, {2, 2}, {}, {}, {}},
     {kLabel, "Roll ( 3 )", kGrey, {30, 150}, {10, 140}, {}, {}}},
    {"over an opaque box",
     {kLabel, "Temperature: 25.00", kDark, {2, 2}, {}, {}, {}},
     {kLabel, "Temperature: 25.00", kDark, {6, 12}, {}, {}, ui::rgb(200, 220, 255)}},
    {"beyond ASCII",
     {kLabel,
      "25 \xC2\xB0"
      "C \xC3\xA9t\xC3\xA9",
      kPale,
      {2, 2},
      {},
      {},
      {}},
     {kLabel,
      "25 \xC2\xB0"
      "C \xC3\xA9t\xC3\xA9",
      kRed,
      {50, 17},
      {},
      {},
      {}}},
    {"blanks only", {kLabel, "   ", kRed, {2, 2}, {}, {}, {}}, {kLabel, "   ", kRed, {8, 8}, {}, {}, {}}},
};

}  // namespace

TEST(TextAgainTest, ShowsThePixelsOfAFreshDrawingWithoutDrawingAGlyph) {
    // The first drawing once (the next one takes what the glyphs cover), or twice (what they
    // cover was laid over already, in the first drawing's colour).
    for (int firstDrawings : {1, 2}) {
        for (const Case& c : kCases) {
            ui::Bitmap fresh = pattern();
            onFreshThread([&] { draw(fresh, c.again); });
            // The text again, from what its glyphs cover; and once more, with no glyph drawn.
            ui::Bitmap second = pattern(), third = pattern();
            long glyphDraws = -1;
            onFreshThread([&] {
                ui::Bitmap scratch = pattern();
                for (int i = 0; i < firstDrawings; ++i) draw(scratch, c.first);
                draw(second, c.again);
                const long before = tbtest::cairoCalls().glyphDraws;
                draw(third, c.again);
                glyphDraws = tbtest::cairoCalls().glyphDraws - before;
            });
            EXPECT_TRUE(second.samePixels(fresh)) << c.name << ", first drawn " << firstDrawings;
            EXPECT_TRUE(third.samePixels(fresh)) << c.name << ", first drawn " << firstDrawings;
            EXPECT_EQ(glyphDraws, 0) << c.name << ", first drawn " << firstDrawings;
        }
    }
}

TEST(TextAgainTest, AFreshDrawingLeavesItsMark) {
    // The comparison above means something only where a drawing changes pixels.
    for (const Case& c : kCases) {
        if (std::string(c.name) == "blanks only") continue;
        ui::Bitmap fresh = pattern();
        onFreshThread([&] { draw(fresh, c.again); });
        EXPECT_FALSE(fresh.samePixels(pattern())) << c.name;
    }
}
