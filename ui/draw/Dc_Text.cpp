// Text output: placed by the top-left corner of its cell, in the selected font and text colour,
// over an opaque background box unless the background mode is transparent.
#include <cairo.h>

#include "ui/draw/Dc.h"

namespace ui {

namespace {

void selectCairoFont(cairo_t* cr, const Font& f, cairo_font_extents_t& ext) {
    cairo_select_font_face(cr, f.face.c_str(), CAIRO_FONT_SLANT_NORMAL,
                           f.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // The font's height is its cell height: scale so that ascent plus descent match it.
    cairo_set_font_size(cr, 100.0);
    cairo_font_extents(cr, &ext);
    double cell = ext.ascent + ext.descent;
    double size = cell > 0 ? 100.0 * f.height / cell : f.height;
    cairo_set_font_size(cr, size);
    cairo_font_extents(cr, &ext);
}

}  // namespace

Size Dc::textExtent(const std::string& text) {
    if (!cr_) return {};
    cairo_save(cr_);
    cairo_font_extents_t fe;
    selectCairoFont(cr_, font_, fe);
    cairo_text_extents_t te;
    cairo_text_extents(cr_, text.c_str(), &te);
    cairo_restore(cr_);
    return {static_cast<int>(te.x_advance + 0.5), font_.height};
}

void Dc::textOut(int x, int y, const std::string& text) {
    if (!cr_ || text.empty()) return;
    Size extent = textExtent(text);
    if (bkMode_ == BkMode::Opaque) fillSolidRect({x, y, x + extent.cx, y + extent.cy}, bkColor_);
    Rect c = deviceClip();
    cairo_save(cr_);
    cairo_rectangle(cr_, c.left, c.top, c.width(), c.height());
    cairo_clip(cr_);
    cairo_font_extents_t fe;
    selectCairoFont(cr_, font_, fe);
    cairo_set_source_rgb(cr_, textColor_.r / 255.0, textColor_.g / 255.0, textColor_.b / 255.0);
    cairo_move_to(cr_, x - windowOrg().x, y - windowOrg().y + fe.ascent);
    cairo_show_text(cr_, text.c_str());
    cairo_restore(cr_);
    cairo_surface_flush(bitmap().surface());
}

}  // namespace ui
