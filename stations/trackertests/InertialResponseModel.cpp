/*
 * Turns raw sensor words into per-axis checks, bar lengths and a pass verdict. The limits are
 * looked up by station type and handed in with each sample. A sample first latches its low and
 * high sightings, then updates the bars and compares them with those last painted, so a painter
 * must report back through markDrawn.
 */
#include "stations/trackertests/InertialResponseModel.h"

#include <algorithm>

#include "app/shared/StationKinds.h"
#include "app/shared/TestSettings.h"

namespace {

// Readings taken while the tracker settles after the test configuration are not counted.
constexpr int kSettlingTicks = 4;
// A bar is redrawn only when it moved by more than this fraction of its length.
constexpr double kRepaintFraction = 0.008;

const std::optional<InertialLimitPair>& limitsOfAxis(const InertialTestLimits& limits, int axis) {
    if (axis < 3) return limits.accel;
    if (axis < 6) return limits.gyro;
    return limits.mag;
}

// Two zero bars give 0/0, a NaN that compares false, so an empty row is not redrawn. From 0.500, a
// move to 0.503 (about 0.6 %) is skipped and one to 0.505 (about 1 %) counts.
bool barMoved(float bar, float drawn) {
    const double low = std::min(bar, drawn), high = std::max(bar, drawn);
    return 1.0 - low / high > kRepaintFraction;
}

}  // namespace

InertialTestLimits InertialTestLimitsForType(int stationType) {
    const std::optional<InertialGroup> group = InertialGroupForType(stationType);
    // A type without a group gets no limits at all, so no axis is tested and the test cannot pass.
    if (!group) return {};
    const InertialLimitSet& set = InertialLimitsOf(*group);
    const auto pair = [](const InertialLimits& l) { return InertialLimitPair{l.high, l.low}; };
    InertialTestLimits limits{pair(set.accelerometer), pair(set.gyro), std::nullopt};
    if (set.magnetometer) limits.mag = pair(*set.magnetometer);
    return limits;
}

InertialTick InertialResponseModel::onSample(const InertialWords& words, const InertialTestLimits& limits,
                                             bool imuPage) {
    const int shownAxes = imuPage ? kInertialAxes : 6;
    int testedAxes = 0;
    for (int k = 0; k < shownAxes; ++k) {
        const std::optional<InertialLimitPair>& pair = limitsOfAxis(limits, k);
        if (!pair) continue;
        ++testedAxes;
        if (words[k] < pair->low) m_lowSeen[k] = 1;
        if (words[k] > pair->high) m_highSeen[k] = 1;
        // The two sightings may come from different samples, as both flags stay set until
        // clearChecks.
        if (m_lowSeen[k] && m_highSeen[k]) m_ticked[k] = 1;
    }

    // A word of 41000 gives (41000 - 6000) / 70000 = 0.5; words below 4 give exactly 0, which the
    // painter takes as no marker.
    for (int k = 0; k < 6; ++k)
        m_bar[k] = words[k] < 4 ? 0.0f : static_cast<float>((words[k] - 6000) / 70000.0);
    if (imuPage)
        for (int k = 6; k < kInertialAxes; ++k) m_bar[k] = static_cast<float>(words[k] / 70000.0);

    int bothSeen = 0;
    for (int k = 0; k < shownAxes; ++k) bothSeen += m_lowSeen[k] && m_highSeen[k];
    const bool passed = testedAxes > 0 && bothSeen >= testedAxes;

    InertialTick tick{passed ? "[TESTS PASSED]" : "[ PROCESS RUNNING ]", passed, {}};
    for (int i = 0; i < kInertialAxes; ++i) tick.repaintRows[i] = barMoved(m_bar[i], m_drawnBar[i]);

    // Clearing comes after the sightings are set, so samples 1 to 4 leave no trace in the checks
    // and the fifth is the first to count. The bars are not cleared.
    if (++m_tickCounter <= kSettlingTicks) clearChecks();
    return tick;
}

void InertialResponseModel::resetDisplay() {
    clearChecks();
}

void InertialResponseModel::clearChecks() {
    m_ticked.fill(0);
    m_lowSeen.fill(0);
    m_highSeen.fill(0);
}
