#pragma once
#include <cstdint>

namespace ui {

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Color&) const = default;
};

constexpr Color rgb(int r, int g, int b) {
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

// 0xRRGGBB, as colours are written in the descriptions ("#242424").
constexpr Color hexColor(std::uint32_t rrggbb) {
    return rgb((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF);
}

inline constexpr Color kWhite = rgb(255, 255, 255);
inline constexpr Color kBlack = rgb(0, 0, 0);
// Face colour of dialogs and buttons.
inline constexpr Color kDialogFace = rgb(240, 240, 240);

}  // namespace ui
