// Windows bitmap files: uncompressed 24-bit written bottom-up; 8-bit palettised, 24- and 32-bit
// read either way up.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "ui/draw/Bitmap.h"

namespace ui {

namespace {

void put16(std::vector<unsigned char>& b, std::uint16_t v) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8);
}
void put32(std::vector<unsigned char>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}
std::uint32_t get32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

bool Bitmap::saveBmp(const std::string& path) const {
    if (!valid()) return false;
    const std::uint32_t rowBytes = (width_ * 3 + 3) & ~3u;
    const std::uint32_t imageBytes = rowBytes * height_;
    std::vector<unsigned char> out;
    out.reserve(54 + imageBytes);
    out.push_back('B');
    out.push_back('M');
    put32(out, 54 + imageBytes);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, width_);
    put32(out, height_);
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, imageBytes);
    put32(out, 3780);  // 96 dpi
    put32(out, 3780);
    put32(out, 0);
    put32(out, 0);
    for (int y = height_ - 1; y >= 0; --y) {
        for (int x = 0; x < width_; ++x) {
            Color c = pixel(x, y);
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
        for (std::uint32_t pad = width_ * 3; pad < rowBytes; ++pad) out.push_back(0);
    }
    File f(std::fopen(path.c_str(), "wb"));
    if (!f) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f.get()) == out.size();
    return std::fclose(f.release()) == 0 && ok;
}

std::optional<Bitmap> Bitmap::loadBmp(const std::string& path) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return std::nullopt;
    std::vector<unsigned char> in;
    unsigned char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) in.insert(in.end(), chunk, chunk + n);
    return decodeBmp(in);
}

std::optional<Bitmap> Bitmap::decodeBmp(std::span<const unsigned char> in) {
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
        palette.resize(256, 0xFF000000u);
    }
    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;
    const int bytesPerPixel = bits / 8;
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bytesPerPixel + 3) & ~3ull;
    if (offset > in.size() || rowBytes * height > in.size() - offset) return std::nullopt;
    Bitmap b(width, height);
    if (!b.valid()) return std::nullopt;
    for (int row = 0; row < height; ++row) {
        const unsigned char* p = &in[offset + rowBytes * row];
        const int y = topDown ? row : height - 1 - row;
        auto* out = reinterpret_cast<std::uint32_t*>(b.data() + static_cast<std::size_t>(y) * b.stride());
        for (int x = 0; x < width; ++x, p += bytesPerPixel)
            out[x] = bits == 8 ? palette[p[0]] : 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
    }
    b.markDirty();
    return b;
}

}  // namespace ui
