// The off-screen drawing context.
#include <gtest/gtest.h>

#include "app/drawing/QDCMemDC.h"
#include "tests/support/cairocalls.h"

namespace {
// A context over a plain bitmap that reports itself as printing, so the printer path can run
// without a printer and its pixels can be read back from the bitmap.
class PrinterDc : public ui::Dc {
  public:
    explicit PrinterDc(ui::Bitmap& b) : ui::Dc(b) { setPrinting(true); }
};
constexpr ui::Color kRed = ui::rgb(255, 0, 0);
constexpr ui::Color kGrey = ui::rgb(128, 128, 128);
}  // namespace

TEST(QDCMemDCTest, WithoutRectangleCoversTheClipBoxAndCopiesOnDestruction) {
    ui::MemoryDc target(30, 20, ui::kBlack);
    target.setBkColor(kGrey);
    {
        // The inner scope matters: the copy to the target happens in the destructor, so the final
        // pixels can be checked only after the closing brace.
        QDCMemDC mem(target);
        EXPECT_TRUE(mem.isMemory());
        EXPECT_EQ(mem.rect(), (ui::Rect{0, 0, 30, 20}));
        // The last pixel of the 30 by 20 area, since right and bottom edges are exclusive.
        mem.setPixel(29, 19, kRed);
        EXPECT_EQ(target.getPixel(29, 19), ui::kBlack);  // nothing on the target until the end
    }
    EXPECT_EQ(target.getPixel(29, 19), kRed);
    EXPECT_EQ(target.getPixel(0, 0), kGrey);  // a paint that draws nothing leaves the fill
}

TEST(QDCMemDCTest, WithARectangleCoversExactlyThatInTheTargetsCoordinates) {
    ui::MemoryDc target(40, 40, ui::kBlack);
    {
        QDCMemDC mem(target, ui::Rect{10, 20, 30, 30});
        mem.selectPen({ui::Pen::Solid, 1, kRed});
        mem.moveTo(0, 25);  // starts outside the covered area: only its part inside lands
        mem.lineTo(40, 25);
    }
    // The rectangle 10 to 30 covers x 10 to 29, so 9 and 30 are the first pixels on either side
    // that must stay black.
    EXPECT_EQ(target.getPixel(10, 25), kRed);
    EXPECT_EQ(target.getPixel(29, 25), kRed);
    EXPECT_EQ(target.getPixel(9, 25), ui::kBlack);
    EXPECT_EQ(target.getPixel(30, 25), ui::kBlack);
    EXPECT_EQ(target.getPixel(15, 22), ui::kWhite);  // the target's background colour
    EXPECT_EQ(target.getPixel(15, 30), ui::kBlack);
}

TEST(QDCMemDCTest, AKeptBitmapOfTheAreasSizeIsDrawnIntoAgainFromTheFill) {
    ui::MemoryDc target(40, 30, ui::kBlack);
    target.setBkColor(kGrey);
    ui::Bitmap kept;
    const ui::Rect area{5, 5, 25, 20};
    {
        QDCMemDC mem(target, kept, area);
        mem.setPixel(10, 10, kRed);
    }
    EXPECT_EQ(target.getPixel(10, 10), kRed);
    // The buffer address and the surface count are taken after the first paint. If both are
    // unchanged after the second, the kept bitmap was reused and nothing was allocated.
    const unsigned char* pixels = kept.data();
    const long made = tbtest::cairoCalls().surfacesMade;
    {
        QDCMemDC mem(target, kept, area);
        EXPECT_EQ(kept.data(), pixels);
    }
    EXPECT_EQ(tbtest::cairoCalls().surfacesMade, made);
    EXPECT_EQ(target.getPixel(10, 10), kGrey);  // the second paint starts from the fill
    // One pixel outside the area, which starts at 5,5. It turns grey only further down, when the
    // area grows to the whole target.
    EXPECT_EQ(target.getPixel(4, 4), ui::kBlack);
    {
        QDCMemDC mem(target, kept, ui::Rect{0, 0, 40, 30});  // another size: made to fit
    }
    EXPECT_EQ(kept.width(), 40);
    EXPECT_EQ(kept.height(), 30);
    EXPECT_EQ(target.getPixel(4, 4), kGrey);
}

TEST(QDCMemDCTest, APartThePaintFillsItselfIsLeftOutOfTheBackgroundsFill) {
    ui::MemoryDc target(30, 20, ui::kBlack);
    target.setBkColor(kGrey);
    ui::Bitmap kept;
    // With exclusive edges, own covers x 5 to 24 and y 4 to 15.
    const ui::Rect area{0, 0, 30, 20}, own{5, 4, 25, 16};
    {
        QDCMemDC mem(target, kept, area);
        mem.fillSolidRect(own, kRed);
    }
    {
        // The part named last is not filled, so it still holds the previous paint's pixels from
        // the kept bitmap. A paint that passes it must cover all of it, or old content shows
        // through.
        QDCMemDC mem(target, kept, area, own);
        EXPECT_EQ(mem.getPixel(5, 4), kRed);  // the last paint's, not filled again
        EXPECT_EQ(mem.getPixel(24, 15), kRed);
        mem.fillSolidRect(own, ui::kWhite);
    }
    struct Case {
        int x, y;
        ui::Color c;
    };
    // Two opposite corners inside own, then the neighbours one pixel beyond its left, right, top
    // and bottom edges, then the far corners of the area.
    for (Case c : {Case{5, 4, ui::kWhite}, Case{24, 15, ui::kWhite}, Case{4, 4, kGrey}, Case{25, 15, kGrey},
                   Case{5, 3, kGrey}, Case{24, 16, kGrey}, Case{0, 0, kGrey}, Case{29, 19, kGrey}})
        EXPECT_EQ(target.getPixel(c.x, c.y), c.c) << c.x << "," << c.y;
}

TEST(QDCMemDCTest, OnAPrinterDrawsStraightIntoTheTarget) {
    ui::Bitmap page(20, 20, ui::kBlack);
    PrinterDc printer(page);
    {
        QDCMemDC mem(printer, ui::Rect{0, 0, 10, 10});
        EXPECT_FALSE(mem.isMemory());
        EXPECT_TRUE(mem.isPrinting());
        mem.setPixel(5, 5, kRed);
        EXPECT_EQ(page.pixel(5, 5), kRed);  // at once, not at the end
        // Never drawn by the test: the rectangle's background fill also goes straight onto the
        // page.
        EXPECT_EQ(page.pixel(1, 1), ui::kWhite);
    }
    EXPECT_EQ(page.pixel(15, 15), ui::kBlack);
}
