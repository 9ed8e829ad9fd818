// The defaults of the test settings and the choice of the self test's thresholds by family.
#include <gtest/gtest.h>

#include <optional>

#include "app/shared/AppGlobals.h"
#include "app/shared/TestSettings.h"
#include "stations/selftest/TestThresholds.h"

namespace {

class TestThresholdsTest : public ::testing::Test {
  protected:
    // Both sets of globals outlive a test, so they are cleared first; a value from an earlier test
    // could otherwise pass for a default.
    void SetUp() override {
        ResetAppGlobalsForTests();
        ResetTestSettingsForTests();
    }
    void TearDown() override { ResetAppGlobalsForTests(); }
};

TEST_F(TestThresholdsTest, EverySettingGetsItsDefault) {
    SetDefaultTestThresholds();
    // The table copies the settings' values as it is built, so the defaults have to be in place
    // before it. The focus goal is checked apart because it is a double and the columns are int.
    const struct {
        const char* name;
        int value, expected;
    } cases[] = {
        {"report", g_reportEnabled, 1},
        {"instructions", g_showInstructions, 1},
        {"stop at first failure", g_stopAtFirstFailure, 1},
        {"embedded board", g_embeddedBoardMode, 0},
        {"IMU firmware", g_expectedImuFirmware, -1},
        {"camera firmware", g_expectedCameraFirmware, -1},
        {"camera version", g_expectedCameraVersion, -1},
        {"test pattern", g_testPatternValue, 85},
        {"noise error limit", g_noiseErrorLimit, 500000},
        {"visible targets", g_visibleTargetCount, 22},
        {"IR targets", g_irTargetCount, 20},
        {"IMU test duration", g_imuTestDuration, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
    EXPECT_DOUBLE_EQ(g_focusAreaGoal.load(), 10.0);
}

TEST_F(TestThresholdsTest, OnlyTheCameraWarmupAllowsMoreNoise) {
    SetDefaultTestThresholds();
    // The fifth figure is the noise limit. It is 500 here and 1000 for the camera warm-up, and the
    // other five figures are the same in both.
    const ImuTestThresholds usual{48000, 40000, 20000, 20000, 500, 47};
    for (ThresholdFamily f : {ThresholdFamily::Tb2, ThresholdFamily::Tb3, ThresholdFamily::Tb2Pro,
                              ThresholdFamily::Corrin, ThresholdFamily::Brindle})
        EXPECT_EQ(ImuThresholdSet(f), usual) << static_cast<int>(f);
    EXPECT_EQ(ImuThresholdSet(ThresholdFamily::CameraWarmup),
              (ImuTestThresholds{48000, 40000, 20000, 20000, 1000, 47}));
}

// Types on both sides of each range's ends are tried: 20 to 21, 55 to 62, 70 to 99 and 100 to 129
// have a group, while 19, 22, 54, 63 and 130 have none.
TEST_F(TestThresholdsTest, InertialLimitsFollowTheStationType) {
    SetDefaultTestThresholds();
    const InertialLimits older{32500, 31500}, tracker{32000, 31500};
    const struct {
        int type;
        // Empty means that the type has no group. Inside a set, an empty third entry means that
        // the group has no third pair of limits, which only 55 to 62 have here.
        std::optional<InertialLimitSet> expected;
    } cases[] = {
        {19, std::nullopt},
        {20, InertialLimitSet{older, older, std::nullopt}},
        {21, InertialLimitSet{older, older, std::nullopt}},
        {22, std::nullopt},
        {54, std::nullopt},
        {55, InertialLimitSet{older, older, older}},
        {62, InertialLimitSet{older, older, older}},
        {63, std::nullopt},
        {70, InertialLimitSet{tracker, tracker, std::nullopt}},
        {99, InertialLimitSet{tracker, tracker, std::nullopt}},
        {100, InertialLimitSet{tracker, tracker, std::nullopt}},
        {129, InertialLimitSet{tracker, tracker, std::nullopt}},
        {130, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<InertialGroup> group = InertialGroupForType(c.type);
        // Both must agree on whether there is a group before either is dereferenced. Where both
        // are empty, the case ends here.
        ASSERT_EQ(group.has_value(), c.expected.has_value()) << c.type;
        if (group) {
            EXPECT_EQ(InertialLimitsOf(*group), *c.expected) << c.type;
        }
    }
}

TEST_F(TestThresholdsTest, TheLastFlaggedFamilyInTableOrderWins) {
    // Sets that differ in their noise only, so the chosen one shows.
    const ThresholdFamily order[] = {ThresholdFamily::Tb2,    ThresholdFamily::Tb3,
                                     ThresholdFamily::Tb2Pro, ThresholdFamily::CameraWarmup,
                                     ThresholdFamily::Corrin, ThresholdFamily::Brindle};
    // ImuThresholdSet gives access to the stored set itself, so this changes what the selection
    // will copy. The order array is indexed up to kThresholdFamilyCount, so a new family needs an
    // entry in it.
    for (int i = 0; i < kThresholdFamilyCount; ++i) ImuThresholdSet(order[i]).noise = 100 + i;
    const struct {
        const char* name;
        std::vector<std::atomic<bool>*> flags;
        int noise;  // -1: the record keeps its values
    } cases[] = {
        {"none", {}, -1},
        {"TB2", {&g_familyTb2}, 100},
        {"TB3", {&g_familyTb3}, 101},
        {"TB2 Pro", {&g_familyTb2Pro}, 102},
        {"warm-up", {&g_cameraWarmup}, 103},
        {"Corrin", {&g_familyCorrin}, 104},
        {"Brindle", {&g_familyBrindle}, 105},
        {"warm-up and Brindle", {&g_cameraWarmup, &g_familyBrindle}, 105},
        {"TB2 and warm-up", {&g_familyTb2, &g_cameraWarmup}, 103},
        {"the camera flag has no set", {&g_familyCamera}, -1},
    };
    for (const auto& c : cases) {
        // Flags stay set between cases, so each case starts from none. With two set, the place in
        // the table decides: TB2 and warm-up give 103, warm-up and Brindle give 105.
        ClearStationFamilyFlags();
        for (std::atomic<bool>* f : c.flags) f->store(true);
        // No set has a noise of -1, as they hold 100 to 105, so -1 afterwards means that nothing
        // was copied. The other figures are then compared as well, to show that the record is
        // untouched.
        ImuTestThresholds chosen{1, 2, 3, 4, -1, 6};
        SelectImuThresholds(chosen);
        EXPECT_EQ(chosen.noise, c.noise) << c.name;
        if (c.noise == -1) {
            EXPECT_EQ(chosen, (ImuTestThresholds{1, 2, 3, 4, -1, 6})) << c.name;
        }
    }
}

TEST_F(TestThresholdsTest, BeforeTheDefaultsNothingIsSet) {
    // The defaults go in first so that the zeros below are the work of the reset, not just the
    // state the program started with.
    SetDefaultTestThresholds();
    ResetTestSettingsForTests();
    EXPECT_EQ(g_reportEnabled.load(), 0);
    EXPECT_EQ(ImuThresholdSet(ThresholdFamily::Brindle), ImuTestThresholds{});
    EXPECT_EQ(InertialLimitsOf(InertialGroup::Tamblin), InertialLimitSet{});
}

}  // namespace
