#include "chiptools/viewer/ScreenshotFile.h"

#include <sys/stat.h>

#include <cstdio>

namespace sxview {

namespace {
std::string numbered(const std::string& folder, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "/ScreenShot_%04d.png", n);
    return folder + name;
}
}  // namespace

ScreenshotName NextScreenshotName(const std::string& folder) {
    for (int n = 0; n <= 9998; ++n) {
        std::string path = numbered(folder, n);
        // Any entry takes its number, a symbolic link (dangling or not) too: the picture is never
        // written through one.
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return {path, false};
    }
    return {numbered(folder, 1), true};
}

std::string ScreenshotSavedText(const ScreenshotName& name) {
    return name.overwrite ? "Image saved to " + name.path + "." : "Image saved to '" + name.path + "'.";
}

}  // namespace sxview
