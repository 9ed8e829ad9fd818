/*
 * Fills the shared test settings, threshold sets and inertial limits with their defaults and picks
 * the IMU thresholds by the family flags. SelectImuThresholds copies from the sets that
 * SetDefaultTestThresholds writes, so the defaults have to be in place first. Running the defaults
 * again overwrites any setting changed since.
 */
#include "stations/selftest/TestThresholds.h"

#include <utility>

#include "app/shared/AppGlobals.h"

namespace {
// The self test's thresholds: only the camera warm-up allows more noise.
constexpr ImuTestThresholds kImuThresholds{48000, 40000, 20000, 20000, 500, 47};
constexpr ImuTestThresholds kCameraWarmupThresholds{48000, 40000, 20000, 20000, 1000, 47};

// The inertial response limits: the older stations keep a higher ceiling.
constexpr InertialLimits kOlderStationLimits{32500, 31500};
constexpr InertialLimits kTrackerLimits{32000, 31500};
}  // namespace

void SetDefaultTestThresholds() {
    g_reportEnabled = 1;
    g_showInstructions = 1;
    g_stopAtFirstFailure = 1;
    g_embeddedBoardMode = 0;
    g_expectedImuFirmware = -1;
    g_expectedCameraFirmware = -1;
    g_expectedCameraVersion = -1;
    g_testPatternValue = 85;
    g_noiseErrorLimit = 500000;
    g_focusAreaGoal = 10.0;
    g_visibleTargetCount = 22;
    g_irTargetCount = 20;
    g_imuTestDuration = 2;

    // The camera warm-up is left out of this loop because it gets its own set below.
    for (ThresholdFamily f : {ThresholdFamily::Tb2, ThresholdFamily::Tb3, ThresholdFamily::Tb2Pro,
                              ThresholdFamily::Corrin, ThresholdFamily::Brindle})
        ImuThresholdSet(f) = kImuThresholds;
    ImuThresholdSet(ThresholdFamily::CameraWarmup) = kCameraWarmupThresholds;

    // std::nullopt leaves the third place without limits; of the groups set here only Tamblin
    // fills all three.
    InertialLimitsOf(InertialGroup::Lumo) = {kOlderStationLimits, kOlderStationLimits, std::nullopt};
    InertialLimitsOf(InertialGroup::Tamblin) = {kOlderStationLimits, kOlderStationLimits,
                                                kOlderStationLimits};
    InertialLimitsOf(InertialGroup::Corrin) = {kTrackerLimits, kTrackerLimits, std::nullopt};
    InertialLimitsOf(InertialGroup::Brindle) = {kTrackerLimits, kTrackerLimits, std::nullopt};
}

void SelectImuThresholds(ImuTestThresholds& thresholds) {
    // The table holds pointers because std::atomic cannot be copied. Its order decides the
    // outcome: with g_familyTb3 and g_cameraWarmup both set, the warm-up set is copied last and
    // its 1000 stays, but g_familyCorrin set as well would bring back 500.
    const std::pair<const std::atomic<bool>*, ThresholdFamily> flags[] = {
        {&g_familyTb2, ThresholdFamily::Tb2},       {&g_familyTb3, ThresholdFamily::Tb3},
        {&g_familyTb2Pro, ThresholdFamily::Tb2Pro}, {&g_cameraWarmup, ThresholdFamily::CameraWarmup},
        {&g_familyCorrin, ThresholdFamily::Corrin}, {&g_familyBrindle, ThresholdFamily::Brindle},
    };
    for (const auto& [flag, family] : flags)
        if (flag->load()) thresholds = ImuThresholdSet(family);
}
