// Drawing into memory bitmaps keeps the original pixel rules; files round-trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tests/support/bitmapfiles.h"
#include "ui/draw/Dc.h"

using ui::Color;
using ui::MemoryDc;
using ui::Pen;

namespace {
constexpr Color kRed = ui::rgb(255, 0, 0);
constexpr Color kBlue = ui::rgb(0, 0, 255);
constexpr Color kWhite = ui::kWhite;

// Glyph edges are smoothed, so a text pixel is one where the text colour dominates.
bool mostlyRed(Color c) {
    // An even blend of red text on blue, about (128, 0, 128), fails both limits, so a pixel passes
    // only where red clearly outweighs blue. White fails as well, because its blue is 255.
    return c.r > 160 && c.b < 96;
}

// The process id in the directory name keeps test processes that run at the same time apart. Tests
// in one process share the directory, so a name must be unique among files that exist together.
// Creating the directory again does no harm, which lets a test ask for several files and remove
// the parent directory at its end.
std::filesystem::path tempFile(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("tb_draw_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}
}  // namespace

TEST(DrawTest, TwoRectanglesIntersectInWhatBothCoverRightAndBottomLeftOut) {
    struct Case {
        const char* name;
        ui::Rect a, b;
        ui::Rect both;  // meaningful where not empty
        // Decides whether the result is compared with `both`. For an empty result only empty() is
        // checked, so its coordinates are left open.
        bool empty;
    };
    // The result takes the larger left and top and the smaller right and bottom. In the third case
    // that gives x from 9 up to 10 and y from 0 up to 5, a single column. Edge to edge gives left
    // 10 and right 10, which is already empty because the right edge is not part of a rectangle.
    const Case cases[] = {
        {"overlapping corners", {0, 0, 10, 10}, {5, 6, 20, 20}, {5, 6, 10, 10}, false},
        {"one inside the other", {0, 0, 100, 50}, {10, 20, 30, 40}, {10, 20, 30, 40}, false},
        {"one column in common", {0, 0, 10, 10}, {9, -5, 30, 5}, {9, 0, 10, 5}, false},
        {"edge to edge", {0, 0, 10, 10}, {10, 0, 20, 10}, {}, true},
        {"apart", {0, 0, 10, 10}, {20, 20, 30, 30}, {}, true},
        {"with an empty one", {0, 0, 10, 10}, {3, 3, 3, 8}, {}, true},
    };
    for (const Case& c : cases) {
        // The order of the two rectangles must not matter, so each pair is tried both ways round.
        for (bool swapped : {false, true}) {
            const ui::Rect r = swapped ? c.b.intersected(c.a) : c.a.intersected(c.b);
            EXPECT_EQ(r.empty(), c.empty) << c.name;
            if (!c.empty) {
                EXPECT_EQ(r, c.both) << c.name;
            }
        }
    }
}

TEST(DrawTest, RectangleLeavesOutItsRightAndBottomEdges) {
    MemoryDc dc(20, 20);
    dc.selectPen({Pen::Solid, 1, kRed});
    dc.selectBrush(ui::Brush::solid(kBlue));
    // Covers x 2 to 9 and y 3 to 7, with the red outline on the outermost of these pixels and blue
    // inside.
    dc.rectangle(2, 3, 10, 8);
    struct Case {
        int x, y;
        Color c;
    };
    // The four corners of the outline, one pixel inside, then one pixel just beyond each of the
    // four sides.
    for (Case c : {Case{2, 3, kRed}, Case{9, 3, kRed}, Case{9, 7, kRed}, Case{2, 7, kRed}, Case{5, 5, kBlue},
                   Case{10, 3, kWhite}, Case{5, 8, kWhite}, Case{1, 3, kWhite}, Case{5, 2, kWhite}}) {
        EXPECT_EQ(dc.getPixel(c.x, c.y), c.c) << c.x << "," << c.y;
    }
}

TEST(DrawTest, RectangleWithoutPenFillsOnePixelLessEachWay) {
    MemoryDc dc(20, 20);
    dc.selectPen({Pen::Null, 1, kRed});
    dc.selectBrush(ui::Brush::solid(kBlue));
    // Without an outline the fill also gives up the column and row the pen would have taken: x and
    // y run from 2 to 4, so 5 stays white although the rectangle's edge is 6.
    dc.rectangle(2, 2, 6, 6);
    EXPECT_EQ(dc.getPixel(2, 2), kBlue);
    EXPECT_EQ(dc.getPixel(4, 4), kBlue);
    EXPECT_EQ(dc.getPixel(5, 4), kWhite);
    EXPECT_EQ(dc.getPixel(4, 5), kWhite);
}

TEST(DrawTest, LineAndPolylineLeaveOutTheEndPoint) {
    MemoryDc dc(20, 20);
    dc.selectPen({Pen::Solid, 1, kRed});
    dc.moveTo(1, 1);
    dc.lineTo(6, 1);
    EXPECT_EQ(dc.getPixel(1, 1), kRed);
    EXPECT_EQ(dc.getPixel(5, 1), kRed);
    EXPECT_EQ(dc.getPixel(6, 1), kWhite);
    // The end point is not painted but still becomes the current position, so a following lineTo
    // would start by painting it.
    EXPECT_EQ(dc.currentPosition(), (ui::Point{6, 1}));

    // A diagonal and a vertical segment: the corner is drawn once, the last point not at all.
    dc.polyline({{2, 5}, {6, 9}, {6, 14}});
    // The first segment paints (2, 5) to (5, 8) and leaves its end, (6, 9), to the next segment,
    // which starts there.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dc.getPixel(2 + i, 5 + i), kRed) << i;
    for (int y = 9; y < 14; ++y) EXPECT_EQ(dc.getPixel(6, y), kRed) << y;
    EXPECT_EQ(dc.getPixel(6, 14), kWhite);
    // Still where lineTo left it: polyline neither starts from the current position nor moves it.
    EXPECT_EQ(dc.currentPosition(), (ui::Point{6, 1}));
}

// Straight strokes in each direction, cut by a clip rectangle: the dots count on where the clip
// hides them, and nothing is drawn outside it.
TEST(DrawTest, ClippedStrokesKeepTheirDotsInEveryDirection) {
    struct Case {
        ui::Point from, to;
    };
    const Case cases[] = {{{2, 10}, {28, 10}},
                          {{28, 10}, {2, 10}},
                          {{10, 2}, {10, 28}},
                          {{10, 28}, {10, 2}},
                          {{3, 3}, {27, 27}}};
    const ui::Rect clip{6, 6, 22, 22};
    for (const Case& c : cases) {
        for (Pen::Style style : {Pen::Solid, Pen::Dot}) {
            // A fresh bitmap for each stroke, so pixels of an earlier one cannot hide a gap.
            MemoryDc dc(30, 30);
            dc.setClip(clip);
            dc.selectPen({style, 1, kBlue});
            dc.moveTo(c.from.x, c.from.y);
            dc.lineTo(c.to.x, c.to.y);
            // A stroke takes one pixel per step along its longer axis: 26 steps for the straight
            // cases, 24 for the diagonal. This walk works only for horizontal, vertical and 45
            // degree lines.
            const int steps = std::max(std::abs(c.to.x - c.from.x), std::abs(c.to.y - c.from.y));
            const int sx = (c.to.x > c.from.x) - (c.to.x < c.from.x),
                      sy = (c.to.y > c.from.y) - (c.to.y < c.from.y);
            // Runs one past the last painted pixel, so that the end point is checked too.
            for (int i = 0; i <= steps; ++i) {
                const ui::Point p{c.from.x + i * sx, c.from.y + i * sy};
                // The dot pattern counts from the start of the stroke, not from the clip edge.
                // Going right from x = 2, the first visible pixel is x = 6 at step 4, which falls
                // in a gap, and the next dot begins at x = 8, step 6. A pattern restarted at the
                // clip would paint x = 6.
                const bool drawn = i < steps && clip.contains(p) && (style == Pen::Solid || i % 6 < 3);
                EXPECT_EQ(dc.getPixel(p.x, p.y), drawn ? kBlue : kWhite)
                    << c.from.x << "," << c.from.y << " step " << i << (style == Pen::Dot ? " dotted" : "");
            }
        }
    }
}

TEST(DrawTest, DottedPenDrawsThreePixelsAndLeavesOutThree) {
    MemoryDc dc(30, 3);
    dc.selectPen({Pen::Dot, 1, kBlue});
    dc.moveTo(0, 1);
    dc.lineTo(24, 1);
    // The period is six: 0 to 2 painted, 3 to 5 left, 6 to 8 painted again.
    for (int x = 0; x < 24; ++x) EXPECT_EQ(dc.getPixel(x, 1), x % 6 < 3 ? kBlue : kWhite) << x;
}

TEST(DrawTest, TextIsPlacedByItsTopLeftCorner) {
    MemoryDc dc(120, 40);
    dc.selectFont({"Arial", 16, false});
    dc.setTextColor(kRed);
    dc.setBkColor(kBlue);
    dc.setBkMode(ui::BkMode::Opaque);
    ui::Size extent = dc.textExtent("HH");
    ASSERT_GT(extent.cx, 4);
    // The cell is as high as the font size asked for. The width depends on the font found, so the
    // checks below use the measured value.
    EXPECT_EQ(extent.cy, 16);
    dc.textOut(10, 12, "HH");
    // The opaque box covers exactly the text cell; outside it nothing changes.
    EXPECT_EQ(dc.getPixel(10, 12), kBlue);
    // The last pixel inside the cell; one further right or down already belongs to the background.
    EXPECT_EQ(dc.getPixel(10 + extent.cx - 1, 12 + extent.cy - 1), kBlue);
    EXPECT_EQ(dc.getPixel(9, 12), kWhite);
    EXPECT_EQ(dc.getPixel(10, 11), kWhite);
    EXPECT_EQ(dc.getPixel(10 + extent.cx, 12), kWhite);
    EXPECT_EQ(dc.getPixel(10, 12 + extent.cy), kWhite);
    int red = 0;
    for (int y = 12; y < 28; ++y)
        for (int x = 10; x < 10 + extent.cx; ++x) red += mostlyRed(dc.getPixel(x, y));
    // Glyph shapes vary with the font, so any clearly red pixel will do.
    EXPECT_GT(red, 0);
}

TEST(DrawTest, TransparentTextLeavesTheBackground) {
    MemoryDc dc(60, 30, kBlue);
    dc.selectFont({"Arial", 14, false});
    dc.setTextColor(kRed);
    dc.setBkMode(ui::BkMode::Transparent);
    dc.textOut(5, 5, "HI");
    EXPECT_EQ(dc.getPixel(5, 5), kBlue);  // the corner of the cell is not glyph
    int red = 0;
    for (int y = 5; y < 19; ++y)
        for (int x = 5; x < 30; ++x) red += mostlyRed(dc.getPixel(x, y));
    EXPECT_GT(red, 0);
    // The cell ends at row 18, five plus the font height of 14 less one, so row 25 must be
    // untouched.
    for (int x = 0; x < 60; ++x) EXPECT_EQ(dc.getPixel(x, 25), kBlue) << x;
}

TEST(DrawTest, WindowOriginShiftsLogicalCoordinatesAndBlockCopyLandsThere) {
    MemoryDc target(40, 40);
    MemoryDc off(10, 10);
    off.setWindowOrg(20, 20);  // logical (20, 20) is the bitmap's corner
    off.setPixel(21, 22, kRed);
    // The window origin is subtracted: (21, 22) less (20, 20) is bitmap pixel (1, 2).
    EXPECT_EQ(off.image().pixel(1, 2), kRed);
    EXPECT_EQ(off.clipBox(), (ui::Rect{20, 20, 30, 30}));
    // The source position is logical in the source's own coordinates, so (20, 20) there means its
    // bitmap's corner. The copy fills x and y 20 to 29 of the target.
    target.bitBlt(20, 20, 10, 10, off, 20, 20);
    EXPECT_EQ(target.getPixel(21, 22), kRed);
    EXPECT_EQ(target.getPixel(20, 20), kWhite);
    EXPECT_EQ(target.getPixel(31, 22), kWhite);
}

TEST(DrawTest, PixelsOutsideTheBitmapAreIgnored) {
    MemoryDc dc(4, 4);
    dc.setPixel(-1, 0, kRed);
    dc.setPixel(4, 4, kRed);
    dc.selectPen({Pen::Solid, 1, kRed});
    dc.moveTo(-10, 2);
    // Both ends lie outside the bitmap, yet the part that crosses it must still be painted.
    dc.lineTo(10, 2);
    EXPECT_EQ(dc.getPixel(0, 2), kRed);
    EXPECT_EQ(dc.getPixel(3, 2), kRed);
}

TEST(DrawTest, PngAndBmpFilesReadBackIdentical) {
    MemoryDc dc(33, 17);
    // Red and green stay within a byte, at most 224 and 208, but x * y reaches 512 and has to be
    // masked.
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 33; ++x) dc.setPixel(x, y, ui::rgb(x * 7, y * 13, (x * y) & 0xFF));
    auto png = tempFile("shot.png"), bmp = tempFile("shot.bmp");
    const std::vector<unsigned char> pngBytes = dc.image().encodePng();
    ASSERT_FALSE(pngBytes.empty());
    std::FILE* pngFile = std::fopen(png.c_str(), "wb");
    ASSERT_EQ(std::fwrite(pngBytes.data(), 1, pngBytes.size(), pngFile), pngBytes.size());
    ASSERT_EQ(std::fclose(pngFile), 0);
    ASSERT_TRUE(tbtest::SaveBmp(dc.image(), bmp));
    auto fromPng = tbtest::LoadPng(png);
    auto fromBmp = tbtest::LoadBmp(bmp);
    ASSERT_TRUE(fromPng && fromBmp);
    EXPECT_TRUE(fromPng->samePixels(dc.image()));
    EXPECT_TRUE(fromBmp->samePixels(dc.image()));
    // 54 bytes of headers, then 17 rows. A row of 33 pixels takes 99 bytes and is padded to 100,
    // which is why the width is odd.
    EXPECT_EQ(std::filesystem::file_size(bmp), 54u + 17u * 100u);  // rows padded to 4 bytes
    std::filesystem::remove_all(png.parent_path());
}

TEST(DrawTest, DamagedOrMissingFilesDoNotLoad) {
    auto bad = tempFile("bad.bmp");
    {
        std::FILE* f = std::fopen(bad.c_str(), "wb");
        // Starts with the right two letters and is longer than the 54 header bytes, so neither the
        // signature nor the length alone gives it away.
        const char junk[] = "BM this is not a bitmap header at all, just text long enough for one.....";
        std::fwrite(junk, 1, sizeof junk, f);
        std::fclose(f);
    }
    EXPECT_FALSE(tbtest::LoadBmp(bad));
    EXPECT_FALSE(tbtest::LoadPng(bad));
    EXPECT_FALSE(tbtest::LoadBmp("/nonexistent/x.bmp"));
    EXPECT_TRUE(ui::Bitmap().encodePng().empty());
    std::filesystem::remove_all(bad.parent_path());
}
