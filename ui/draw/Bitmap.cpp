/*
 * Keeps 32-bit pixels in malloc'd memory wrapped by a Cairo image surface, so that Cairo drawing
 * and direct pixel access share one buffer. A null surface_ with zero width and height marks an
 * invalid bitmap, left by a size that is not positive, a failed allocation or a move, and the
 * methods test for it before they touch pixels. Direct access follows one order: flush, so that
 * pending Cairo drawing reaches memory, then read or write, then mark the written area dirty, so
 * that Cairo does not go on using stale copies.
 */
#include "ui/draw/Bitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace ui {

namespace {
// Cairo tells user data keys apart by address, not by content, so this has to be one object that
// lives as long as the program.
const cairo_user_data_key_t kPixelsKey{};

void freePixels(void* pixels) {
    std::free(pixels);
}

// An image surface over pixels of our own: Cairo's own would clear them, and the fill that
// follows writes every one anyway. The pixels go when the surface's last reference does.
cairo_surface_t* newSurface(int width, int height) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    // Cairo gives -1 for a width it cannot handle. Dividing instead of multiplying keeps the size
    // check itself from wrapping, so malloc never gets a size smaller than the rows need.
    if (stride <= 0 || static_cast<std::size_t>(height) > SIZE_MAX / static_cast<std::size_t>(stride))
        return nullptr;
    void* pixels = std::malloc(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    if (!pixels) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels),
                                                             CAIRO_FORMAT_ARGB32, width, height, stride);
    // Cairo reports failure through an error surface, not a null pointer, so the status has to be
    // asked. Once the user data is attached, the surface owns the pixels.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(s, &kPixelsKey, pixels, freePixels) != CAIRO_STATUS_SUCCESS) {
        // Here the pixels were not attached, so destroying the surface does not free them and no
        // double free follows.
        cairo_surface_destroy(s);
        std::free(pixels);
        return nullptr;
    }
    return s;
}
}  // namespace

Bitmap::Bitmap(int width, int height, Color fillColor) : Bitmap(unfilled(width, height)) {
    fill(fillColor);
}

Bitmap Bitmap::unfilled(int width, int height) {
    Bitmap b;
    if (width <= 0 || height <= 0) return b;
    b.surface_ = newSurface(width, height);
    if (!b.surface_) return b;
    // Sizes are set only once the surface exists, so an invalid bitmap reports 0 x 0.
    b.width_ = width;
    b.height_ = height;
    return b;
}

// Drops this object's reference only. A cairo_t still open on the surface, as in MemoryDc whose
// image goes before its base class, keeps surface and pixels alive until it is destroyed too.
Bitmap::~Bitmap() {
    if (surface_) cairo_surface_destroy(surface_);
}

Bitmap::Bitmap(Bitmap&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)) {}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    // Without this test a self-move would destroy the surface and then keep the dangling pointer.
    if (this != &other) {
        if (surface_) cairo_surface_destroy(surface_);
        surface_ = std::exchange(other.surface_, nullptr);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
    }
    return *this;
}

Bitmap Bitmap::clone() const {
    Bitmap copy(width_, height_);
    if (!valid()) return copy;
    cairo_surface_flush(surface_);
    for (int y = 0; y < height_; ++y)
        std::memcpy(copy.data() + y * copy.stride(), data() + y * stride(), width_ * 4);
    copy.markDirty();
    return copy;
}

void Bitmap::fill(Color c) {
    fillRect(0, 0, width_, height_, c);
}

void Bitmap::fillRect(int x, int y, int width, int height, Color c) {
    if (!valid() || width <= 0 || height <= 0) return;
    cairo_surface_flush(surface_);
    unsigned char* const bits = data();
    const std::ptrdiff_t rowBytes = stride();
    // rowBytes is a ptrdiff_t, so the row offset is computed in that type rather than in int.
    // Nothing is clipped here: a rectangle outside the bitmap would write outside the buffer.
    auto* first = reinterpret_cast<std::uint32_t*>(bits + y * rowBytes) + x;
    // One row by hand, the others copied from it (a copy moves many pixels an instruction).
    std::fill_n(first, width, pixelValue(c));
    for (int j = 1; j < height; ++j)
        std::memcpy(reinterpret_cast<std::uint32_t*>(bits + (y + j) * rowBytes) + x, first,
                    static_cast<std::size_t>(width) * 4);
    cairo_surface_mark_dirty_rectangle(surface_, x, y, width, height);
}

void Bitmap::copyRect(int x, int y, int width, int height, const Bitmap& from, int fromX, int fromY) {
    if (!valid() || !from.valid() || width <= 0 || height <= 0) return;
    cairo_surface_flush(from.surface_);
    cairo_surface_flush(surface_);
    const std::ptrdiff_t rowBytes = stride(), fromRowBytes = from.stride();
    // memmove allows overlap within a row, but rows go top to bottom, so moving a block down
    // inside one bitmap would read rows already overwritten. Dc::bitBlt passes a clone in that
    // case.
    for (int j = 0; j < height; ++j)
        std::memmove(data() + (y + j) * rowBytes + x * 4,
                     from.data() + (fromY + j) * fromRowBytes + fromX * 4,
                     static_cast<std::size_t>(width) * 4);
    cairo_surface_mark_dirty_rectangle(surface_, x, y, width, height);
}

Color Bitmap::pixel(int x, int y) const {
    if (!valid() || x < 0 || y < 0 || x >= width_ || y >= height_) return kBlack;
    cairo_surface_flush(surface_);
    std::uint32_t v = reinterpret_cast<const std::uint32_t*>(data() + y * stride())[x];
    // The top byte is dropped: 0xFF102030 gives red 0x10, green 0x20, blue 0x30.
    return rgb((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

void Bitmap::setPixel(int x, int y, Color c) {
    if (!valid() || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    cairo_surface_flush(surface_);
    reinterpret_cast<std::uint32_t*>(data() + y * stride())[x] = pixelValue(c);
    cairo_surface_mark_dirty_rectangle(surface_, x, y, 1, 1);
}

// Compares colours through pixel(), so the top byte does not count, and two invalid bitmaps are
// equal.
bool Bitmap::samePixels(const Bitmap& other) const {
    if (width_ != other.width_ || height_ != other.height_) return false;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            if (!(pixel(x, y) == other.pixel(x, y))) return false;
        }
    }
    return true;
}

unsigned char* Bitmap::data() {
    return valid() ? cairo_image_surface_get_data(surface_) : nullptr;
}
const unsigned char* Bitmap::data() const {
    return valid() ? cairo_image_surface_get_data(surface_) : nullptr;
}
int Bitmap::stride() const {
    return valid() ? cairo_image_surface_get_stride(surface_) : 0;
}

// The span points into the surface's own memory, so it must not outlive the bitmap's pixels.
std::span<const unsigned char> Bitmap::bits() const {
    if (!valid()) return {};
    cairo_surface_flush(surface_);
    return {data(), static_cast<std::size_t>(stride()) * height_};
}

void Bitmap::markDirty() {
    if (valid()) cairo_surface_mark_dirty(surface_);
}

void Bitmap::flush() {
    if (valid()) cairo_surface_flush(surface_);
}

void Bitmap::markDirty(int x, int y, int width, int height) {
    if (valid() && width > 0 && height > 0) cairo_surface_mark_dirty_rectangle(surface_, x, y, width, height);
}

std::vector<unsigned char> Bitmap::encodePng() const {
    std::vector<unsigned char> png;
    if (!valid()) return png;
    cairo_surface_flush(surface_);
    // Cairo hands over the PNG in pieces, each appended to the vector passed as closure. The
    // lambda captures nothing because Cairo takes a plain function pointer.
    const auto append = [](void* closure, const unsigned char* bytes, unsigned int n) {
        auto& out = *static_cast<std::vector<unsigned char>*>(closure);
        out.insert(out.end(), bytes, bytes + n);
        return CAIRO_STATUS_SUCCESS;
    };
    // A failure may leave part of a file behind; clearing it makes an empty result mean failure.
    if (cairo_surface_write_to_png_stream(surface_, append, &png) != CAIRO_STATUS_SUCCESS) png.clear();
    return png;
}

}  // namespace ui
