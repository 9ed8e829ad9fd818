/*
 * Writes a small grey test picture as a complete BMP file in memory, then decodes those same bytes
 * for display, so file and displayed picture share one source.
 */
#include "res/CodeBitmaps.h"

#include <cstdint>

#include "res/ResourceIds.h"

namespace res {

namespace {

constexpr int kReferenceWidth = 200;
constexpr int kReferenceHeight = 160;

// Stores v least significant byte first, as BMP headers need: 33078 (0x8136) in 4 bytes becomes 36
// 81 00 00. The caller keeps at + bytes within b.
void put(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

}  // namespace

std::vector<unsigned char> cameraReferenceFile() {
    constexpr std::size_t kOffset = 14 + 40 + 256 * 4;
    constexpr std::size_t kPixels = kReferenceWidth * kReferenceHeight;  // rows need no padding
    std::vector<unsigned char> b(kOffset + kPixels, 0);
    b[0] = 'B';
    b[1] = 'M';
    put(b, 2, static_cast<std::uint32_t>(b.size()), 4);
    put(b, 10, kOffset, 4);
    put(b, 14, 40, 4);
    put(b, 18, kReferenceWidth, 4);
    // A positive height means the bottom row is stored first, which makes no difference here
    // because all rows are alike.
    put(b, 22, kReferenceHeight, 4);
    put(b, 26, 1, 2);
    put(b, 28, 8, 2);
    put(b, 34, kPixels, 4);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) b[54 + 4 * i + c] = static_cast<unsigned char>(i);
    for (std::size_t i = 0; i < kPixels; ++i) b[kOffset + i] = (i % kReferenceWidth) % 2 == 0 ? 234 : 21;
    return b;
}

std::optional<ui::Bitmap> loadBitmap(int id) {
    if (id != IDB_CAMERA_REFERENCE) return std::nullopt;
    return ui::Bitmap::decodeBmp(cameraReferenceFile());
}

}  // namespace res
