// Windows bitmap files held in memory: 8-bit palettised, 24- and 32-bit, either way up.
#include <cstdint>
#include <vector>

#include "ui/draw/Bitmap.h"

namespace ui {

namespace {

// Little-endian whatever the host: bytes 54, 0, 0, 0 give 54. The last byte is made unsigned
// first, since 128 or more shifted by 24 would not fit an int.
std::uint32_t get32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

std::optional<Bitmap> Bitmap::decodeBmp(std::span<const unsigned char> in) {
    // 14 bytes of file header plus 40 of info header: with these present, the fixed reads below
    // stay inside the input and size() - 14 cannot wrap.
    if (in.size() < 54 || in[0] != 'B' || in[1] != 'M') return std::nullopt;
    const std::uint32_t offset = get32(&in[10]);
    const std::uint32_t headerSize = get32(&in[14]);
    const std::int32_t width = static_cast<std::int32_t>(get32(&in[18]));
    const std::int32_t rawHeight = static_cast<std::int32_t>(get32(&in[22]));
    const int bits = get16(&in[28]);
    const std::uint32_t compression = get32(&in[30]);
    if (headerSize < 40 || headerSize > in.size() - 14) return std::nullopt;
    if (width <= 0 || width > 32768 || rawHeight == 0 || rawHeight < -32768 || rawHeight > 32768)
        return std::nullopt;
    if ((bits != 8 && bits != 24 && bits != 32) || (compression != 0 && !(compression == 3 && bits == 32)))
        return std::nullopt;
    // An 8-bit file's palette follows its header: the colours it names, 256 when it names none.
    std::vector<std::uint32_t> palette;
    if (bits == 8) {
        std::uint32_t colours = get32(&in[46]);
        if (colours == 0 || colours > 256) colours = 256;
        const std::size_t at = 14 + headerSize;
        if (at + 4 * static_cast<std::size_t>(colours) > in.size()) return std::nullopt;
        for (std::uint32_t i = 0; i < colours; ++i) {
            const unsigned char* e = &in[at + 4 * i];
            palette.push_back(0xFF000000u | (e[2] << 16) | (e[1] << 8) | e[0]);
        }
        // Padded to 256 entries so that a pixel byte can index it without a check.
        palette.resize(256, 0xFF000000u);
    }
    const bool topDown = rawHeight < 0;
    // The range check above makes the negation safe.
    const int height = topDown ? -rawHeight : rawHeight;
    const int bytesPerPixel = bits / 8;
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes, stored as
    // 16.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bytesPerPixel + 3) & ~3ull;
    // The offset is tested first so that the subtraction cannot wrap.
    if (offset > in.size() || rowBytes * height > in.size() - offset) return std::nullopt;
    Bitmap b(width, height);
    if (!b.valid()) return std::nullopt;
    for (int row = 0; row < height; ++row) {
        const unsigned char* p = &in[offset + rowBytes * row];
        // Bottom-up files store the last row first: with height 3, row 0 goes to y = 2.
        const int y = topDown ? row : height - 1 - row;
        auto* out = reinterpret_cast<std::uint32_t*>(b.data() + static_cast<std::size_t>(y) * b.stride());
        // The fourth byte of a 32-bit pixel is skipped and the top byte set to 255, keeping the
        // bitmap opaque.
        for (int x = 0; x < width; ++x, p += bytesPerPixel)
            out[x] = bits == 8 ? palette[p[0]] : 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
    }
    b.markDirty();
    return b;
}

}  // namespace ui
