// What the image viewer accepts from its edits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cameratools/viewer/ViewerSettings.h"

namespace {

// Checks the viewer's setting and quality checks as plain functions, with no dialog or camera.
// CheckViewerSettings yields nothing when all three values are accepted, otherwise the refused
// setting with its box text. The tables fix the edges: gain includes both 0 and 15, shutter
// excludes both 0 and 100, and mode takes 1, 2 or 10 but not the values between.
TEST(ViewerSettings, EachSettingAtItsEdges) {
    // A valid value for the two settings not under test.
    constexpr double kGain = 8, kShutter = 2;
    constexpr int kMode = 10;
    struct Case {
        double gain, shutter;
        int mode;
        std::optional<ViewerSetting> refused;
    };
    // Comparisons with NaN are false, so a check written as "below 0 or above 15" would let it
    // through. The two NaN rows demand a refusal.
    const double nan = std::nan("");
    for (const Case& c : {
             Case{15, kShutter, kMode, std::nullopt},
             Case{0, kShutter, kMode, std::nullopt},
             Case{15.5, kShutter, kMode, ViewerSetting::Gain},
             Case{-0.1, kShutter, kMode, ViewerSetting::Gain},
             Case{nan, kShutter, kMode, ViewerSetting::Gain},
             Case{kGain, 0, kMode, ViewerSetting::Shutter},
             Case{kGain, 100, kMode, ViewerSetting::Shutter},
             Case{kGain, 0.1, kMode, std::nullopt},
             Case{kGain, 99.9, kMode, std::nullopt},
             Case{kGain, nan, kMode, ViewerSetting::Shutter},
             Case{kGain, kShutter, 1, std::nullopt},
             Case{kGain, kShutter, 2, std::nullopt},
             Case{kGain, kShutter, 10, std::nullopt},
             Case{kGain, kShutter, 0, ViewerSetting::Mode},
             Case{kGain, kShutter, 3, ViewerSetting::Mode},
             Case{kGain, kShutter, 9, ViewerSetting::Mode},
             // The first refused value decides, in the order gain, shutter, mode.
             Case{16, 100, 3, ViewerSetting::Gain},
             Case{kGain, 100, 3, ViewerSetting::Shutter},
         }) {
        const auto r = CheckViewerSettings(c.gain, c.shutter, c.mode);
        // Stops before the dereference below: once both sides agree, a result in r means c.refused
        // holds a value too.
        ASSERT_EQ(r.has_value(), c.refused.has_value()) << c.gain << " " << c.shutter << " " << c.mode;
        if (r) {
            EXPECT_EQ(r->setting, *c.refused) << c.gain << " " << c.shutter << " " << c.mode;
        }
    }
}

TEST(ViewerSettings, TheBoxTexts) {
    // Each call has exactly one value out of range, so a result exists to dereference and its text
    // belongs to that setting.
    EXPECT_STREQ(CheckViewerSettings(20, 2, 10)->text, "Gain must be within 0-15");
    EXPECT_STREQ(CheckViewerSettings(8, 200, 10)->text, "Shutter Speed Out Of Range");
    EXPECT_STREQ(CheckViewerSettings(8, 2, 4)->text, "Invalid Camera Mode (Please Choose 1,2, or 10.");
    EXPECT_EQ(std::string(kInvalidSettingTitle), "Invalid Setting Entered");
}

TEST(ViewerSettings, ImageQuality) {
    // Both ends, 1 and 100, are accepted.
    for (int q : {1, 75, 100}) EXPECT_TRUE(IsValidImageQuality(q)) << q;
    for (int q : {0, 101, -1, -65536}) EXPECT_FALSE(IsValidImageQuality(q)) << q;
}

}  // namespace
