#pragma once
// A camera frame's way to the screen: stored as received ("Data/Images/fromCamera.jpg"),
// converted from the bytes received, the picture stored ("Data/Images/toDisplay.bmp") and shown
// as converted, each file written whole through the program's file door. Nothing is read back
// from the files, so what is shown is what came from the camera; and both are replaced with
// every frame, so neither is flushed to the disk (after a power cut the next frame replaces
// whatever is there).
#include <optional>
#include <span>
#include <string>

#include "cameratools/viewer/ImageConversion.h"
#include "ui/draw/Bitmap.h"

struct ShownFrame {
    std::optional<ui::Bitmap> picture;  // the picture to show, when every step went
    bool frameNotCreated = false;       // the frame's file could not be created
    std::string failure;                // why there is no picture, for the driver error log
};

// The frame's whole way; a picture whose header declares more than maxWidth x maxHeight pixels
// is refused before its pixels are decoded. A file that is not stored leaves no picture.
ShownFrame StoreAndConvertFrame(const ImageConversion& conversion, std::span<const unsigned char> frame,
                                int maxWidth, int maxHeight);
