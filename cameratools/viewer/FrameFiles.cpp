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
    const StoredFile received = StoreCameraFile(kFromCameraFile, frame);
    if (!received.written()) return NotShown(received.failure, received.outcome == StoredFile::NotCreated);
    // Each file is read back as stored: no larger than what was written to it.
    std::string failure;
    std::vector<unsigned char> jpeg, bmp, stored;
    if (!ReadCameraFile(kFromCameraFile, frame.size(), jpeg, failure)) return NotShown(failure);
    if (std::optional<std::string> refused =
            conversion.toDisplayBmp(jpeg, kFromCameraFile, maxWidth, maxHeight, bmp))
        return NotShown(std::move(*refused));
    const StoredFile shown = StoreCameraFile(kToDisplayFile, bmp);
    if (!shown.written()) return NotShown(shown.failure);
    if (!ReadCameraFile(kToDisplayFile, bmp.size(), stored, failure)) return NotShown(failure);
    std::optional<ui::Bitmap> picture = ui::Bitmap::decodeBmp(stored);
    if (!picture) return NotShown(std::string("Unable to load ") + kToDisplayFile);
    return {std::move(picture), false, {}};
}
