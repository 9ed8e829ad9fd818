#pragma once
// Where the next screenshot goes: "<folder>/ScreenShot_NNNN.png" with the first number from 0 to
// 9998 that is free; when all are taken, number 1 is overwritten.
#include <string>

namespace sxview {

struct ScreenshotName {
    std::string path;
    bool overwrite = false;  // every number was taken
};

ScreenshotName NextScreenshotName(const std::string& folder);

// The box text: "Image saved to '%s'." (overwriting: "Image saved to %s.").
std::string ScreenshotSavedText(const ScreenshotName& name);

}  // namespace sxview
