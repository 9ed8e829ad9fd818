// Text output: placed by the top-left corner of its cell, in the selected font and text colour,
// over an opaque background box unless the background mode is transparent.
#include <cairo.h>

#include <vector>

#include "ui/draw/Dc.h"

namespace ui {

namespace {

// The Cairo size that gives a font its cell height, and the ascent at that size.
struct FontScale {
    double size;
    double ascent;
};

struct KnownFont {
    Font font;
    FontScale scale;
};

// Sizing a font measures it twice; a paint draws a few dozen texts in two or three fonts. Each
// thread keeps what it measured (image surfaces all share Cairo's default font options).
FontScale scaleOf(cairo_t* cr, const Font& f) {
    thread_local std::vector<KnownFont> known;
    for (const KnownFont& k : known)
        if (k.font == f) return k.scale;
    cairo_select_font_face(cr, f.face.c_str(), CAIRO_FONT_SLANT_NORMAL,
                           f.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // The font's height is its cell height: scale so that ascent plus descent match it.
    cairo_font_extents_t ext;
    cairo_set_font_size(cr, 100.0);
    cairo_font_extents(cr, &ext);
    double cell = ext.ascent + ext.descent;
    double size = cell > 0 ? 100.0 * f.height / cell : f.height;
    cairo_set_font_size(cr, size);
    cairo_font_extents(cr, &ext);
    known.push_back({f, {size, ext.ascent}});
    return known.back().scale;
}

// Selects the font into cr (inside a save/restore of the caller); returns its ascent.
double selectCairoFont(cairo_t* cr, const Font& f) {
    const FontScale s = scaleOf(cr, f);
    cairo_select_font_face(cr, f.face.c_str(), CAIRO_FONT_SLANT_NORMAL,
                           f.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, s.size);
    return s.ascent;
}

}  // namespace

Size Dc::textExtent(const std::string& text) {
    if (!cr_) return {};
    cairo_save(cr_);
    selectCairoFont(cr_, font_);
    cairo_text_extents_t te;
    cairo_text_extents(cr_, text.c_str(), &te);
    cairo_restore(cr_);
    return {static_cast<int>(te.x_advance + 0.5), font_.height};
}

namespace {

// A text's glyphs laid out from the origin in a font. A paint shows the same few dozen texts
// again and again; laying one out costs a quarter of showing it.
struct LaidOutText {
    Font font;
    std::string text;
    std::vector<cairo_glyph_t> glyphs;
};

// The glyphs of text in the font selected into cr (null when Cairo cannot lay it out).
const std::vector<cairo_glyph_t>* layOut(cairo_t* cr, const Font& font, const std::string& text) {
    constexpr size_t kKept = 256;
    thread_local std::vector<LaidOutText> known;
    for (const LaidOutText& k : known)
        if (k.text == text && k.font == font) return &k.glyphs;
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cr), 0, 0, text.c_str(), -1, &glyphs, &count,
                                         nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    if (known.size() >= kKept) known.clear();  // label values change; forget the old ones
    known.push_back({font, text, std::vector<cairo_glyph_t>(glyphs, glyphs + count)});
    cairo_glyph_free(glyphs);
    return &known.back().glyphs;
}

}  // namespace

void Dc::textOut(int x, int y, const std::string& text) {
    if (!cr_ || text.empty()) return;
    if (bkMode_ == BkMode::Opaque) {
        Size extent = textExtent(text);
        fillSolidRect({x, y, x + extent.cx, y + extent.cy}, bkColor_);
    }
    Rect c = deviceClip();
    cairo_save(cr_);
    cairo_rectangle(cr_, c.left, c.top, c.width(), c.height());
    cairo_clip(cr_);
    const double ascent = selectCairoFont(cr_, font_);
    cairo_set_source_rgb(cr_, textColor_.r / 255.0, textColor_.g / 255.0, textColor_.b / 255.0);
    const double originX = x - windowOrg().x, originY = y - windowOrg().y + ascent;
    if (const std::vector<cairo_glyph_t>* laidOut = layOut(cr_, font_, text)) {
        std::vector<cairo_glyph_t> placed(*laidOut);
        for (cairo_glyph_t& g : placed) {
            g.x += originX;
            g.y += originY;
        }
        cairo_show_glyphs(cr_, placed.data(), static_cast<int>(placed.size()));
    } else {
        cairo_move_to(cr_, originX, originY);
        cairo_show_text(cr_, text.c_str());
    }
    cairo_restore(cr_);
    cairo_surface_flush(bitmap().surface());
}

}  // namespace ui
