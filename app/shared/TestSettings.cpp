/*
 * Holds the single settings as atomics and the threshold and limit sets as plain arrays. The
 * accessors return references into those arrays, so a write through one changes what later callers
 * read.
 */
#include "app/shared/TestSettings.h"

std::atomic<int> g_reportEnabled{0};
std::atomic<int> g_showInstructions{0};
std::atomic<int> g_stopAtFirstFailure{0};
std::atomic<int> g_embeddedBoardMode{0};
std::atomic<int> g_expectedImuFirmware{0};
std::atomic<int> g_expectedCameraFirmware{0};
std::atomic<int> g_expectedCameraVersion{0};
std::atomic<int> g_testPatternValue{0};
std::atomic<int> g_noiseErrorLimit{0};
std::atomic<double> g_focusAreaGoal{0.0};
std::atomic<int> g_visibleTargetCount{0};
std::atomic<int> g_irTargetCount{0};
std::atomic<int> g_imuTestDuration{0};

namespace {
ImuTestThresholds g_thresholdSets[kThresholdFamilyCount];
InertialLimitSet g_inertialLimits[kInertialGroupCount];
}  // namespace

ImuTestThresholds& ImuThresholdSet(ThresholdFamily family) {
    // The enumerator is the index: the enum must count up from 0 without gaps and
    // kThresholdFamilyCount must cover it, as Brindle, 5, takes the last of 6 slots.
    return g_thresholdSets[static_cast<int>(family)];
}

InertialLimitSet& InertialLimitsOf(InertialGroup group) {
    return g_inertialLimits[static_cast<int>(group)];
}

void ResetTestSettingsForTests() {
    for (std::atomic<int>* value :
         {&g_reportEnabled, &g_showInstructions, &g_stopAtFirstFailure, &g_embeddedBoardMode,
          &g_expectedImuFirmware, &g_expectedCameraFirmware, &g_expectedCameraVersion, &g_testPatternValue,
          &g_noiseErrorLimit, &g_visibleTargetCount, &g_irTargetCount, &g_imuTestDuration})
        value->store(0);
    g_focusAreaGoal.store(0.0);
    for (ImuTestThresholds& set : g_thresholdSets) set = {};
    // Assigning {} also empties the optional magnetometer limits, so a reset group has none rather
    // than a pair of zeros.
    for (InertialLimitSet& set : g_inertialLimits) set = {};
}
