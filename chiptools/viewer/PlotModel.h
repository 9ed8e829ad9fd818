#pragma once
// What the plots show: the history, how many samples it holds, the plot range of each channel,
// the label values and the zoom settings. No window code; the painting reads it.
#include <cstdint>

#include "chiptools/viewer/PlotHistory.h"
#include "chiptools/viewer/PlotLayout.h"

namespace sxview {

enum DisplayMode { kRawValue = 0, kPhysicalMean = 1, kPhysicalPkPk = 2, kPhysicalUnits = 3 };
enum ZoomAround { kZoomZero = 0, kZoomData = 1 };

// Half range of the "Zero" zoom entries "+/- 10" .. "+/- 66000".
double ZeroZoomHalfRange(int zoomIndex);

class PlotModel {
  public:
    static constexpr int kMaxSamples = 999;
    static constexpr int kPlottedChannels = 16;    // channels the ranges are reset for
    static constexpr double kEmptyLow = 500000.0;  // a "Data" range before its first value
    static constexpr double kEmptyHigh = -500000.0;

    PlotHistory history;
    int samples = 0;
    double labelValues[PlotHistory::kChannels] = {};
    double low[PlotHistory::kChannels] = {};   // the low slot ("Zero": +R)
    double high[PlotHistory::kChannels] = {};  // the high slot ("Zero": -R)
    int displayMode = kPhysicalUnits;
    int zoomAround = kZoomZero;
    int zoomIndex = 1;
    int gridRows = 0;  // of the last paint
    int gridColumns = 0;

    bool rawValues() const { return displayMode == kRawValue; }

    // Reset Plots: no samples, ranges of channels 0-15 emptied, their history and every label
    // value zeroed.
    void clear();

    // A decoded packet: entry 0 := its converted values (one per channel); samples grows by one
    // up to 999.
    void addSample(const double* converted);
    // Takes the newest sample back out (downsampling).
    void dropNewest();

    // Plot ranges for a kept sample, channel counts used in raw mode, converted values otherwise.
    void setPlotRange(int zoomIndex, const int32_t* counts);

    // Label values from the newest n entries: the newest, the mean or the peak-to-peak by mode.
    void computeLabelValues(int n);

    // "Auto": the range of a channel fitted to entries 4 .. samples - 5.
    void fitAutoRange(int channel);
};

}  // namespace sxview
