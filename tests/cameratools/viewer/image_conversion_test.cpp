// The viewer's conversion of the camera's JPEG frames into the 326 x 256 picture it shows, read
// back through the window layer's bitmap decoder.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "cameratools/viewer/ImageConversion.h"
#include "tests/cameratools/CraftedJpeg.h"
#include "ui/draw/Bitmap.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Feeds whole, damaged and resized JPEG frames to toDisplayBmp and decodes the bitmap it leaves in
// bmp. The call returns nothing on success and a text naming the frame on failure, when bmp must
// end up empty. The 320 and 256 passed in are the largest picture accepted, not the size of the
// result, which is 326 by 256.
Bytes bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

std::string fixtureText(const std::string& name) {
    // Binary mode keeps the JPEG's bytes unaltered. A file that can't be opened gives an empty
    // string, not an error.
    std::ifstream in(std::string(TB_SOURCE_DIR) + "/tests/data/camera/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Bytes fixture(const std::string& name) {
    return bytes(fixtureText(name));
}

// The grey of a pixel: its three channels within 2 of each other.
int grey(const ui::Bitmap& b, int x, int y) {
    // The check on the channels is a non-fatal one because fatal gtest checks can't be used in a
    // function that returns a value.
    const ui::Color c = b.pixel(x, y);
    EXPECT_LE(std::abs(c.r - c.g) + std::abs(c.g - c.b), 4) << x << "," << y;
    return c.g;
}

// The bytes left in bmp let a test see whether a failed conversion clears the output or leaves an
// old picture standing.
class ImageConversionTest : public ::testing::Test {
  protected:
    Bytes bmp{1, 2, 3};  // what an earlier conversion left
};

TEST_F(ImageConversionTest, BothFixturesBecomeTheHalvesAt326By256) {
    ImageConversion conversion;
    for (const char* name : {"halves_grey.jpg", "halves_colour.jpg"}) {
        ASSERT_EQ(conversion.toDisplayBmp(fixture(name), name, 320, 256, bmp), std::nullopt) << name;
        const std::optional<ui::Bitmap> shown = ui::Bitmap::decodeBmp(bmp);
        ASSERT_TRUE(shown) << name;
        EXPECT_EQ(shown->width(), kDisplayWidth);
        EXPECT_EQ(shown->height(), kDisplayHeight);
        // Away from the seam at x 163, each half keeps its grey within 8.
        for (int y : {0, 128, 255}) {
            // Columns 150 and 176 keep 13 pixels away from the seam, where the greys blend.
            // Columns 0 and 325 and rows 0 and 255 are the picture's edges, so an unfilled border
            // would show.
            for (int x : {0, 80, 150}) EXPECT_NEAR(grey(*shown, x, y), 40, 8) << name << " " << x << "," << y;
            for (int x : {176, 250, 325})
                EXPECT_NEAR(grey(*shown, x, y), 200, 8) << name << " " << x << "," << y;
        }
    }
}

TEST_F(ImageConversionTest, OneSetUpConvertsFrameAfterFrame) {
    ImageConversion conversion;
    const Bytes jpeg = fixture("halves_grey.jpg");
    // The same conversion and output are used each time, so state left over from one frame would
    // upset the next.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(conversion.toDisplayBmp(jpeg, "frame.jpg", 320, 256, bmp), std::nullopt) << i;
    EXPECT_TRUE(ui::Bitmap::decodeBmp(bmp));
}

TEST_F(ImageConversionTest, ASecondDialogsSetUpWorksAfterTheFirstHasGone) {
    { ImageConversion first; }
    // The first has been destroyed by now, so the second can't depend on anything that ended with
    // it.
    ImageConversion second;
    EXPECT_EQ(second.toDisplayBmp(fixture("halves_colour.jpg"), "frame.jpg", 320, 256, bmp), std::nullopt);
}

TEST_F(ImageConversionTest, EachFailingStepIsReportedAndLeavesNoPicture) {
    const std::string jpeg = fixtureText("halves_grey.jpg");
    // A missing fixture would read as empty, and the case of a cut JPEG would then only repeat the
    // case of nothing.
    ASSERT_GT(jpeg.size(), 100u);
    struct Case {
        const char* what;
        std::string input;
    };
    ImageConversion conversion;
    for (const Case& c : {
             Case{"nothing", ""},
             Case{"not a JPEG", "this was never a picture"},
             Case{"only the start of a JPEG", jpeg.substr(0, 20)},
         }) {
        // Refilled for each case, because the failure before has emptied it and an empty start
        // would prove nothing.
        bmp = {1, 2, 3};
        const std::optional<std::string> failure =
            conversion.toDisplayBmp(bytes(c.input), "sent.jpg", 320, 256, bmp);
        ASSERT_TRUE(failure.has_value()) << c.what;
        EXPECT_NE(failure->find("sent.jpg"), std::string::npos) << c.what << ": " << *failure;
        EXPECT_TRUE(bmp.empty()) << c.what;
    }
}

// The limit is inclusive, and each side counts alone: 320 x 256 converts, while 321 x 256 and 320
// x 257 are refused. At 65500 x 65500, over four thousand million pixels, the refusal must name
// the declared size even though the scan is cut short, so the size has to be judged before the
// picture data.
TEST_F(ImageConversionTest, APictureIsTakenUpToTheSizeAskedForAndRefusedPastIt) {
    const std::string jpeg = fixtureText("halves_grey.jpg");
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
        const Bytes input = bytes(camtest::DeclaringSize(jpeg, c.width, c.height, c.cut));
        bmp = {1, 2, 3};
        const std::optional<std::string> failure = conversion.toDisplayBmp(input, "frame.jpg", 320, 256, bmp);
        if (!c.refusal) {
            EXPECT_EQ(failure, std::nullopt) << what;
            EXPECT_TRUE(ui::Bitmap::decodeBmp(bmp)) << what;
        } else {
            ASSERT_TRUE(failure.has_value()) << what;
            // Only part of the message is looked for, so its other wording may change.
            EXPECT_NE(failure->find(c.refusal), std::string::npos) << what << ": " << *failure;
            EXPECT_NE(failure->find("frame.jpg"), std::string::npos) << *failure;
            EXPECT_TRUE(bmp.empty()) << what;
        }
    }
}

}  // namespace
