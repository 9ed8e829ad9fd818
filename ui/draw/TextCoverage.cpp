#include "ui/draw/TextCoverage.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Room around the glyphs' outline box for what smoothing adds at its edges; a coverage with ink
// on its border may have lost some, and is not kept.
constexpr int kMargin = 2;

// Cairo composites through pixman; this is its multiplication of four 8-bit channels by one
// 8-bit value (two channels in each half of a word), rounded alike: x * a / 255.
constexpr std::uint32_t kRedBlue = 0x00FF00FF;

std::uint32_t mulHalf(std::uint32_t x, std::uint32_t a) {
    std::uint32_t t = (x & kRedBlue) * a + 0x00800080;
    return ((t + ((t >> 8) & kRedBlue)) >> 8) & kRedBlue;
}

std::uint32_t multiply(std::uint32_t x, std::uint32_t a) {
    return mulHalf(x, a) | (mulHalf(x >> 8, a) << 8);
}

}  // namespace

std::optional<TextCoverage> TextCoverage::of(cairo_scaled_font_t* font,
                                             const std::vector<cairo_glyph_t>& glyphs, double ascent) {
    cairo_text_extents_t ink;
    cairo_scaled_font_glyph_extents(font, glyphs.data(), static_cast<int>(glyphs.size()), &ink);
    if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    const Rect box{static_cast<int>(std::floor(ink.x_bearing)) - kMargin,
                   static_cast<int>(std::floor(ascent + ink.y_bearing)) - kMargin,
                   static_cast<int>(std::ceil(ink.x_bearing + ink.width)) + kMargin,
                   static_cast<int>(std::ceil(ascent + ink.y_bearing + ink.height)) + kMargin};
    const int w = box.width(), h = box.height();

    // The glyphs drawn as a text is drawn, in opaque white over nothing and added up where they
    // overlap (Cairo adds overlapping glyphs into one mask too): each pixel's alpha is what the
    // glyphs cover there, and a pixel whose colour differs from its alpha was smoothed in colour.
    cairo_surface_t* drawn = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(drawn);
    cairo_set_scaled_font(cr, font);
    cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    cairo_set_source_rgb(cr, 1, 1, 1);
    std::vector<cairo_glyph_t> placed(glyphs);
    for (cairo_glyph_t& g : placed) {
        g.x -= box.left;
        g.y += ascent - box.top;
    }
    cairo_show_glyphs(cr, placed.data(), static_cast<int>(placed.size()));
    bool usable = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(drawn);
    const unsigned char* bits = cairo_image_surface_get_data(drawn);
    const int stride = cairo_image_surface_get_stride(drawn);
    usable = usable && bits;

    TextCoverage coverage;
    coverage.box_ = box;
    for (int y = 0; usable && y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(bits + y * stride);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = row[x];
            if (v == 0) continue;
            const std::uint32_t a = v >> 24;
            const bool grey = ((v >> 16) & 0xFF) == a && ((v >> 8) & 0xFF) == a && (v & 0xFF) == a;
            if (!grey || x == 0 || y == 0 || x == w - 1 || y == h - 1) {
                usable = false;
                break;
            }
            if (row[x - 1] != 0)
                ++coverage.runs_.back().length;
            else
                coverage.runs_.push_back({x, y, 1, static_cast<int>(coverage.coverage_.size())});
            coverage.coverage_.push_back(static_cast<std::uint8_t>(a));
        }
    }
    cairo_surface_destroy(drawn);
    if (!usable) return std::nullopt;
    return coverage;
}

void TextCoverage::tint(Color c) {
    const std::uint32_t source = Bitmap::pixelValue(c);
    tinted_.resize(coverage_.size());
    for (size_t i = 0; i < coverage_.size(); ++i) tinted_[i] = multiply(source, coverage_[i]);
    // What each pixel became over black, as a start for the memory of the last pixel below.
    below_.assign(coverage_.size(), 0);
    result_ = tinted_;
    tint_ = c;
}

void TextCoverage::paint(Bitmap& target, int x, int y, Color c, const Rect& clip) {
    const Rect bounds = clip.intersected({0, 0, target.width(), target.height()});
    const Rect shown = box_.offset(x, y).intersected(bounds);
    if (runs_.empty() || shown.empty()) return;
    if (tint_ != c) tint(c);
    target.flush();
    unsigned char* const bits = target.data();
    const int stride = target.stride();
    for (const Run& run : runs_) {
        const int py = y + box_.top + run.y;
        if (py < shown.top || py >= shown.bottom) continue;
        const int start = x + box_.left + run.x;
        const int from = std::max(start, shown.left), to = std::min(start + run.length, shown.right);
        auto* p = reinterpret_cast<std::uint32_t*>(bits + py * stride) + from;
        for (int i = run.first + from - start, end = run.first + to - start; i < end; ++i, ++p) {
            // The colour through the coverage OVER the pixel: the pixel times the colour's
            // remaining transparency plus the colour, which never carries between channels.
            if (*p != below_[i]) {
                below_[i] = *p;
                result_[i] = multiply(*p, 255u - coverage_[i]) + tinted_[i];
            }
            *p = result_[i];
        }
    }
    target.markDirty(shown.left, shown.top, shown.width(), shown.height());
}

}  // namespace ui
