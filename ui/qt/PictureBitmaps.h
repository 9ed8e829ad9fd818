#pragma once
// The bitmaps that picture controls show, by resource id: "<id>.png" or "<id>.bmp" in the
// program's bitmap folder ("res/bitmaps" beside the program or above it in the build tree, or
// "share/tollbench/res/bitmaps" beside its bin folder once installed).
#include <QImage>
#include <string>

namespace ui::qt {

// The bitmap of a resource id; a null image when there is none.
QImage pictureBitmap(int imageId);
// Looks in this folder instead (tests); an empty text goes back to the program's own.
void setBitmapFolder(const std::string& folder);

}  // namespace ui::qt
