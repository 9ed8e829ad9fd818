#pragma once
// What a text's glyphs cover, pixel by pixel, as Cairo draws them: taken once from Cairo, then
// laid over a bitmap in any colour with the arithmetic of Cairo's compositing, so that drawing
// the text again gives the pixels of drawing its glyphs again. A paint shows the same few dozen
// texts again and again, and Cairo's work per glyph is most of what a text costs.
#include <cairo.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/Types.h"
#include "ui/draw/Bitmap.h"
#include "ui/draw/Color.h"

namespace ui {

class TextCoverage {
  public:
    // The coverage of glyphs laid out from the origin in a scaled font, for a text whose cell has
    // its top-left corner at the origin and its baseline at ascent. None when Cairo would draw
    // them in colour fringes (sub-pixel smoothing), which a coverage cannot hold, or fails.
    static std::optional<TextCoverage> of(cairo_scaled_font_t* font, const std::vector<cairo_glyph_t>& glyphs,
                                          double ascent);

    // Lays the text over the bitmap in the colour, its cell's top-left corner at (x, y), inside
    // the clip: the colour through the coverage, OVER each pixel, rounded as Cairo rounds.
    void paint(Bitmap& target, int x, int y, Color c, const Rect& clip);

  private:
    TextCoverage() = default;
    void tint(Color c);

    // Covered pixels side by side on a row, from the box's corner; first indexes coverage_.
    struct Run {
        int x, y, length, first;
    };
    Rect box_;  // where the covered pixels lie, from the cell's top-left corner
    std::vector<Run> runs_;
    std::vector<std::uint8_t> coverage_;  // of the covered pixels, run after run
    // For the colour last painted in: the colour through each coverage (premultiplied), and, as
    // the text lies mostly over the same pixels paint after paint, the last pixel below each
    // covered one and what it became.
    std::vector<std::uint32_t> tinted_, below_, result_;
    std::optional<Color> tint_;
};

}  // namespace ui
