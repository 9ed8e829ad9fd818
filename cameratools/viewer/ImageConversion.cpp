#include "cameratools/viewer/ImageConversion.h"

#include <FreeImage.h>

#include <memory>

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
                                                          const std::string& bmpPath) const {
    Dib frame(FreeImage_Load(FIF_JPEG, jpegPath.c_str(), 0));
    if (!frame) return "Unable to read " + jpegPath + " as a JPEG picture";
    Dib scaled(FreeImage_Rescale(frame.get(), kDisplayWidth, kDisplayHeight, FILTER_BILINEAR));
    if (!scaled) return "Unable to scale " + jpegPath + " to 326 x 256";
    if (!FreeImage_Save(FIF_BMP, scaled.get(), bmpPath.c_str(), 0)) return "Unable to write " + bmpPath;
    return std::nullopt;
}
