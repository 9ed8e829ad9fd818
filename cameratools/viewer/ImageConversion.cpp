#include "cameratools/viewer/ImageConversion.h"

#include <FreeImage.h>

#include <memory>
#include <string>

namespace {

struct Unload {
    void operator()(FIBITMAP* b) const { FreeImage_Unload(b); }
};
using Dib = std::unique_ptr<FIBITMAP, Unload>;

struct Close {
    void operator()(FIMEMORY* m) const { FreeImage_CloseMemory(m); }
};
using Memory = std::unique_ptr<FIMEMORY, Close>;

// The JPEG's bytes as FreeImage reads them: a stream over them that it does not write to.
Dib LoadJpeg(std::span<const unsigned char> jpeg, int flags) {
    if (jpeg.empty()) return nullptr;
    Memory in(FreeImage_OpenMemory(const_cast<BYTE*>(jpeg.data()), static_cast<DWORD>(jpeg.size())));
    if (!in) return nullptr;
    return Dib(FreeImage_LoadFromMemory(FIF_JPEG, in.get(), flags));
}

}  // namespace

ImageConversion::ImageConversion() {
    // FALSE: the plug-ins beside the library are loaded too.
    FreeImage_Initialise(FALSE);
}

ImageConversion::~ImageConversion() {
    FreeImage_DeInitialise();
}

std::optional<std::string> ImageConversion::toDisplayBmp(std::span<const unsigned char> jpeg,
                                                         const std::string& name, int maxWidth, int maxHeight,
                                                         std::vector<unsigned char>& bmp) const {
    bmp.clear();
    // The header alone first: a few hundred bytes may declare a picture of billions of pixels,
    // whose decoding would take minutes and gigabytes.
    {
        Dib header = LoadJpeg(jpeg, FIF_LOAD_NOPIXELS);
        if (!header) return "Unable to read " + name + " as a JPEG picture";
        const unsigned width = FreeImage_GetWidth(header.get());
        const unsigned height = FreeImage_GetHeight(header.get());
        if (width > static_cast<unsigned>(maxWidth) || height > static_cast<unsigned>(maxHeight))
            return name + " declares " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels, larger than the " + std::to_string(maxWidth) + " x " +
                   std::to_string(maxHeight) + " asked for";
    }
    Dib frame = LoadJpeg(jpeg, 0);
    if (!frame) return "Unable to read " + name + " as a JPEG picture";
    Dib scaled(FreeImage_Rescale(frame.get(), kDisplayWidth, kDisplayHeight, FILTER_BILINEAR));
    if (!scaled) return "Unable to scale " + name + " to 326 x 256";
    Memory out(FreeImage_OpenMemory());
    BYTE* bytes = nullptr;
    DWORD size = 0;
    if (!out || !FreeImage_SaveToMemory(FIF_BMP, scaled.get(), out.get(), 0) ||
        !FreeImage_AcquireMemory(out.get(), &bytes, &size))
        return "Unable to encode the picture of " + name + " as a BMP";
    bmp.assign(bytes, bytes + size);
    return std::nullopt;
}
