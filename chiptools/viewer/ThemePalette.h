#pragma once
// The plots' two colour themes (0xRRGGBB), and the fixed colours of the status controls.
#include <cstdint>

namespace sxview {

struct ThemePalette {
    uint32_t background;
    uint32_t labelText;
    uint32_t unitText;
    uint32_t framePen;
    uint32_t tracePens[4];  // rows 0-3; the angle layout uses the first for every plot
    uint32_t centreLine;    // solid
    uint32_t divisionLine;  // dotted
};

inline constexpr ThemePalette kDarkTheme = {
    0x242424, 0xFAFAFA, 0xC8C8C8, 0xFFFFFF, {0x6495ED, 0xFF00FF, 0x969600, 0xFF4B4B}, 0x64FF64, 0x64FF64};
inline constexpr ThemePalette kLightTheme = {
    0xFFFFFF, 0x242424, 0x242424, 0x242424, {0x5081D9, 0xEB00EB, 0x828200, 0xEB3737}, 0x006400, 0x006400};

// Theme of a list selection: 1 light, anything else dark.
inline const ThemePalette& PaletteFor(int theme) {
    return theme == 1 ? kLightTheme : kDarkTheme;
}

// Text colour of the plot area before any unit block has been drawn in a paint.
inline constexpr uint32_t kPlotDefaultText = 0xC8C8C8;
// Status controls: 1215 and 1223 on grey, everything else on white, whatever the theme.
inline constexpr uint32_t kStatusGrey = 0xC8C8C8;
inline constexpr uint32_t kStatusWhite = 0xFFFFFF;

}  // namespace sxview
