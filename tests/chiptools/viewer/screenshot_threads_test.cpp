// Two writers saving screenshots into one folder at once, as two data viewers of chips with the
// same serial number do: every picture is kept under the name its box gave.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "chiptools/viewer/ScreenshotFile.h"
#include "tests/support/fullfs.h"
#include "tests/support/tempdir.h"

namespace {

std::string pictureOf(int writer, int k) {
    return "picture " + std::to_string(k) + " of writer " + std::to_string(writer);
}

TEST(ScreenshotSaving, TwoWritersAtOnceKeepEveryPictureUnderTheNameItsBoxGave) {
    constexpr int kEach = 40;
    tbtest::TempDir dir;
    std::vector<sxview::SavedScreenshot> saved[2];
    auto writer = [&](int w) {
        for (int k = 0; k < kEach; ++k) {
            const std::string picture = pictureOf(w, k);
            saved[w].push_back(sxview::SaveScreenshot(dir.path(), {picture.begin(), picture.end()}));
        }
    };
    std::thread first(writer, 0), second(writer, 1);
    first.join();
    second.join();
    std::set<std::string> names;
    for (int w = 0; w < 2; ++w) {
        for (int k = 0; k < kEach; ++k) {
            const sxview::SavedScreenshot& shot = saved[w][k];
            EXPECT_TRUE(shot.saved);
            EXPECT_FALSE(shot.name.overwrite);
            EXPECT_EQ(sxview::ScreenshotSavedText(shot.name), "Image saved to '" + shot.name.path + "'.");
            const std::string name = shot.name.path.substr(dir.path().size() + 1);
            EXPECT_EQ(dir.read(name), pictureOf(w, k)) << name;
            names.insert(name);
        }
    }
    EXPECT_EQ(names.size(), 2u * kEach) << "each box named a picture of its own";
    EXPECT_EQ(tbtest::FolderNames(dir.path()), std::vector<std::string>(names.begin(), names.end()));
}

}  // namespace
