/*
 * Turns counts and areas into percentages, and percentages into marker positions inside the bar.
 * The two layouts run over different ranges, 0 to 100 per cent for targets and 100 to 200 for
 * areas, and an empty optional means that no marker is drawn.
 */
#include "cameratools/focus/FocusBar.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSpan = focusbar::kBottom - focusbar::kTop;  // 410 pixels for 100 per cent

// Limits in double before converting, as a value too large for an int could not be converted.
int clipped(double y) {
    return static_cast<int>(std::clamp(y, double(focusbar::kTop), double(focusbar::kBottom)));
}

}  // namespace

int TargetPercentage(int count, int expected) {
    if (expected <= 0) return 0;
    return static_cast<int>(count * 100.0 / expected);
}

std::optional<double> AreaPercentage(double averageArea, double goal) {
    if (goal == 0 || !std::isfinite(goal) || !std::isfinite(averageArea)) return std::nullopt;
    return averageArea * 100.0 / goal;
}

// At 50 per cent: 425 - 205 = 220.
int VisibleMarkerY(int percentage) {
    return clipped(focusbar::kBottom - std::trunc(percentage * double(kSpan) / 100));
}

int AreaMarkerY(double percentage) {
    // NaN would pass through the clamp and has no valid int conversion.
    if (std::isnan(percentage)) return focusbar::kBottom;
    // (200 - q) x 410 / 100 pixels below the top, truncated toward zero.
    return clipped(focusbar::kTop + std::trunc((200 - percentage) * kSpan / 100));
}

FocusMarkers VisibleMarkers(int percentage, int bestPercentage) {
    FocusMarkers m;
    if (bestPercentage > percentage) m.best = VisibleMarkerY(bestPercentage);
    if (percentage >= 3) m.current = VisibleMarkerY(percentage);
    return m;
}

FocusMarkers AreaMarkers(std::optional<double> percentage, std::optional<double> bestPercentage,
                         double averageArea) {
    FocusMarkers m;
    if (!percentage) return m;
    if (bestPercentage && *percentage > *bestPercentage) m.best = AreaMarkerY(*bestPercentage);
    if (averageArea != 0 && *percentage != 0) m.current = AreaMarkerY(*percentage);
    return m;
}

TargetStatus TargetCountStatus(int count, int expected) {
    if (count < expected) return {"FOCUS CAMERA NOW", false};
    if (count == expected) return {"100% Of Targets Specified Seen.", false};
    return {"ERROR: TOO MANY TARGETS SEEN (HALTED)", true};
}

// An average of 0 means nothing was measured, so it does not count as better.
bool AreaBetterThanGoal(double averageArea, double goal) {
    return averageArea != 0 && averageArea < goal;
}
