#pragma once
// Bitmap resources that are made in code rather than kept as files.
#include <optional>
#include <vector>

#include "ui/draw/Bitmap.h"

namespace res {

// The camera self test's reference picture (resource 279) as its 8-bit file: 200 x 160 pixels,
// a grey palette (entry i is red, green and blue i), every row alternating 234 and 21 from
// column 0, pixel data from byte 1078.
std::vector<unsigned char> cameraReferenceFile();

// A bitmap resource made in code, in the display's own pixel format; nothing for another id.
std::optional<ui::Bitmap> loadBitmap(int id);

}  // namespace res
