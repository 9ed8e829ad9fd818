// The camera tools' resources: the self test's reference picture made in code, and the room the
// viewer's picture and the focusing tool's bar need in their templates.
#include <gtest/gtest.h>

#include "res/CodeBitmaps.h"
#include "res/ResourceIds.h"
#include "res/Templates.h"
#include "tests/support/bitmapfiles.h"
#include "tests/support/tempdir.h"

namespace {

unsigned get32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (unsigned(b[at + 3]) << 24);
}

TEST(CameraReference, TheFileIsAnEightBitGreyPatternWithItsPixelsAtByte1078) {
    const std::vector<unsigned char> file = res::cameraReferenceFile();
    ASSERT_EQ(file.size(), 1078u + 200u * 160u);
    EXPECT_EQ(get32(file, 10), 1078u);
    EXPECT_EQ(get32(file, 18), 200u);
    EXPECT_EQ(get32(file, 22), 160u);
    EXPECT_EQ(file[28], 8);
    for (int i : {0, 21, 234, 255})
        EXPECT_EQ(get32(file, 54 + 4 * i), unsigned(i | i << 8 | i << 16)) << "palette entry " << i;
}

TEST(CameraReference, ItLoadsAsRowsAlternating234And21FromColumnZero) {
    const std::optional<ui::Bitmap> b = res::loadBitmap(IDB_CAMERA_REFERENCE);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->width(), 200);
    ASSERT_EQ(b->height(), 160);
    for (int y : {0, 1, 80, 159})
        for (int x : {0, 1, 2, 198, 199})
            EXPECT_EQ(b->pixel(x, y), x % 2 == 0 ? ui::rgb(234, 234, 234) : ui::rgb(21, 21, 21))
                << x << "," << y;
}

TEST(CameraReference, TheResourceAndTheFileOnDiskGiveTheSameBits) {
    // The camera's copy of the pattern, written and read back as the self test does, and the
    // resource share one pixel format, byte for byte.
    tbtest::TempDir dir;
    const std::vector<unsigned char> file = res::cameraReferenceFile();
    const std::string path = dir.write("test_image.bmp", std::string(file.begin(), file.end()));
    const std::optional<ui::Bitmap> fromDisk = tbtest::LoadBmp(path);
    const std::optional<ui::Bitmap> resource = res::loadBitmap(IDB_CAMERA_REFERENCE);
    ASSERT_TRUE(fromDisk && resource);
    const auto a = fromDisk->bits(), b = resource->bits();
    ASSERT_EQ(a.size(), 200u * 160u * 4u);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
}

TEST(CameraReference, OtherIdsAreNotMadeInCode) {
    EXPECT_FALSE(res::loadBitmap(IDB_LOGO));
    EXPECT_FALSE(res::loadBitmap(0));
}

const ui::ControlTemplate& controlOf(const ui::DialogTemplate& t, int id) {
    for (const ui::ControlTemplate& c : t.controls)
        if (c.id == id) return c;
    throw std::out_of_range("no control " + std::to_string(id));
}

TEST(CameraTemplates, TheViewersPictureHoldsAConvertedFrame) {
    const ui::DialogTemplate t = res::imageViewer();
    const ui::DialogBaseUnits u = ui::baseUnitsFor(t);
    const ui::ControlTemplate& picture = controlOf(t, IDC_IV_PICTURE);
    EXPECT_EQ(picture.kind, ui::ControlKind::Picture);
    EXPECT_GE(ui::dluToPixelsX(u, picture.rect.cx), 326);
    EXPECT_GE(ui::dluToPixelsY(u, picture.rect.cy), 256);
}

TEST(CameraTemplates, TheFocusingToolHoldsItsBar) {
    // The bar is painted from (24, 11) to (70, 429), its frame down to 425 and a marker 4 below.
    const ui::DialogTemplate t = res::lumo2Focus();
    const ui::DialogBaseUnits u = ui::baseUnitsFor(t);
    EXPECT_GE(ui::dluToPixelsY(u, t.cy), 429);
    EXPECT_GE(ui::dluToPixelsX(u, t.cx), 70);
}

}  // namespace
