/*
 * Reads picture files into ui::Bitmap and writes one back as a BMP. Cairo decodes a PNG and
 * ui::Bitmap decodes a BMP, while SaveBmp builds the header and pixel rows by hand in one byte
 * vector, through put16 and put32, which emit the low byte first as the format wants.
 */
#include "tests/support/bitmapfiles.h"

#include <cairo.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace tbtest {

namespace {

void put16(std::vector<unsigned char>& b, std::uint16_t v) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8);
}
void put32(std::vector<unsigned char>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::optional<ui::Bitmap> LoadPng(const std::string& path) {
    cairo_surface_t* loaded = cairo_image_surface_create_from_png(path.c_str());
    std::optional<ui::Bitmap> b;
    if (cairo_surface_status(loaded) == CAIRO_STATUS_SUCCESS) {
        b.emplace(cairo_image_surface_get_width(loaded), cairo_image_surface_get_height(loaded));
        cairo_t* cr = cairo_create(b->surface());
        cairo_set_source_surface(cr, loaded, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    // Cairo returns a surface object even for a failed load, so it is destroyed on both paths.
    cairo_surface_destroy(loaded);
    if (b && !b->valid()) b.reset();
    return b;
}

std::optional<ui::Bitmap> LoadBmp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    return ui::Bitmap::decodeBmp(bytes);
}

bool SaveBmp(const ui::Bitmap& bitmap, const std::string& path) {
    if (!bitmap.valid()) return false;
    const std::uint32_t width = bitmap.width(), height = bitmap.height();
    // Each row is padded to a multiple of four bytes: a width of 5 gives 15 bytes of pixels and
    // (15 + 3) & ~3 = 16, so one zero byte follows them.
    const std::uint32_t rowBytes = (width * 3 + 3) & ~3u;
    const std::uint32_t imageBytes = rowBytes * height;
    std::vector<unsigned char> out{'B', 'M'};
    for (std::uint32_t v : {54 + imageBytes, 0u, 54u, 40u, width, height}) put32(out, v);
    put16(out, 1);
    put16(out, 24);
    for (std::uint32_t v : {0u, imageBytes, 3780u, 3780u, 0u, 0u}) put32(out, v);  // 96 dpi
    for (int y = static_cast<int>(height) - 1; y >= 0; --y) {
        for (int x = 0; x < static_cast<int>(width); ++x) {
            const ui::Color c = bitmap.pixel(x, y);
            out.insert(out.end(), {c.b, c.g, c.r});
        }
        out.resize(out.size() + (rowBytes - width * 3), 0);
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // Flushing first makes a write error held back by the stream's buffer count in the result.
    return static_cast<bool>(file.flush());
}

}  // namespace tbtest
