// The camera self test's picture comparison: the camera's test picture and the reference, both
// in the display's pixel format, compared between their first and last 100 bytes.
#include <gtest/gtest.h>

#include <vector>

#include "cameratools/imager/ImagerRegister.h"
#include "cameratools/page/PictureComparison.h"
#include "cameratools/page/TestPattern.h"
#include "res/CodeBitmaps.h"
#include "res/ResourceIds.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The pictures as the self test holds them: the camera's file (the exact test pattern) loaded
// into the display's format, and resource 279; n is what the camera sent.
struct Pictures {
    Bytes test;
    Bytes reference;
    std::size_t n = 0;
};

Pictures exactPattern() {
    const Bytes file = res::cameraReferenceFile();
    const std::optional<ui::Bitmap> sent = ui::Bitmap::decodeBmp(file);
    const std::optional<ui::Bitmap> reference = res::loadBitmap(IDB_CAMERA_REFERENCE);
    EXPECT_TRUE(sent && reference);
    if (!sent || !reference) return {};
    const auto a = sent->bits(), b = reference->bits();
    return {Bytes(a.begin(), a.end()), Bytes(b.begin(), b.end()), file.size()};
}

// Changes the grey of one pixel: its blue, green and red bytes.
void changePixel(Bytes& bits, std::size_t pixel) {
    for (int c = 0; c < 3; ++c) bits[4 * pixel + c] ^= 0x55;
}

TEST(PictureComparison, ThePatternAndItsChangedPixels) {
    const Pictures exact = exactPattern();
    ASSERT_EQ(exact.n, 1078u + 200u * 160u);
    struct Case {
        const char* what;
        std::size_t changedPixel;  // SIZE_MAX: none
        int count;
    };
    const std::size_t lastCompared = (exact.n - 101) / 4;
    for (const Case& c :
         {Case{"the exact pattern", SIZE_MAX, 0}, Case{"a pixel among the compared bytes", 1000, 3},
          Case{"the last pixel wholly compared", lastCompared - 1, 3},
          Case{"a pixel in the first 100 bytes", 0, 0}, Case{"the last pixel in the first 100 bytes", 24, 0},
          Case{"the first pixel compared", 25, 3},
          Case{"the pixel across the last compared byte", lastCompared, 2},
          Case{"a pixel in the last 100 bytes", (exact.n - 50) / 4, 0},
          Case{"a pixel beyond what the camera sent", exact.n / 4 + 10, 0}}) {
        Pictures p = exact;
        if (c.changedPixel != SIZE_MAX) changePixel(p.test, c.changedPixel);
        EXPECT_EQ(CountInvalidBytes(p.test, p.reference, p.n), c.count) << c.what;
    }
}

TEST(PictureComparison, ShortFetches) {
    const Pictures p = exactPattern();
    Bytes other = p.test;
    for (auto& b : other) b ^= 0xFF;  // every byte differs
    struct Case {
        std::size_t n;
        int count;
    };
    for (const Case& c : {Case{0, 999}, Case{1, 0}, Case{200, 0}, Case{201, 1}, Case{300, 100}}) {
        EXPECT_EQ(CountInvalidBytes(other, p.reference, c.n), c.count) << "n = " << c.n;
    }
    // Nothing received is 999 whatever the pictures hold.
    EXPECT_EQ(CountInvalidBytes(p.test, p.reference, 0), kNothingReceivedCount);
}

TEST(PictureComparison, APositionOnlyOnePictureHoldsDiffers) {
    // Zero bytes match the zeroed buffer, yet a byte that only one picture holds is not a match.
    const Bytes shortZeros(1000, 0), longZeros(2000, 0);
    EXPECT_EQ(CountInvalidBytes(shortZeros, longZeros, 2000), 900);  // positions 1000 to 1899
    EXPECT_EQ(CountInvalidBytes(longZeros, shortZeros, 2000), 900);
    // Neither holds positions 500 on: nothing to compare there.
    const Bytes a(500, 7), b(500, 7);
    EXPECT_EQ(CountInvalidBytes(a, b, 2000), 0);
    EXPECT_EQ(CountInvalidBytes({}, {}, 2000), 0);
}

TEST(PictureComparison, CopiesStopAtTheBuffer) {
    // Pictures larger than the buffer and a length beyond it: only the buffer's bytes count.
    Bytes a(128000, 9), b(128000, 9);
    b[55000] = 1;  // past the buffer
    EXPECT_EQ(CountInvalidBytes(a, b, 60000), 0);
    b[kSelfTestBufferSize - 101] = 1;  // the last position compared
    EXPECT_EQ(CountInvalidBytes(a, b, 60000), 1);
    b[kSelfTestBufferSize - 100] = 1;  // within the last 100 of the buffer
    EXPECT_EQ(CountInvalidBytes(a, b, 60000), 1);
}

TEST(TestPattern, TheCameraSeesThePatternThenNormalOutput) {
    // Register, address and the two values as the self test writes them, in order.
    const auto rows = TestPatternRegisters(85);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(ImagerRegisterAddress(rows[0].number), 0x107);
    EXPECT_EQ(rows[0].pattern, 0x0042);
    EXPECT_EQ(rows[0].normal, 0x0002);
    EXPECT_EQ(ImagerRegisterAddress(rows[1].number), 0x132);
    EXPECT_EQ(rows[1].pattern, 85);
    EXPECT_EQ(rows[1].normal, 0);
    EXPECT_EQ(TestPatternRegisters(200)[1].pattern, 200);
}

}  // namespace
