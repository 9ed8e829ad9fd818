// Every picture a template names has its bitmap in res/bitmaps: a PNG that loads, fits the
// picture's rectangle and shows a drawing, so no blank square stands beside a button.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "tests/support/bitmapfiles.h"
#include "ui/draw/Bitmap.h"

namespace {

// Walks every registered template and checks each picture's file for presence, size and content.
// The size may be smaller than the rectangle but not larger.
TEST(TemplateBitmaps, EveryPictureHasADrawingThatFitsIt) {
    res::registerAll();
    int pictures = 0;
    // Templates are looked up by id, so the loop tries all nonzero 16-bit ids and skips those
    // without one.
    for (int id = 1; id <= 0xFFFF; ++id) {
        const ui::DialogTemplate* t = ui::findTemplate(id);
        if (!t) continue;
        const ui::DialogBaseUnits u = ui::baseUnitsFor(*t);
        for (const ui::ControlTemplate& c : t->controls) {
            // An image id of 0 marks a plain frame, which has no file to load.
            if (c.kind != ui::ControlKind::Picture || c.imageId == 0) continue;
            ++pictures;
            const std::string where = "dialog " + std::to_string(id) + " picture " + std::to_string(c.id);
            const auto bitmap =
                tbtest::LoadPng(std::string(TB_BITMAP_DIR) + "/" + std::to_string(c.imageId) + ".png");
            // Stops the test here, as the lines below dereference the bitmap.
            ASSERT_TRUE(bitmap.has_value()) << where << ": no " << c.imageId << ".png";
            EXPECT_LE(bitmap->width(), ui::dluToPixelsX(u, c.rect.cx)) << where;
            EXPECT_LE(bitmap->height(), ui::dluToPixelsY(u, c.rect.cy)) << where;
            std::set<unsigned> colours;
            for (int y = 0; y < bitmap->height(); ++y)
                for (int x = 0; x < bitmap->width(); ++x) {
                    const ui::Color p = bitmap->pixel(x, y);
                    // Packs the three channels into one number, leaving transparency out of the
                    // comparison.
                    colours.insert(p.r << 16 | p.g << 8 | p.b);
                }
            // At least three different colours are needed; a picture of two fails.
            EXPECT_GT(colours.size(), 2u) << where << ": a flat square";
        }
    }
    // Keeps the test from passing because the loop found no pictures.
    EXPECT_GE(pictures, 12) << "the logo and the chip page's eleven";
}

TEST(TemplateBitmaps, TheChipPagesToolButtonsEachHaveABitmapOfTheirOwn) {
    res::registerAll();
    const ui::DialogTemplate* page = ui::findTemplate(IDD_STRIXEL);
    ASSERT_NE(page, nullptr);
    std::set<int> images;
    int pictures = 0;
    for (const ui::ControlTemplate& c : page->controls) {
        // Pictures without an image are not skipped here, so a bare frame on this page fails.
        if (c.kind != ui::ControlKind::Picture) continue;
        ++pictures;
        EXPECT_NE(c.imageId, 0) << "picture " << c.id;
        images.insert(c.imageId);
    }
    EXPECT_EQ(pictures, 11);
    // The set drops duplicates, so eleven pictures and eleven entries together mean no image is
    // shared.
    EXPECT_EQ(images.size(), 11u);
    // The buttons beside the bitmaps make one column of one width, Firmware Update among them.
    int buttons = 0;
    for (const ui::ControlTemplate& c : page->controls) {
        // Hidden buttons are left out of both the alignment and the count.
        if (c.kind != ui::ControlKind::PushButton || (c.style & ui::style::Hidden)) continue;
        ++buttons;
        EXPECT_EQ(c.rect.x, 30) << c.text;
        EXPECT_EQ(c.rect.cx, 104) << c.text;
    }
    EXPECT_EQ(buttons, 11);
}

}  // namespace
