#pragma once
// Where a screenshot goes: "<folder>/ScreenShot_NNNN.png" with the first number from 0 to 9998
// that is free; when all are taken, number 1 is overwritten.
#include <string>
#include <vector>

namespace sxview {

struct ScreenshotName {
    std::string path;
    bool overwrite = false;  // every number was taken
    int number = 0;
};

// The first free name from number from on (all taken: number 1, overwritten).
ScreenshotName NextScreenshotName(const std::string& folder, int from = 0);

struct SavedScreenshot {
    ScreenshotName name;  // where the picture went, or would have gone
    bool saved = false;
};

// Saves the PNG bytes under the first free name. A free name is taken only while no file holds
// it: when another writer (another viewer, another program) took the number meanwhile, the next
// free number is taken; all taken, number 1 is replaced. Empty bytes are not saved.
SavedScreenshot SaveScreenshot(const std::string& folder, const std::vector<unsigned char>& png);

// The box text: "Image saved to '%s'." (overwriting: "Image saved to %s.").
std::string ScreenshotSavedText(const ScreenshotName& name);

}  // namespace sxview
