#pragma once
// A memory bitmap: 32-bit pixels on a Cairo image surface (opaque, so the layout equals Qt's
// premultiplied ARGB32). Pictures are encoded and decoded in memory; the caller reads and writes
// the files.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ui/draw/Color.h"

typedef struct _cairo_surface cairo_surface_t;

namespace ui {

class Bitmap {
  public:
    Bitmap() = default;
    Bitmap(int width, int height, Color fill = kWhite);
    // Pixels left as they come: for a caller that writes every one before it reads any.
    static Bitmap unfilled(int width, int height);
    ~Bitmap();
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    Bitmap clone() const;

    bool valid() const { return surface_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    void fill(Color c);
    // Fills, or copies from another bitmap, a rectangle that lies inside both bitmaps (the
    // caller clips), flushing and marking dirty as Cairo needs.
    void fillRect(int x, int y, int width, int height, Color c);
    void copyRect(int x, int y, int width, int height, const Bitmap& from, int fromX, int fromY);

    // Pixels outside the bitmap read as black and are not written.
    Color pixel(int x, int y) const;
    void setPixel(int x, int y, Color c);
    bool samePixels(const Bitmap& other) const;

    // The pixel bits in the display's own format: 4 bytes a pixel (blue, green, red, 255), rows
    // top-down, stride() bytes a row (width x 4). Empty for an invalid bitmap.
    std::span<const unsigned char> bits() const;

    // Cairo surface for drawing; call markDirty() after touching pixels behind Cairo's back.
    cairo_surface_t* surface() const { return surface_; }
    unsigned char* data();
    const unsigned char* data() const;
    int stride() const;
    void markDirty();
    // Writing many pixels directly: flush() once before, markDirty(x, y, w, h) once after over
    // the rectangle written (a flush and a mark per pixel cost more than the pixels).
    void flush();
    void markDirty(int x, int y, int width, int height);
    // A colour as the 32-bit pixel value that data() holds.
    static std::uint32_t pixelValue(Color c) { return 0xFF000000u | (c.r << 16) | (c.g << 8) | c.b; }

    // The picture as a PNG file's bytes, for the caller to write; empty when invalid.
    std::vector<unsigned char> encodePng() const;
    // A BMP file's bytes as a bitmap: uncompressed 8-bit palettised, 24- and 32-bit, either way
    // up (a palette index past the palette reads as black); none when they are not such a file.
    static std::optional<Bitmap> decodeBmp(std::span<const unsigned char> file);

  private:
    cairo_surface_t* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace ui
