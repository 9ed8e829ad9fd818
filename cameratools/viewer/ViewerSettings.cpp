#include "cameratools/viewer/ViewerSettings.h"

std::optional<SettingRefusal> CheckViewerSettings(double gain, double shutterMs, int mode) {
    if (!(gain >= 0 && gain <= 15)) return SettingRefusal{ViewerSetting::Gain, "Gain must be within 0-15"};
    if (!(shutterMs > 0 && shutterMs < 100))
        return SettingRefusal{ViewerSetting::Shutter, "Shutter Speed Out Of Range"};
    if (mode != 1 && mode != 2 && mode != 10)
        return SettingRefusal{ViewerSetting::Mode, "Invalid Camera Mode (Please Choose 1,2, or 10."};
    return std::nullopt;
}

bool IsValidImageQuality(int quality) {
    // Below 1 the request would carry a quality the camera cannot use (a negative one as its
    // 16-bit two's complement).
    return quality >= 1 && quality <= 100;
}
