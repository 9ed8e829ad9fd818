#include "cameratools/viewer/ImageConversion.h"

#include <FreeImage.h>

#include <memory>
#include <string>

namespace {

struct Unload {
    void operator()(FIBITMAP* b) const { FreeImage_Unload(b); }
};
using Dib = std::unique_ptr<FIBITMAP, Unload>;

}  // namespace

ImageConversion::ImageConversion() {
    // FALSE: the plug-ins beside the library are loaded too.
    FreeImage_Initialise(FALSE);
}

ImageConversion::~ImageConversion() {
    FreeImage_DeInitialise();
}

std::optional<std::string> ImageConversion::toDisplayFile(const std::string& jpegPath,
                                                          const std::string& bmpPath, int maxWidth,
                                                          int maxHeight) const {
    // The header alone first: a few hundred bytes may declare a picture of billions of pixels,
    // whose decoding would take minutes and gigabytes.
    {
        Dib header(FreeImage_Load(FIF_JPEG, jpegPath.c_str(), FIF_LOAD_NOPIXELS));
        if (!header) return "Unable to read " + jpegPath + " as a JPEG picture";
        const unsigned width = FreeImage_GetWidth(header.get());
        const unsigned height = FreeImage_GetHeight(header.get());
        if (width > static_cast<unsigned>(maxWidth) || height > static_cast<unsigned>(maxHeight))
            return jpegPath + " declares " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels, larger than the " + std::to_string(maxWidth) + " x " +
                   std::to_string(maxHeight) + " asked for";
    }
    Dib frame(FreeImage_Load(FIF_JPEG, jpegPath.c_str(), 0));
    if (!frame) return "Unable to read " + jpegPath + " as a JPEG picture";
    Dib scaled(FreeImage_Rescale(frame.get(), kDisplayWidth, kDisplayHeight, FILTER_BILINEAR));
    if (!scaled) return "Unable to scale " + jpegPath + " to 326 x 256";
    if (!FreeImage_Save(FIF_BMP, scaled.get(), bmpPath.c_str(), 0)) return "Unable to write " + bmpPath;
    return std::nullopt;
}
