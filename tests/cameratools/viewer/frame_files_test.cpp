// A camera frame's way to the screen: both files are stored, neither is read back, and the
// picture shown is the one converted from the camera's own bytes.
#include "cameratools/viewer/FrameFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/cameratools/StandInCamera.h"
#include "tests/support/envguard.h"
#include "tests/support/readwatch.h"
#include "tests/support/tempdir.h"

namespace {

// Passes one frame through StoreAndConvertFrame in a temporary folder and shows where the picture
// came from. A watch on the image folder lists the files read, and it must be asked before the
// test itself reads the stored files. The same frame is then converted again at the same size, and
// both the stored bitmap and the shown pixels have to equal that result.
TEST(FrameFiles, TheFilesAreStoredNotReadBackAndThePictureIsTheFramesOwn) {
    tbtest::TempDir dir;
    dir.write("Data/Images/.keep", "");
    const tbtest::CwdGuard cwd(dir.path());
    tbtest::ReadWatch reads(dir.file("Data/Images"));
    // Without a working watch, an empty list of reads would prove nothing, so the test is skipped.
    if (!reads.made()) GTEST_SKIP() << reads.why();
    const std::string jpeg = camtest::Fixture("halves_grey.jpg");
    const std::vector<unsigned char> frame(jpeg.begin(), jpeg.end());
    const ImageConversion conversion;

    ShownFrame shown = StoreAndConvertFrame(conversion, frame, kDisplayWidth, kDisplayHeight);
    ASSERT_TRUE(shown.picture) << shown.failure;
    EXPECT_EQ(reads.filesRead(), std::set<std::string>{}) << "what is shown came from the camera";

    EXPECT_EQ(dir.read("Data/Images/fromCamera.jpg"), jpeg);
    std::vector<unsigned char> bmp;
    // The conversion returns a failure text or nothing, so false means it worked.
    ASSERT_FALSE(conversion.toDisplayBmp(frame, kFromCameraFile, kDisplayWidth, kDisplayHeight, bmp));
    const std::string stored = dir.read("Data/Images/toDisplay.bmp");
    EXPECT_TRUE(stored == std::string(bmp.begin(), bmp.end())) << "the picture stored is the one converted";
    const std::optional<ui::Bitmap> converted = ui::Bitmap::decodeBmp(bmp);
    ASSERT_TRUE(converted);
    EXPECT_EQ(shown.picture->width(), kDisplayWidth);
    EXPECT_EQ(shown.picture->height(), kDisplayHeight);
    const auto shownBits = shown.picture->bits();
    const auto convertedBits = converted->bits();
    // Given both ends of both ranges, std::equal also fails on different lengths.
    EXPECT_TRUE(std::equal(shownBits.begin(), shownBits.end(), convertedBits.begin(), convertedBits.end()))
        << "the picture shown is the one converted";
}

}  // namespace
