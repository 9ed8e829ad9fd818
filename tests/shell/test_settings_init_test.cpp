// The main dialog's start gives the test settings their defaults, in both modes.
#include "app/shared/TestSettings.h"
#include "tests/shell/MainDialogFixture.h"

// Opens the main dialog once in each mode, after a reset of the test settings, and checks the
// defaults that its start leaves in them.
class TestSettingsInitTest : public MainDialogFixture, public ::testing::WithParamInterface<int> {};

TEST_P(TestSettingsInitTest, TheStartSetsTheDefaults) {
    ResetTestSettingsForTests();
    open(GetParam());
    EXPECT_EQ(g_reportEnabled.load(), 1);
    EXPECT_EQ(g_expectedImuFirmware.load(), -1);
    EXPECT_EQ(g_testPatternValue.load(), 85);
    EXPECT_EQ(g_imuTestDuration.load(), 2);
    EXPECT_EQ(ImuThresholdSet(ThresholdFamily::CameraWarmup).noise, 1000);
    EXPECT_EQ(InertialLimitsOf(InertialGroup::Brindle).accelerometer, (InertialLimits{32000, 31500}));
}

// The values go straight to open(). GoogleTest adds the returned word to the test's name, so the
// two words must differ.
INSTANTIATE_TEST_SUITE_P(Modes, TestSettingsInitTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? "standard" : "chip";
                         });
