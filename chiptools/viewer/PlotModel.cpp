/*
 * Keeps the sample history and derives the plot ranges and label values from it. For each sample,
 * addSample stores the converted values as entry 0, and setPlotRange then widens the ranges from
 * that entry, so it has to run second. The label values and the \"Auto\" range are instead
 * recomputed from the history on each call.
 */
#include "chiptools/viewer/PlotModel.h"

#include <algorithm>
#include <cmath>

namespace sxview {

double ZeroZoomHalfRange(int zoomIndex) {
    static const double kHalfRange[] = {10, 20, 100, 1000, 33000, 66000};
    // An index outside the table takes the nearest end: -1 gives 10 and 9 gives 66000.
    return kHalfRange[std::clamp(zoomIndex, 0, 5)];
}

void PlotModel::clear() {
    samples = 0;
    for (int c = 0; c < kPlottedChannels; ++c) {
        if (zoomAround == kZoomData) {
            // The limits start crossed over, so that real values replace them instead of being
            // held against an old range.
            low[c] = kEmptyLow;
            high[c] = kEmptyHigh;
        } else {
            low[c] = -0.001;
            high[c] = 0.001;
        }
    }
    history.clearChannels(0, kPlottedChannels);
    std::fill(std::begin(labelValues), std::end(labelValues), 0.0);
}

void PlotModel::addSample(const double* converted) {
    // Limiting before the addition holds the count at 999: min(999, 998) + 1.
    samples = std::min(samples, kMaxSamples - 1) + 1;
    history.push(converted);
}

void PlotModel::dropNewest() {
    history.unshift();
    if (samples > 0) --samples;
}

void PlotModel::setPlotRange(int index, const int32_t* counts) {
    for (int r = 0; r < gridRows; ++r) {
        for (int c = 0; c < gridColumns; ++c) {
            // A single row is the Angles layout, whose channels are 0 to 2; otherwise row 1,
            // column 2 is channel 5.
            const int k = gridRows == 1 ? c : 3 * r + c;
            if (zoomAround == kZoomZero) {
                const double halfRange = ZeroZoomHalfRange(index);
                low[k] = halfRange;
                high[k] = -halfRange;
                continue;
            }
            if (index != 1 && index != 2) continue;  // "Auto" fits the range while painting
            // The history holds converted values, so raw mode needs the counts passed in.
            const double v = rawValues() ? counts[k] : history.at(k, 0);
            if (!std::isfinite(v)) continue;  // would spoil the range for good
            double* slot = nullptr;
            if (v < low[k]) {
                slot = low;
            } else if (v > high[k]) {
                slot = high;
            }
            if (!slot) continue;
            if (index == 1) {
                slot[k] = v;
            } else {
                // Index 2 gives the new limit to the whole row, so a value in channel 4 also sets
                // channels 3 and 5.
                for (int cc = 0; cc < gridColumns; ++cc) slot[gridRows == 1 ? cc : 3 * r + cc] = v;
            }
        }
    }
}

void PlotModel::computeLabelValues(int n) {
    if (n < 1) return;
    // Past the depth, at() wraps round and would count entries twice.
    n = std::min(n, PlotHistory::kDepth);
    for (int c = 0; c < PlotHistory::kChannels; ++c) {
        if (displayMode == kPhysicalMean) {
            double sum = 0;
            for (int k = 0; k < n; ++k) sum += history.at(c, k);
            labelValues[c] = sum / n;
        } else if (displayMode == kPhysicalPkPk) {
            double lo = history.at(c, 0), hi = lo;
            for (int k = 1; k < n; ++k) {
                lo = std::min(lo, history.at(c, k));
                hi = std::max(hi, history.at(c, k));
            }
            labelValues[c] = hi - lo;
        } else {
            labelValues[c] = history.at(c, 0);
        }
    }
}

void PlotModel::fitAutoRange(int channel) {
    low[channel] = kEmptyLow;
    high[channel] = kEmptyHigh;
    if (samples <= 8) return;
    // The same entries that TraceRuns draws, so the range fits what is visible; 9 samples leave
    // just entry 4.
    for (int s = 4; s <= samples - 5; ++s) {
        const double v = history.at(channel, s);
        if (!std::isfinite(v)) continue;
        if (v < low[channel]) low[channel] = v;
        if (v > high[channel]) high[channel] = v;
    }
}

}  // namespace sxview
