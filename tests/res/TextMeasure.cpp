/*
 * Measures text off screen: a one-pixel Cairo surface supplies the context, and only font metrics
 * are read from it, nothing is drawn. width, lineHeight and cellHeightFont each save the context,
 * select a font, read the extents and restore it. They are const yet change that shared context
 * while they run, so one object must not be used from several threads at once.
 */
#include "tests/res/TextMeasure.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>

namespace layout {

struct TextMeasure::Impl {
    // Declared before cr because members are initialised in this order and the context is created
    // from the surface.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);

    void select(const FontSpec& f) {
        cairo_select_font_face(cr, f.face.c_str(), CAIRO_FONT_SLANT_NORMAL,
                               f.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, f.emPx);
        // Whole-pixel advances, as the live widgets lay text out on screen.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        cairo_set_font_options(cr, options);
        cairo_font_options_destroy(options);
    }
};

TextMeasure::TextMeasure() : impl_(new Impl) {}

TextMeasure::~TextMeasure() {
    cairo_destroy(impl_->cr);
    cairo_surface_destroy(impl_->surface);
    delete impl_;
}

std::string TextMeasure::resolvedFamily() const {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFace));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string family;
    FcChar8* name = nullptr;
    // The name belongs to the match, so it is copied before the pattern is destroyed. Without a
    // match the family stays empty.
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
        family = reinterpret_cast<const char*>(name);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return family;
}

int TextMeasure::width(const std::string& text, const FontSpec& font) const {
    if (text.empty()) return 0;
    cairo_save(impl_->cr);
    impl_->select(font);
    cairo_text_extents_t te;
    cairo_text_extents(impl_->cr, text.c_str(), &te);
    cairo_restore(impl_->cr);
    // The advance, unlike the ink's extent, includes blanks at the end.
    return static_cast<int>(std::ceil(te.x_advance));
}

int TextMeasure::lineHeight(const FontSpec& font) const {
    cairo_save(impl_->cr);
    impl_->select(font);
    cairo_font_extents_t fe;
    cairo_font_extents(impl_->cr, &fe);
    cairo_restore(impl_->cr);
    // Each part is rounded up on its own: 9.2 and 2.1 give 10 + 3 = 13.
    return static_cast<int>(std::ceil(fe.ascent) + std::ceil(fe.descent));
}

FontSpec TextMeasure::dialogFont(int points) {
    // The same rounding as the live backend's pixel size: 8 points are 11 pixels.
    int size = points > 0 ? points : 8;
    // Integer division with half of 72 added rounds to the nearest pixel: (768 + 36) / 72 = 11.
    return {static_cast<double>((size * 96 + 36) / 72), false};
}

FontSpec TextMeasure::cellHeightFont(int cellPx, bool bold, const std::string& face) const {
    // Scale the em so that ascent plus descent make the cell, as the drawing layer does.
    FontSpec probe{100.0, bold, face};
    cairo_save(impl_->cr);
    impl_->select(probe);
    cairo_font_extents_t fe;
    cairo_font_extents(impl_->cr, &fe);
    cairo_restore(impl_->cr);
    double cell = fe.ascent + fe.descent;
    // If the 100 px probe has a cell of 115, a cell of 23 gives an em of 20.
    return {cell > 0 ? 100.0 * cellPx / cell : static_cast<double>(cellPx), bold, face};
}

}  // namespace layout
