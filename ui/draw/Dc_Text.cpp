// Text output: placed by the top-left corner of its cell, in the selected font and text colour,
// over an opaque background box unless the background mode is transparent.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "ui/draw/Dc.h"
#include "ui/draw/TextCoverage.h"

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

// A text as a paint shows it, again and again: its glyphs laid out from the origin in a font
// (laying one out costs as much as showing it) and, from its second drawing on, what they cover,
// which then is laid over the bitmap in one composite. A text drawn only once (a value that
// changes at every paint) is not worth the coverage, which costs more than a drawing.
struct KnownText {
    Font font;
    std::string text;
    std::vector<cairo_glyph_t> glyphs;
    int drawings = 0;
    std::optional<TextCoverage> coverage;  // none: drawn by Cairo each time
    std::uint64_t lastDrawn = 0;
};

// A paint's texts and the few last values of its labels; beyond that, the text drawn longest
// ago makes room, so the ones shown at every paint stay.
constexpr size_t kKnownTexts = 256;

struct KnownTexts {
    std::vector<KnownText> texts;
    std::uint64_t drawn = 0;
};

KnownTexts& knownTexts() {
    thread_local KnownTexts known;
    return known;
}

KnownText* findText(const Font& font, const std::string& text) {
    KnownTexts& known = knownTexts();
    for (KnownText& k : known.texts) {
        if (k.text == text && k.font == font) {
            k.lastDrawn = ++known.drawn;
            return &k;
        }
    }
    return nullptr;
}

// Lays out text in the font selected into cr and keeps it (null when Cairo cannot lay it out).
KnownText* layOut(cairo_t* cr, const Font& font, const std::string& text) {
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cr), 0, 0, text.c_str(), -1, &glyphs, &count,
                                         nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    KnownTexts& known = knownTexts();
    KnownText* slot = nullptr;
    if (known.texts.size() < kKnownTexts) {
        known.texts.reserve(kKnownTexts);
        slot = &known.texts.emplace_back();
    } else {
        slot = &*std::min_element(
            known.texts.begin(), known.texts.end(),
            [](const KnownText& a, const KnownText& b) { return a.lastDrawn < b.lastDrawn; });
    }
    slot->font = font;
    slot->text = text;
    slot->glyphs.assign(glyphs, glyphs + count);
    slot->drawings = 1;
    slot->coverage.reset();
    slot->lastDrawn = ++known.drawn;
    cairo_glyph_free(glyphs);
    return slot;
}

}  // namespace

void Dc::textOut(int x, int y, const std::string& text) {
    if (!cr_ || text.empty()) return;
    if (bkMode_ == BkMode::Opaque) {
        Size extent = textExtent(text);
        fillSolidRect({x, y, x + extent.cx, y + extent.cy}, bkColor_);
    }
    const Rect c = deviceClip();
    const int cellX = x - windowOrg().x, cellY = y - windowOrg().y;
    KnownText* known = findText(font_, text);
    if (known && known->drawings == 1) {
        ++known->drawings;
        cairo_save(cr_);
        const double ascent = selectCairoFont(cr_, font_);
        known->coverage = TextCoverage::of(cairo_get_scaled_font(cr_), known->glyphs, ascent);
        cairo_restore(cr_);
    }
    if (known && known->coverage) {
        known->coverage->paint(bitmap(), cellX, cellY, textColor_, c);
        return;
    }
    cairo_save(cr_);
    cairo_rectangle(cr_, c.left, c.top, c.width(), c.height());
    cairo_clip(cr_);
    const double ascent = selectCairoFont(cr_, font_);
    cairo_set_source_rgb(cr_, textColor_.r / 255.0, textColor_.g / 255.0, textColor_.b / 255.0);
    const double originX = cellX, originY = cellY + ascent;
    if (!known) known = layOut(cr_, font_, text);
    if (known) {
        std::vector<cairo_glyph_t> placed(known->glyphs);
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
