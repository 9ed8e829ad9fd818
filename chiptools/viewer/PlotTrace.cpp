/*
 * Turns the history of one channel into pixel points for drawing. TraceRuns works out the mapping
 * once from the range and the rectangle, then sends each value through mapOne, and starts a new
 * run after values that cannot be drawn. MapSample uses the same mapping for a single value, so
 * both agree on its height.
 */
#include "chiptools/viewer/PlotTrace.h"

#include <cmath>

namespace sxview {

namespace {

struct Mapping {
    float margin;
    float base;
    float scale;
    int top;
    int bottom;
};

Mapping mappingFor(double low, double high, const PlotRect& r) {
    const int h = r.bottom - r.top;
    Mapping m;
    // A plot from 0 to 80 has a margin of 10 and its base at 70, which leaves 60 pixels; a span of
    // 2 then gives 30 pixels per unit.
    m.margin = static_cast<float>(h) * 0.125f;
    m.base = static_cast<float>(r.bottom) - m.margin;
    double span = std::fabs(high - low);
    // Keeps the division below from meeting zero or a non-finite span.
    if (!std::isfinite(span) || span < kMinimalPlotSpan) span = kMinimalPlotSpan;
    m.scale = (m.base - static_cast<float>(r.top) - m.margin) / static_cast<float>(span);
    m.top = static_cast<int>(static_cast<float>(r.top) + m.margin);
    m.bottom = static_cast<int>(m.base);
    return m;
}

bool mapOne(double v, double low, bool zoomAroundData, const Mapping& m, int& y) {
    // In \"Zero\" mode low holds +R, so with R = 10 the value -10 gives offset 0 at the base, 0
    // gives 10 in the middle and 10 gives the full span of 20.
    const double offset = zoomAroundData ? v - low : v + low;
    const double scaled = std::trunc(offset * m.scale);
    if (!std::isfinite(scaled)) return false;
    const double exact = m.base - scaled;
    // Clamp before converting: a far value must not overflow the pixel type.
    if (exact <= m.top) {
        y = m.top;
    } else if (exact >= m.bottom) {
        y = m.bottom;
    } else {
        y = static_cast<int>(exact);
    }
    return true;
}

}  // namespace

bool MapSample(double v, double low, double high, bool zoomAroundData, const PlotRect& r, int& y) {
    if (!std::isfinite(v)) return false;
    return mapOne(v, low, zoomAroundData, mappingFor(low, high, r), y);
}

std::vector<std::vector<PlotPoint>> TraceRuns(const PlotHistory& history, int channel, int samples,
                                              double low, double high, bool zoomAroundData,
                                              const PlotRect& r) {
    std::vector<std::vector<PlotPoint>> runs;
    if (samples <= 8) return runs;
    const Mapping m = mappingFor(low, high, r);
    runs.emplace_back();
    runs.back().reserve(static_cast<size_t>(samples - 8));
    for (int s = 4; s <= samples - 5; ++s) {
        const double v = history.at(channel, s);
        int y = 0;
        if (!std::isfinite(v) || !mapOne(v, low, zoomAroundData, m, y)) {
            // Several bad values in a row open only one new run, as an empty run is reused.
            if (!runs.back().empty()) runs.emplace_back();
            continue;
        }
        runs.back().push_back({r.left + s, y});
    }
    // A bad value at the end, or no good value at all, leaves an empty run behind.
    if (runs.back().empty()) runs.pop_back();
    return runs;
}

}  // namespace sxview
