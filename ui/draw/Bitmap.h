#pragma once
// A memory bitmap: 32-bit pixels on a Cairo image surface (opaque, so the layout equals Qt's
// premultiplied ARGB32). BMP and PNG files are read and written here.
#include <optional>
#include <string>

#include "ui/draw/Color.h"

typedef struct _cairo_surface cairo_surface_t;

namespace ui {

class Bitmap {
  public:
    Bitmap() = default;
    Bitmap(int width, int height, Color fill = kWhite);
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

    // Pixels outside the bitmap read as black and are not written.
    Color pixel(int x, int y) const;
    void setPixel(int x, int y, Color c);
    bool samePixels(const Bitmap& other) const;

    // Cairo surface for drawing; call markDirty() after touching pixels behind Cairo's back.
    cairo_surface_t* surface() const { return surface_; }
    unsigned char* data();
    const unsigned char* data() const;
    int stride() const;
    void markDirty();

    // Files: true / a bitmap on success. BMP: 24-bit written; 24- and 32-bit uncompressed read.
    bool savePng(const std::string& path) const;
    static std::optional<Bitmap> loadPng(const std::string& path);
    bool saveBmp(const std::string& path) const;
    static std::optional<Bitmap> loadBmp(const std::string& path);

  private:
    cairo_surface_t* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace ui
