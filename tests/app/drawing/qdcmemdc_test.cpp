// The off-screen drawing context.
#include <gtest/gtest.h>

#include "app/drawing/QDCMemDC.h"

namespace {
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
        QDCMemDC mem(target);
        EXPECT_TRUE(mem.isMemory());
        EXPECT_EQ(mem.rect(), (ui::Rect{0, 0, 30, 20}));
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
    EXPECT_EQ(target.getPixel(10, 25), kRed);
    EXPECT_EQ(target.getPixel(29, 25), kRed);
    EXPECT_EQ(target.getPixel(9, 25), ui::kBlack);
    EXPECT_EQ(target.getPixel(30, 25), ui::kBlack);
    EXPECT_EQ(target.getPixel(15, 22), ui::kWhite);  // the target's background colour
    EXPECT_EQ(target.getPixel(15, 30), ui::kBlack);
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
        EXPECT_EQ(page.pixel(1, 1), ui::kWhite);
    }
    EXPECT_EQ(page.pixel(15, 15), ui::kBlack);
}
