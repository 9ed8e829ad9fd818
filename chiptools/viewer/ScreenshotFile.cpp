#include "chiptools/viewer/ScreenshotFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/writefile.h"

namespace sxview {

namespace {
constexpr int kLastNumber = 9998;

std::string numbered(const std::string& folder, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "/ScreenShot_%04d.png", n);
    return folder + name;
}
}  // namespace

ScreenshotName NextScreenshotName(const std::string& folder, int from) {
    for (int n = from; n <= kLastNumber; ++n) {
        std::string path = numbered(folder, n);
        // Any entry takes its number, a symbolic link (dangling or not) too: the picture is never
        // written through one.
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return {path, false, n};
    }
    return {numbered(folder, 1), true, 1};
}

SavedScreenshot SaveScreenshot(const std::string& folder, const std::vector<unsigned char>& png) {
    ScreenshotName name = NextScreenshotName(folder);
    if (png.empty()) return {name, false};
    for (;;) {
        if (name.overwrite)
            return {name, platform::writeWholeFile(name.path, png.data(), png.size()) ==
                              platform::WriteOutcome::Written};
        const platform::WriteOutcome outcome = platform::writeNewWholeFile(name.path, png.data(), png.size());
        // Taken since it was looked at: the look goes on from the next number.
        if (outcome != platform::WriteOutcome::NotCreated || errno != EEXIST)
            return {name, outcome == platform::WriteOutcome::Written};
        name = NextScreenshotName(folder, name.number + 1);
    }
}

std::string ScreenshotSavedText(const ScreenshotName& name) {
    return name.overwrite ? "Image saved to " + name.path + "." : "Image saved to '" + name.path + "'.";
}

}  // namespace sxview
