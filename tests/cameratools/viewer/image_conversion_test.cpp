// The viewer's conversion of the camera's JPEG frames into the 326 x 256 picture it shows, read
// back through the window layer's bitmap files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cameratools/viewer/ImageConversion.h"
#include "tests/cameratools/CraftedJpeg.h"
#include "tests/support/tempdir.h"
#include "ui/draw/Bitmap.h"

namespace {

std::string fixture(const std::string& name) {
    return std::string(TB_SOURCE_DIR) + "/tests/data/camera/" + name;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The grey of a pixel: its three channels within 2 of each other.
int grey(const ui::Bitmap& b, int x, int y) {
    const ui::Color c = b.pixel(x, y);
    EXPECT_LE(std::abs(c.r - c.g) + std::abs(c.g - c.b), 4) << x << "," << y;
    return c.g;
}

class ImageConversionTest : public ::testing::Test {
  protected:
    tbtest::TempDir dir;
    std::string bmp = dir.file("toDisplay.bmp");
};

TEST_F(ImageConversionTest, BothFixturesBecomeTheHalvesAt326By256) {
    ImageConversion conversion;
    for (const char* name : {"halves_grey.jpg", "halves_colour.jpg"}) {
        std::filesystem::remove(bmp);
        ASSERT_EQ(conversion.toDisplayFile(fixture(name), bmp, 320, 256), std::nullopt) << name;
        const std::optional<ui::Bitmap> shown = ui::Bitmap::loadBmp(bmp);
        ASSERT_TRUE(shown) << name;
        EXPECT_EQ(shown->width(), kDisplayWidth);
        EXPECT_EQ(shown->height(), kDisplayHeight);
        // Away from the seam at x 163, each half keeps its grey within 8.
        for (int y : {0, 128, 255}) {
            for (int x : {0, 80, 150}) EXPECT_NEAR(grey(*shown, x, y), 40, 8) << name << " " << x << "," << y;
            for (int x : {176, 250, 325})
                EXPECT_NEAR(grey(*shown, x, y), 200, 8) << name << " " << x << "," << y;
        }
    }
}

TEST_F(ImageConversionTest, OneSetUpConvertsFrameAfterFrame) {
    ImageConversion conversion;
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(conversion.toDisplayFile(fixture("halves_grey.jpg"), bmp, 320, 256), std::nullopt) << i;
    EXPECT_TRUE(ui::Bitmap::loadBmp(bmp));
}

TEST_F(ImageConversionTest, ASecondDialogsSetUpWorksAfterTheFirstHasGone) {
    { ImageConversion first; }
    ImageConversion second;
    EXPECT_EQ(second.toDisplayFile(fixture("halves_colour.jpg"), bmp, 320, 256), std::nullopt);
}

TEST_F(ImageConversionTest, EachFailingStepIsReportedAndLeavesNoPicture) {
    const std::string jpeg = fileBytes(fixture("halves_grey.jpg"));
    ASSERT_GT(jpeg.size(), 100u);
    struct Case {
        const char* what;
        std::string input;   // the JPEG file's path
        std::string output;  // the BMP file's path
        const char* mentions;
    };
    const std::string empty = dir.write("empty.jpg", "");
    const std::string text = dir.write("text.jpg", "this was never a picture");
    const std::string headOnly = dir.write("head.jpg", jpeg.substr(0, 20));
    ImageConversion conversion;
    for (const Case& c : {
             Case{"no file", dir.file("missing.jpg"), bmp, "missing.jpg"},
             Case{"an empty file", empty, bmp, "empty.jpg"},
             Case{"not a JPEG", text, bmp, "text.jpg"},
             Case{"only the start of a JPEG", headOnly, bmp, "head.jpg"},
             Case{"a folder that does not exist", fixture("halves_grey.jpg"), dir.file("no/such/folder.bmp"),
                  "folder.bmp"},
         }) {
        std::filesystem::remove(bmp);
        const std::optional<std::string> failure = conversion.toDisplayFile(c.input, c.output, 320, 256);
        ASSERT_TRUE(failure.has_value()) << c.what;
        EXPECT_NE(failure->find(c.mentions), std::string::npos) << c.what << ": " << *failure;
        EXPECT_FALSE(std::filesystem::exists(bmp)) << c.what;
    }
}

TEST_F(ImageConversionTest, APictureIsTakenUpToTheSizeAskedForAndRefusedPastIt) {
    const std::string jpeg = fileBytes(fixture("halves_grey.jpg"));
    struct Case {
        int width, height;
        bool cut;             // the scan cut short: a few hundred bytes in all
        const char* refusal;  // nothing: converted
    };
    ImageConversion conversion;
    for (const Case& c : {
             Case{320, 256, false, nullptr},
             Case{200, 100, false, nullptr},
             Case{321, 256, false, "declares 321 x 256 pixels, larger than the 320 x 256 asked for"},
             Case{320, 257, false, "declares 320 x 257 pixels"},
             Case{640, 512, false, "declares 640 x 512 pixels"},
             Case{65500, 65500, true, "declares 65500 x 65500 pixels"},
         }) {
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height);
        const std::string input =
            dir.write("frame.jpg", camtest::DeclaringSize(jpeg, c.width, c.height, c.cut));
        std::filesystem::remove(bmp);
        const std::optional<std::string> failure = conversion.toDisplayFile(input, bmp, 320, 256);
        if (!c.refusal) {
            EXPECT_EQ(failure, std::nullopt) << what;
            EXPECT_TRUE(ui::Bitmap::loadBmp(bmp)) << what;
        } else {
            ASSERT_TRUE(failure.has_value()) << what;
            EXPECT_NE(failure->find(c.refusal), std::string::npos) << what << ": " << *failure;
            EXPECT_NE(failure->find("frame.jpg"), std::string::npos) << *failure;
            EXPECT_FALSE(std::filesystem::exists(bmp)) << what;
        }
    }
}

}  // namespace
