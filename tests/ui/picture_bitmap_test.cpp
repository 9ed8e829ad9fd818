// A picture control given bitmaps from code: it keeps the last one at its own size and the
// headless record keeps a copy of each control's last.
#include <gtest/gtest.h>

#include "ui/Dialog.h"
#include "ui/headless/Session.h"

namespace {

constexpr int kPictureDialog = 9101;
constexpr int kPicture = 200;
constexpr int kOther = 201;

void registerPictureDialog() {
    ui::DialogTemplate t;
    t.id = kPictureDialog;
    t.caption = "Pictures";
    t.cx = 200;
    t.cy = 120;
    // Two pictures with rectangles of different size and shape, so that a bitmap can be larger
    // than one and smaller than the other.
    t.controls = {
        {kPicture, ui::ControlKind::Picture, "", {7, 7, 80, 40}, 0, 0},
        {kOther, ui::ControlKind::Picture, "", {100, 7, 20, 20}, 0, 0},
    };
    ui::registerTemplate(t);
}

// Two halves of grey, so a picture shown the wrong way round or scaled reads wrong.
ui::Bitmap halves(int width, int height, int left, int right) {
    // The whole bitmap starts in the left grey and the columns from width / 2 on are painted over.
    // At width 10, columns 0 to 4 are left and 5 to 9 right.
    ui::Bitmap b(width, height, ui::rgb(left, left, left));
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x) b.setPixel(x, y, ui::rgb(right, right, right));
    return b;
}

class PictureBitmapTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { registerPictureDialog(); }
    // Separate from SetUp, so each test calls it first; the controls can be used once it has
    // returned.
    void open() {
        session.start([this] { dlg.doModal(); });
        ASSERT_TRUE(session.robot().waitUntil([this] { return dlg.isCreated(); }));
    }
    // The result points into the record passed in, so the caller must keep that record alive while
    // using it. Null means the control was never given a bitmap.
    const ui::headless::PictureRecord* recorded(const ui::headless::Record& r, int control) {
        for (const auto& p : r.pictures)
            if (p.windowId == kPictureDialog && p.controlId == control) return &p;
        return nullptr;
    }

    ui::headless::Session session;
    ui::Dialog dlg{kPictureDialog};
};

TEST_F(PictureBitmapTest, AControlWithoutAGivenBitmapHasNone) {
    open();
    EXPECT_FALSE(dlg.control(kPicture).bitmap().valid());
    EXPECT_EQ(dlg.control(kPicture).bitmapCount(), 0);
    // A control gets an entry with its first bitmap, not when the dialog opens.
    EXPECT_TRUE(session.record().pictures.empty());
}

TEST_F(PictureBitmapTest, TheLastBitmapGivenIsShownAndRecorded) {
    open();
    const ui::Bitmap first = halves(326, 256, 40, 200);
    // A clone is handed over because `first` is given again below and then serves for comparison.
    dlg.control(kPicture).setBitmap(first.clone());
    dlg.control(kPicture).setBitmap(halves(10, 4, 7, 9));
    dlg.control(kOther).setBitmap(first.clone());

    // The control keeps the second at its own size, larger or smaller than its rectangle.
    const ui::Bitmap shown = dlg.control(kPicture).bitmap();
    EXPECT_TRUE(shown.samePixels(halves(10, 4, 7, 9)));
    EXPECT_EQ(dlg.control(kPicture).bitmapCount(), 2);
    EXPECT_TRUE(dlg.control(kOther).bitmap().samePixels(first));

    const ui::headless::Record r = session.record();
    // One entry for each control, although three bitmaps were given; `count` tells how many came.
    ASSERT_EQ(r.pictures.size(), 2u);
    const auto* picture = recorded(r, kPicture);
    ASSERT_TRUE(picture && picture->last);
    EXPECT_EQ(picture->count, 2);
    EXPECT_TRUE(picture->last->samePixels(shown));
    const auto* other = recorded(r, kOther);
    ASSERT_TRUE(other && other->last);
    EXPECT_EQ(other->count, 1);
    EXPECT_EQ(other->last->pixel(0, 0), ui::rgb(40, 40, 40));
    // Column 325 is the last of the right half, which starts at 163, so this corner has the other
    // grey. Together with (0, 0) it shows that the full 326 by 256 was kept.
    EXPECT_EQ(other->last->pixel(325, 255), ui::rgb(200, 200, 200));
}

TEST_F(PictureBitmapTest, AnInvalidBitmapClearsThePicture) {
    open();
    dlg.control(kPicture).setBitmap(halves(8, 8, 1, 2));
    dlg.control(kPicture).setBitmap(ui::Bitmap());
    EXPECT_FALSE(dlg.control(kPicture).bitmap().valid());
    const ui::headless::Record r = session.record();
    const auto* picture = recorded(r, kPicture);
    ASSERT_TRUE(picture && picture->last);
    // Clearing counts as a bitmap given. The entry stays and `last` is set, but to an invalid
    // bitmap, which tells a cleared picture from one that never had any.
    EXPECT_EQ(picture->count, 2);
    EXPECT_FALSE(picture->last->valid());
}

TEST_F(PictureBitmapTest, TheRecordKeepsTheLastPictureAfterTheDialogEnds) {
    open();
    dlg.control(kPicture).setBitmap(halves(6, 2, 40, 200));
    session.onUi([&] { dlg.endDialog(ui::IDOK); });
    // The record is read after the dialog's run is over, so its picture cannot depend on the
    // window still being there.
    ASSERT_TRUE(session.robot().waitUntil([&] { return session.finished(); }));
    const ui::headless::Record r = session.record();
    const auto* picture = recorded(r, kPicture);
    ASSERT_TRUE(picture && picture->last);
    // At width 6 the right half is columns 3 to 5, so this is its last pixel.
    EXPECT_EQ(picture->last->pixel(5, 1), ui::rgb(200, 200, 200));
}

}  // namespace
