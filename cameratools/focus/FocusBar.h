#pragma once
// The lens focusing tool's bar: where its frame, goal region and markers lie, and the
// percentages the markers show. Pixels of the dialog's client area; a marker is the rectangle
// (kLeft, y)-(kRight, y + kMarkerHeight).
#include <optional>

#include "ui/Types.h"

namespace focusbar {
inline constexpr int kLeft = 28;
inline constexpr int kRight = 66;
inline constexpr int kTop = 15;
inline constexpr int kBottom = 425;
inline constexpr int kMarkerHeight = 4;
// The goal region: the top of the bar for the visible procedure, its bottom for the area ones.
inline constexpr int kVisibleGoalBottom = 76;
inline constexpr int kAreaGoalTop = 364;
// What the timer repaints after each measurement.
inline constexpr ui::Rect kRepaintArea{24, 11, 70, 429};
}  // namespace focusbar

// The targets seen as a share of those expected, in whole per cent (truncated); 0 when no
// target is expected.
int TargetPercentage(int count, int expected);

// The average target area as a share of the goal, in per cent; nothing when the goal is 0 (or
// either value is not finite), so that no marker shows it.
std::optional<double> AreaPercentage(double averageArea, double goal);

// A marker's top on the visible procedure's bar: 100 % at the top (15), 0 % at the bottom (425).
int VisibleMarkerY(int percentage);
// A marker's top on the area procedures' bar: 100 % at the bottom (425), 200 % at the top (15).
// Shares beyond either end stay at that end.
int AreaMarkerY(double percentage);

// The markers to draw, as their tops: the red one at the best measurement, the blue one at the
// current one.
struct FocusMarkers {
    std::optional<int> best;
    std::optional<int> current;
};

// Visible procedure: the best share is already the larger of itself and the current one. Red
// when the best exceeds the current; blue from 3 % on.
FocusMarkers VisibleMarkers(int percentage, int bestPercentage);
// Area procedures: red at the best share when the current one exceeds it; blue at the current
// share when the average area and that share are not 0. No share (goal 0): no marker.
FocusMarkers AreaMarkers(std::optional<double> percentage, std::optional<double> bestPercentage,
                         double averageArea);

// The status line for a measurement's target count against those expected, and whether the
// count halts the tool.
struct TargetStatus {
    const char* text;
    bool halt;
};
TargetStatus TargetCountStatus(int count, int expected);

// An area procedure halts on an average area better (smaller) than the goal; a goal of 0 never
// halts it.
bool AreaBetterThanGoal(double averageArea, double goal);
inline constexpr char kAreaBetterThanGoalText[] = "ERROR: LED AREA BETTER THAN STANDARD";
