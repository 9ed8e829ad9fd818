#pragma once
// The sample-to-pixel mapping of one plot: entries 4 .. samples - 5 of a channel become points
// from the plot's left edge (newest at the left), scaled into the plot's height less a margin of
// an eighth at the top and at the bottom.
#include <vector>

#include "chiptools/viewer/PlotHistory.h"

namespace sxview {

struct PlotPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PlotPoint&) const = default;
};

struct PlotRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Smallest span a plot is scaled to; a zero or non-finite range falls back to it.
inline constexpr double kMinimalPlotSpan = 0.002;

// The trace of a channel as runs of points: one run normally, split where a value is not finite
// (those are not drawn). Nothing for 8 samples or fewer. zoomAroundData picks the mapping:
// from the low slot ("Data") or around zero, with the low slot holding +R ("Zero").
std::vector<std::vector<PlotPoint>> TraceRuns(const PlotHistory& history, int channel, int samples,
                                              double low, double high, bool zoomAroundData,
                                              const PlotRect& r);

// The y of one value under the same mapping, or false when the value cannot be drawn.
bool MapSample(double v, double low, double high, bool zoomAroundData, const PlotRect& r, int& y);

}  // namespace sxview
