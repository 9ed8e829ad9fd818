/*
 * Takes one frame through a chain that ends at the first failure: store the received bytes,
 * convert those same bytes in memory, store the BMP, decode it. A step that fails returns a
 * ShownFrame without a picture, carrying the reason for the caller to log.
 */
#include "cameratools/viewer/FrameFiles.h"

#include <vector>

#include "cameratools/camera/CameraFiles.h"

namespace {

ShownFrame NotShown(std::string failure, bool notCreated = false) {
    return {std::nullopt, notCreated, std::move(failure)};
}

}  // namespace

ShownFrame StoreAndConvertFrame(const ImageConversion& conversion, std::span<const unsigned char> frame,
                                int maxWidth, int maxHeight) {
    const StoredFile received = StoreCameraFile(kFromCameraFile, frame, platform::Flush::LeftToTheSystem);
    // Only this file sets the not-created flag, on which the viewer calls ApplicationErrorExit; a
    // failure at a later step just leaves no picture.
    if (!received.written()) return NotShown(received.failure, received.outcome == StoredFile::NotCreated);
    std::vector<unsigned char> bmp;
    if (std::optional<std::string> refused =
            conversion.toDisplayBmp(frame, kFromCameraFile, maxWidth, maxHeight, bmp))
        return NotShown(std::move(*refused));
    const StoredFile shown = StoreCameraFile(kToDisplayFile, bmp, platform::Flush::LeftToTheSystem);
    if (!shown.written()) return NotShown(shown.failure);
    std::optional<ui::Bitmap> picture = ui::Bitmap::decodeBmp(bmp);
    if (!picture) return NotShown(std::string("Unable to load ") + kToDisplayFile);
    return {std::move(picture), false, {}};
}
