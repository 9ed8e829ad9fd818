#pragma once
// A font as the application names it: a face, a cell height in logical units (pixels) and
// bold or normal. Drawing and the live windows show a face through screenFace().
#include <string>

namespace ui {

struct Font {
    std::string face = "Arial";
    int height = 13;  // cell height in pixels (ascent plus descent)
    bool bold = false;
    bool operator==(const Font&) const = default;
};

// The installed face that stands for a face the dialogs name: "Arial" and "MS Shell Dlg" show
// as the metric-compatible "Liberation Sans"; any other face is passed on as it is.
std::string screenFace(const std::string& face);

}  // namespace ui
