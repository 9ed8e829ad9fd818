#pragma once
// What the image viewer accepts from its edits: the camera settings "Save Settings" sends and the
// image quality a grab asks for.
#include <optional>

// The title of every box of the settings check.
inline constexpr char kInvalidSettingTitle[] = "Invalid Setting Entered";

// The settings in the order they are checked; a refused one leaves itself and those after it
// out of the camera's record.
enum class ViewerSetting { Gain, Shutter, Mode };

struct SettingRefusal {
    ViewerSetting setting;
    const char* text;  // the box's text
};

// Gain 0 to 15 inclusive; shutter (milliseconds) above 0 and below 100; mode 1, 2 or 10. The
// first value refused, or nothing when all pass.
std::optional<SettingRefusal> CheckViewerSettings(double gain, double shutterMs, int mode);

// A JPEG quality a grab may ask for: 1 to 100.
bool IsValidImageQuality(int quality);
