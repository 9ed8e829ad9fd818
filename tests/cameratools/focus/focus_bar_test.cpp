// The focusing bar: percentages, marker tops and the status a count gives, and the tool's own
// settings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cameratools/focus/FocusBar.h"
#include "cameratools/focus/FocusSettings.h"

namespace {

TEST(FocusBar, TargetPercentage) {
    struct Case {
        int count, expected, percent;
    };
    // The share is a whole number: 21 of 22 is 95.45 and gives 95, 1 of 33 is 3.03 and gives 3. An
    // expected count of 0 gives 0 instead of dividing by it.
    for (const Case& c : {Case{22, 22, 100}, Case{11, 22, 50}, Case{21, 22, 95}, Case{0, 22, 0},
                          Case{1, 50, 2}, Case{1, 33, 3}, Case{3, 100, 3}, Case{7, 0, 0}, Case{0, 0, 0}})
        EXPECT_EQ(TargetPercentage(c.count, c.expected), c.percent) << c.count << " of " << c.expected;
}

TEST(FocusBar, VisibleMarkers) {
    struct Case {
        int percent, best;
        std::optional<int> red, blue;
    };
    // A marker's top is 425 less percent x 410 / 100, so 50 lands on 220 and 100 on 15. A current
    // share of 2 draws nothing while 3 does. The red best marker is left out when it equals the
    // current share, as both would take the same rows.
    for (const Case& c : {Case{100, 100, std::nullopt, 15}, Case{0, 0, std::nullopt, std::nullopt},
                          Case{2, 2, std::nullopt, std::nullopt}, Case{3, 3, std::nullopt, 413},
                          Case{50, 100, 15, 220}, Case{2, 50, 220, std::nullopt}}) {
        const FocusMarkers m = VisibleMarkers(c.percent, c.best);
        EXPECT_EQ(m.best, c.red) << c.percent << " best " << c.best;
        EXPECT_EQ(m.current, c.blue) << c.percent << " best " << c.best;
    }
}

TEST(FocusBar, AreaPercentage) {
    EXPECT_EQ(AreaPercentage(12, 10), 120.0);
    EXPECT_EQ(AreaPercentage(9.5, 10), 95.0);
    // An area of 0 against a real goal is a share of 0, which is a value and not the empty result
    // that a goal of 0 gives.
    EXPECT_EQ(AreaPercentage(0, 10), 0.0);
    // A goal of 0 (the UV procedure's default) gives no share at all.
    EXPECT_EQ(AreaPercentage(12, 0), std::nullopt);
    EXPECT_EQ(AreaPercentage(0, 0), std::nullopt);
    EXPECT_EQ(AreaPercentage(std::numeric_limits<double>::quiet_NaN(), 10), std::nullopt);
}

TEST(FocusBar, AreaMarkerTops) {
    struct Case {
        double percent;
        int y;
    };
    const double huge = 1e300;
    // Here the bar spans 100 to 200 per cent: 120 gives 425 - 20 x 4.1 = 343. The finished
    // position is cut, not rounded: 114.8 gives 364.32 and so 364, 114.9 gives 363.91 and so 363.
    // Shares outside the span stop at the ends, and the huge and infinite ones need that limit
    // before the conversion to int, which is undefined for values an int can't hold.
    for (const Case& c : {Case{120, 343}, Case{100, 425}, Case{200, 15}, Case{150, 220}, Case{114.8, 364},
                          Case{114.9, 363}, Case{250, 15}, Case{99, 425}, Case{0, 425}, Case{huge, 15},
                          Case{-huge, 425}, Case{std::numeric_limits<double>::infinity(), 15}})
        EXPECT_EQ(AreaMarkerY(c.percent), c.y) << c.percent;
}

TEST(FocusBar, AreaMarkers) {
    struct Case {
        const char* what;
        std::optional<double> percent, best;
        double area;
        std::optional<int> red, blue;
    };
    // A smaller area is better, so the best lies lower on the bar (343) than a worse current one
    // (220). An area of 0 hides both markers even though a best of 120 is known.
    for (const Case& c : {
             Case{"the best measurement so far", 120.0, 120.0, 12, std::nullopt, 343},
             Case{"worse than the best", 150.0, 120.0, 15, 343, 220},
             Case{"no targets counted", 0.0, 120.0, 0, std::nullopt, std::nullopt},
             Case{"no best yet", 150.0, std::nullopt, 15, std::nullopt, 220},
             Case{"goal 0", std::nullopt, std::nullopt, 12, std::nullopt, std::nullopt},
         }) {
        const FocusMarkers m = AreaMarkers(c.percent, c.best, c.area);
        EXPECT_EQ(m.best, c.red) << c.what;
        EXPECT_EQ(m.current, c.blue) << c.what;
    }
}

TEST(FocusBar, TargetCountStatus) {
    struct Case {
        int count, expected;
        const char* text;
        bool halt;
    };
    // Only a count above the expected one halts; an exact match is the goal and lets the tool run
    // on.
    for (const Case& c : {Case{21, 22, "FOCUS CAMERA NOW", false}, Case{0, 22, "FOCUS CAMERA NOW", false},
                          Case{22, 22, "100% Of Targets Specified Seen.", false},
                          Case{23, 22, "ERROR: TOO MANY TARGETS SEEN (HALTED)", true}}) {
        const TargetStatus s = TargetCountStatus(c.count, c.expected);
        EXPECT_STREQ(s.text, c.text) << c.count;
        EXPECT_EQ(s.halt, c.halt) << c.count;
    }
}

TEST(FocusBar, AnAreaBetterThanTheGoalHalts) {
    // The comparison is strict, so an area equal to the goal does not halt.
    EXPECT_TRUE(AreaBetterThanGoal(9.5, 10));
    EXPECT_FALSE(AreaBetterThanGoal(10, 10));
    EXPECT_FALSE(AreaBetterThanGoal(12, 10));
    EXPECT_FALSE(AreaBetterThanGoal(0, 10)) << "no targets: no area";
    EXPECT_FALSE(AreaBetterThanGoal(5, 0)) << "goal 0";
}

TEST(FocusSettings, DefaultsAndTheirReset) {
    SetDefaultFocusSettings();
    EXPECT_EQ(g_uvTargetCount, 0);
    for (double v : {g_uvAreaGoal, g_irShutter, g_irGain, g_uvShutter, g_uvGain}) EXPECT_EQ(v, 0.0);
    // The settings are globals that may already be zero at the first call; non-zero values here
    // show that the second call really writes each of them.
    g_uvTargetCount = 16;
    g_uvAreaGoal = 8.5;
    g_irShutter = g_irGain = g_uvShutter = g_uvGain = 3.0;
    SetDefaultFocusSettings();
    EXPECT_EQ(g_uvTargetCount, 0);
    for (double v : {g_uvAreaGoal, g_irShutter, g_irGain, g_uvShutter, g_uvGain}) EXPECT_EQ(v, 0.0);
}

}  // namespace
