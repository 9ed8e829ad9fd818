#pragma once
// Text sizes as the live windows draw them: the dialogs' faces resolve to the metric-compatible
// "Liberation Sans", measured through fontconfig and Cairo, so no display is needed.
#include <string>

namespace layout {

// A font by its em size in pixels (what a point size becomes on a 96 dpi screen).
struct FontSpec {
    double emPx = 11;
    bool bold = false;
    std::string face = "Liberation Sans";
};

class TextMeasure {
  public:
    TextMeasure();
    ~TextMeasure();
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    // The family fontconfig gives for the face; anything but the face itself means the fonts
    // are missing and every width would be a guess.
    std::string resolvedFamily() const;

    int width(const std::string& text, const FontSpec& font) const;  // pixels, rounded up
    int lineHeight(const FontSpec& font) const;                      // ascent plus descent

    // The template's font: its point size on a 96 dpi screen, as the live backend sets it.
    static FontSpec dialogFont(int points);
    // A font given by its cell height, as a dialog's own fonts are created; the face as the live
    // windows show it (ui::screenFace).
    FontSpec cellHeightFont(int cellPx, bool bold, const std::string& face = kFace) const;

    static constexpr const char* kFace = "Liberation Sans";

  private:
    struct Impl;
    Impl* impl_;
};

}  // namespace layout
