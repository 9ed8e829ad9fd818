// 8-bit palettised bitmap files read into the layer's 32-bit bitmap, and that bitmap's pixel bits
// as the display holds them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/bitmapfiles.h"
#include "tests/support/tempdir.h"
#include "ui/draw/Bitmap.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Low byte first, as bitmap files store their fields. The index is not checked: at + 1 has to lie
// inside b.
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = v >> 8;
}
// A negative height arrives here as its two's complement, so -2 is stored as FE FF FF FF.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// An 8-bit file: header, the palette (blue, green, red, 0 per entry) and rows of indexes, each
// padded to 4 bytes; height < 0 stores the rows top-down. colorsUsed 0 means 256.
Bytes paletteFile(int width, int height, const std::vector<ui::Color>& palette, std::uint32_t colorsUsed,
                  const std::vector<std::vector<unsigned char>>& rowsTopDown) {
    const int rows = height < 0 ? -height : height;
    // Rounds up to a multiple of 4: widths 3 and 4 both take 4 bytes, width 5 takes 8.
    const std::size_t rowBytes = (width + 3) & ~3;
    // The file header is 14 bytes and the info header 40, so the palette starts at 54; with three
    // entries the pixels start at 66.
    const std::size_t offset = 54 + 4 * palette.size();
    // Zero filling supplies what is not written below: the row padding, the fourth byte of each
    // palette entry and the compression field, where 0 means uncompressed.
    Bytes b(offset + rowBytes * rows, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<std::uint32_t>(b.size()));
    put32(b, 10, static_cast<std::uint32_t>(offset));
    put32(b, 14, 40);
    put32(b, 18, width);
    put32(b, 22, static_cast<std::uint32_t>(height));
    put16(b, 26, 1);
    put16(b, 28, 8);
    put32(b, 46, colorsUsed);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        b[54 + 4 * i] = palette[i].b;
        b[54 + 4 * i + 1] = palette[i].g;
        b[54 + 4 * i + 2] = palette[i].r;
    }
    for (int r = 0; r < rows; ++r) {
        // For height 2 the top row goes to stored row 1 and the bottom row to 0; for -2 they keep
        // their order.
        const int stored = height < 0 ? r : rows - 1 - r;
        for (int x = 0; x < width; ++x) b[offset + rowBytes * stored + x] = rowsTopDown[r][x];
    }
    return b;
}

// The first two colours have three different channel values, so a decoder that swaps red and blue
// fails on them.
const std::vector<ui::Color> kThree = {ui::rgb(10, 20, 30), ui::rgb(200, 100, 50), ui::rgb(0, 255, 0)};

// Both files hold the same picture, so the same pixels are expected of each. At width 3 every row
// also has a padding byte that the decoder must skip.
TEST(BmpPalette, IndexesReadThroughThePaletteEitherWayUp) {
    const std::vector<std::vector<unsigned char>> rows = {{0, 1, 2}, {2, 2, 1}};
    for (int height : {2, -2}) {
        std::optional<ui::Bitmap> b = ui::Bitmap::decodeBmp(paletteFile(3, height, kThree, 3, rows));
        ASSERT_TRUE(b) << "height " << height;
        ASSERT_EQ(b->width(), 3);
        ASSERT_EQ(b->height(), 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(b->pixel(x, y), kThree[rows[y][x]]) << x << "," << y << " height " << height;
    }
}

// Index 7 lies beyond the three entries. The file is still accepted, and the pixel must not take
// its colour from the bytes that follow the palette.
TEST(BmpPalette, AnIndexPastAShortPaletteReadsBlack) {
    std::optional<ui::Bitmap> b = ui::Bitmap::decodeBmp(paletteFile(2, 1, kThree, 3, {{1, 7}}));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->pixel(0, 0), kThree[1]);
    EXPECT_EQ(b->pixel(1, 0), ui::kBlack);
}

TEST(BmpPalette, AGreyFileWithItsPixelsAtByte1078LoadsFromDisk) {
    // The camera's form: 256 grey entries (entry i is i, i, i), so the pixels start at byte 1078.
    std::vector<ui::Color> grey;
    for (int i = 0; i < 256; ++i) grey.push_back(ui::rgb(i, i, i));
    const Bytes file = paletteFile(4, 2, grey, 0, {{234, 21, 234, 21}, {0, 255, 128, 1}});
    // 54 + 4 * 256 = 1078, stored as the bytes 54 and 4 (54 + 4 * 256 again), so the two low bytes
    // of the field are enough.
    ASSERT_EQ(file[10] | (file[11] << 8), 1078);
    tbtest::TempDir dir;
    const std::string path = dir.write("grey.bmp", std::string(file.begin(), file.end()));
    std::optional<ui::Bitmap> b = tbtest::LoadBmp(path);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->pixel(0, 0), ui::rgb(234, 234, 234));
    EXPECT_EQ(b->pixel(1, 0), ui::rgb(21, 21, 21));
    EXPECT_EQ(b->pixel(3, 1), ui::rgb(1, 1, 1));
}

TEST(BmpPalette, DamagedFilesAreRefused) {
    const Bytes good = paletteFile(3, 2, kThree, 3, {{0, 1, 2}, {2, 2, 1}});
    // The undamaged file has to decode, or the refusals below would prove nothing.
    ASSERT_TRUE(ui::Bitmap::decodeBmp(good));
    struct Damage {
        const char* what;
        Bytes file;
    };
    std::vector<Damage> cases;
    // The byte dropped is only padding of the last stored row (3 pixels in 4 bytes), so this
    // demands complete padded rows, not just complete pixels.
    cases.push_back({"pixel rows cut short", Bytes(good.begin(), good.end() - 1)});
    {
        Bytes b = good;
        // 200 entries would reach byte 54 + 800 = 854, while the whole file has 66 + 2 * 4 = 74.
        put32(b, 46, 200);  // more colours than the file holds; its rows would fit
        cases.push_back({"palette past the end", b});
    }
    {
        Bytes b = good;
        put32(b, 14, 12);  // the old core header is not read
        cases.push_back({"core header", b});
    }
    {
        Bytes b = good;
        put32(b, 30, 1);  // run-length encoded
        cases.push_back({"compressed", b});
    }
    {
        Bytes b = good;
        put16(b, 28, 4);
        cases.push_back({"4 bits a pixel", b});
    }
    for (const Damage& d : cases) EXPECT_FALSE(ui::Bitmap::decodeBmp(d.file)) << d.what;
}

TEST(BitmapBits, FourBytesAPixelBlueGreenRedRowsTopDown) {
    ui::Bitmap b(3, 2, ui::kWhite);
    b.setPixel(0, 0, ui::rgb(1, 2, 3));
    b.setPixel(2, 1, ui::rgb(40, 50, 60));
    std::span<const unsigned char> bits = b.bits();
    ASSERT_EQ(bits.size(), 3u * 2u * 4u);
    ASSERT_EQ(b.stride(), 12);
    // Pixel (2, 1) starts at 1 * 12 + 2 * 4 = 20 of the 24 bytes, so it is the last four. The
    // fourth byte of a pixel is 255 here.
    const Bytes first(bits.begin(), bits.begin() + 4), last(bits.end() - 4, bits.end());
    EXPECT_EQ(first, (Bytes{3, 2, 1, 255}));
    EXPECT_EQ(last, (Bytes{60, 50, 40, 255}));
    EXPECT_TRUE(ui::Bitmap().bits().empty());
}

}  // namespace
