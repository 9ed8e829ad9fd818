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
    cairo_move_to(cr_, x - windowOrg().x, y - windowOrg().y + ascent);
    cairo_show_text(cr_, text.c_str());
    cairo_restore(cr_);
    cairo_surface_flush(bitmap().surface());
}

}  // namespace ui
