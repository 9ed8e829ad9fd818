/*
 * Checks the data side of the plots: the sample history, the value ranges, the numbers on the
 * labels, and the step from a sample to a pixel. Samples enter a PlotModel one row of channels at
 * a time and land in its PlotHistory, where entry 0 is the newest. Ranges and label values are
 * worked out from those samples, and MapSample and TraceRuns turn values into points within a
 * rectangle. The zoom settings must be in place before clear, because clear picks the empty range
 * by them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <vector>

#include "chiptools/viewer/PlotModel.h"
#include "chiptools/viewer/PlotTrace.h"

namespace {

using namespace sxview;

std::vector<double> all(double v) {
    return std::vector<double>(PlotHistory::kChannels, v);
}

TEST(PlotHistory, RingBehavesLikeShiftingTheWholeHistory) {
    PlotHistory ring;
    // The reference model, with the newest entry at the front. Two steps in three push, so the
    // zeros padded in at the back stay at the far end, beyond the 500 entries compared.
    std::deque<double> naive(PlotHistory::kDepth, 0.0);
    for (int n = 1; n <= 2600; ++n) {
        if (n % 3 == 0) {
            ring.unshift();
            naive.pop_front();
            naive.push_back(0.0);  // beyond the samples held: never read
        } else {
            ring.push(all(n).data());
            naive.push_front(n);
            naive.pop_back();
        }
        // 97 is not a multiple of 3, so the checks fall after pushes as well as after removals.
        if (n % 97 == 0) {
            for (int k = 0; k < 500; ++k) ASSERT_EQ(ring.at(7, k), naive[k]) << "n " << n << " k " << k;
        }
    }
}

TEST(PlotModel, SamplesStopAt999AndDroppingTakesTheNewestOut) {
    PlotModel m;
    for (int n = 0; n < 1200; ++n) m.addSample(all(n).data());
    EXPECT_EQ(m.samples, 999);
    // The newest of the 1200 samples is 1199; once it is dropped, entry 0 is 1198.
    m.dropNewest();
    EXPECT_EQ(m.samples, 998);
    EXPECT_EQ(m.history.at(0, 0), 1198);
}

TEST(PlotModel, ClearEmptiesRangesByZoomAround) {
    PlotModel m;
    m.addSample(all(5).data());
    m.labelValues[3] = 9;
    m.zoomAround = kZoomData;
    m.clear();
    EXPECT_EQ(m.samples, 0);
    // The empty data range is inverted, low above high, so the first finite samples can move both
    // ends.
    EXPECT_EQ(m.low[15], 500000);
    EXPECT_EQ(m.high[15], -500000);
    EXPECT_EQ(m.history.at(0, 0), 0);
    EXPECT_EQ(m.labelValues[3], 0);
    m.zoomAround = kZoomZero;
    m.clear();
    EXPECT_EQ(m.low[0], -0.001);
    EXPECT_EQ(m.high[0], 0.001);
}

// A delta layout grid (2 x 3) with one sample whose channels are given.
void keep(PlotModel& m, std::vector<double> values) {
    // Channels the caller leaves out are filled with 0, since addSample is given a row for all
    // channels.
    values.resize(PlotHistory::kChannels, 0.0);
    m.addSample(values.data());
    int32_t counts[PlotHistory::kChannels] = {};
    m.setPlotRange(m.zoomIndex, counts);
}

TEST(PlotRange, LockMaxGrowsEachChannelAndLockMaxEqualTheWholeRow) {
    PlotModel m;
    m.zoomAround = kZoomData;
    m.gridRows = 2;
    m.gridColumns = 3;
    m.zoomIndex = 1;
    m.clear();
    // A value below low moves low, and only otherwise can it move high. Channel 0 sees 1 and then
    // -1, which both lower low; channel 1 sees 2 and then 50, so 2 sets low and 50 sets high.
    keep(m, {1, 2, 3, 4, 5, 6});
    keep(m, {-1, 50, 3, 4, 5, 6});
    EXPECT_EQ(m.low[0], -1);
    EXPECT_EQ(m.high[1], 50);
    EXPECT_EQ(m.high[0], -500000) << "the first value lowered the empty low slot only";
    EXPECT_EQ(m.high[2], 3) << "the same value again raises the empty high slot";

    m.zoomIndex = 2;
    m.clear();
    // Zeros fill the low slots and ones the high slots, so the spike in the third sample meets a
    // range that is already set. It then lifts the whole first row to 900 while the second row
    // stays at 1.
    keep(m, {0, 0, 0, 0, 0, 0});
    keep(m, {1, 1, 1, 1, 1, 1});
    keep(m, {1, 900, 1, 1, 1, 1});  // a spike on Gyro Y
    for (int k : {0, 1, 2}) EXPECT_EQ(m.high[k], 900) << k;
    for (int k : {3, 4, 5}) EXPECT_EQ(m.high[k], 1) << k;
}

TEST(PlotRange, ZeroSetsPlusMinusHalfRangeAndNonFiniteValuesLeaveRangesAlone) {
    PlotModel m;
    m.gridRows = 1;
    m.gridColumns = 3;
    const double halfRanges[] = {10, 20, 100, 1000, 33000, 66000};
    for (int i = 0; i < 6; ++i) {
        m.zoomIndex = i;
        keep(m, {1, 1, 1});
        // Around zero the signs are swapped: low holds +R and high holds -R. The MapSample calls
        // below pass 100 and -100 in the same order.
        EXPECT_EQ(m.low[2], halfRanges[i]);
        EXPECT_EQ(m.high[2], -halfRanges[i]);
    }
    m.zoomAround = kZoomData;
    m.zoomIndex = 1;
    m.clear();
    // Infinity would pass a plain comparison with the empty high slot, so it has to be filtered
    // out before the range is updated.
    keep(m, {std::nan(""), std::numeric_limits<double>::infinity(), 2});
    EXPECT_EQ(m.low[0], 500000);
    EXPECT_EQ(m.high[1], -500000);
}

TEST(LabelValues, NewestMeanAndPeakToPeak) {
    PlotModel m;
    for (int i = 0; i < 100; ++i) m.addSample(all(1.0).data());
    for (int i = 0; i < 100; ++i) m.addSample(all(3.0).data());
    m.displayMode = kPhysicalMean;
    // Mean: (100 * 1 + 100 * 3) / 200 = 2. Peak to peak is also 2, from 3 - 1, while the newest
    // value is 3.
    m.computeLabelValues(200);
    EXPECT_DOUBLE_EQ(m.labelValues[0], 2.0);
    m.displayMode = kPhysicalPkPk;
    m.computeLabelValues(200);
    EXPECT_DOUBLE_EQ(m.labelValues[0], 2.0);
    m.displayMode = kPhysicalUnits;
    m.computeLabelValues(200);
    EXPECT_DOUBLE_EQ(m.labelValues[0], 3.0);
    m.labelValues[0] = 42;
    m.computeLabelValues(0);
    EXPECT_EQ(m.labelValues[0], 42) << "no samples: nothing changes";
}

TEST(AutoRange, FitsTheDrawnEntriesOnly) {
    PlotModel m;
    std::vector<double> v = all(0);
    for (int n = 0; n < 20; ++n) {
        v[0] = n == 19 ? 1000 : n;  // entry 0 (newest) lies outside entries 4 .. samples - 5
        m.addSample(v.data());
    }
    // The outermost entries must not count: 1000 at entry 0 would raise high, and 0 to 3 at
    // entries 16 to 19 would lower low.
    m.fitAutoRange(0);
    // entries 4..15 hold 15 down to 4
    EXPECT_EQ(m.low[0], 4);
    EXPECT_EQ(m.high[0], 15);
}

// The margin is an eighth of the height at top and bottom, which leaves 75 pixels for the range.
const PlotRect kRect{0, 140, 200, 240};  // H = 100, margin 12.5

TEST(PlotTrace, ZeroRangeMapsMinusRToTheBottomMarginAndPlusRToTheTop) {
    int y = 0;
    ASSERT_TRUE(MapSample(-100, 100, -100, false, kRect, y));
    EXPECT_NEAR(y, 240 - 12.5, 1);
    ASSERT_TRUE(MapSample(100, 100, -100, false, kRect, y));
    EXPECT_NEAR(y, 140 + 12.5, 1);
    ASSERT_TRUE(MapSample(0, 100, -100, false, kRect, y));
    EXPECT_NEAR(y, 190, 1);
    int beyond = 0, edge = 0;
    // A value this large cannot be converted to an int pixel, so it must be limited to the range
    // before the conversion.
    MapSample(1e300, 100, -100, false, kRect, beyond);
    MapSample(100, 100, -100, false, kRect, edge);
    EXPECT_EQ(beyond, edge) << "values beyond the range sit on the margin line";
    MapSample(-1e300, 100, -100, false, kRect, beyond);
    MapSample(-100, 100, -100, false, kRect, edge);
    EXPECT_EQ(beyond, edge);
    EXPECT_FALSE(MapSample(std::nan(""), 100, -100, false, kRect, y));
}

TEST(PlotTrace, DataRangeMapsLowToBottomAndHighToTop) {
    int y = 0;
    MapSample(5, 5, 25, true, kRect, y);
    EXPECT_NEAR(y, 227.5, 1);
    MapSample(25, 5, 25, true, kRect, y);
    EXPECT_NEAR(y, 152.5, 1);
    // A flat channel (zero span) or a non-finite range still maps inside the plot.
    for (double high : {5.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        ASSERT_TRUE(MapSample(5, 5, high, true, kRect, y)) << high;
        EXPECT_GE(y, 152);
        EXPECT_LE(y, 228);
    }
}

TEST(PlotTrace, PointsRunFromTheLeftAndSkipNonFiniteValues) {
    PlotHistory h;
    std::vector<double> v = all(0);
    for (int n = 0; n < 8; ++n) h.push(v.data());
    // The drawn entries run from 4 to samples - 5, which for 8 samples is 4 to 3, an empty span.
    EXPECT_TRUE(TraceRuns(h, 0, 8, 100, -100, false, kRect).empty()) << "8 samples draw nothing";

    for (int n = 0; n < 12; ++n) {
        v[0] = n == 6 ? std::nan("") : 0.0;
        h.push(v.data());
    }
    // 20 samples: entries 4..15 are drawn; the NaN was pushed 6th of the last 12, entry 5.
    auto runs = TraceRuns(h, 0, 20, 100, -100, false, kRect);
    // The NaN at entry 5 splits the trace: entry 4 stands alone and entries 6 to 15 form the
    // second run. The rectangle starts at 0, so x equals the entry number.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].size(), 1u);
    EXPECT_EQ(runs[1].size(), 10u);
    EXPECT_EQ(runs[0][0].x, 4);
    EXPECT_EQ(runs[1][0].x, 6);
    EXPECT_EQ(runs[1].back().x, 15);
}

}  // namespace
