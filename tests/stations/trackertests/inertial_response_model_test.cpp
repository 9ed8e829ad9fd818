// The inertial response test's ticks, bars and pass, from the nine words and the limits of the
// station's type group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stations/trackertests/InertialResponseModel.h"

namespace {

// The upper limit comes first in each pair. Swapping the two would make every value count as below
// one limit or above the other.
constexpr InertialLimitPair kWide{32500, 31500};    // types 20-21 and 55-62
constexpr InertialLimitPair kNarrow{32000, 31500};  // types 70-129

// Each group's limits with their default values; types 20-21 and 70-129 have no magnetometer's.
InertialLimits limitsOf(InertialTypeGroup g) {
    // None leaves the switch and gets the empty value below, in which no sensor has limits, so no
    // axis can ever tick.
    switch (g) {
        case InertialTypeGroup::Types20To21:
            return {kWide, kWide, std::nullopt};
        case InertialTypeGroup::Types55To62:
            return {kWide, kWide, kWide};
        case InertialTypeGroup::Types70To99:
        case InertialTypeGroup::Types100To129:
            return {kNarrow, kNarrow, std::nullopt};
        case InertialTypeGroup::None:
            break;
    }
    return {};
}

// Rest must count for neither side in any group. It lies between the wide limits and is exactly
// the narrow pair's upper limit, which works only because the limits are exclusive: 32001 would
// already count as high for types 70-129.
constexpr uint16_t kRest = 32000;
InertialWords resting() {
    InertialWords w;
    w.fill(kRest);
    return w;
}

// A model past the four settling ticks.
InertialResponseModel settled(const InertialLimits& limits, bool imuPage) {
    // The four resting samples use up the settling without leaving a trace on any axis, so the
    // next sample a test feeds is the first that counts.
    InertialResponseModel m;
    for (int i = 0; i < 4; ++i) m.onSample(resting(), limits, imuPage);
    return m;
}

// Feeds the gyro X word (axis 3) the values in turn, the other words at rest.
bool gyroTicks(InertialTypeGroup group, const std::vector<uint16_t>& values) {
    // The limits go in again with every sample, so each later call has to use the same group as
    // the settling.
    InertialResponseModel m = settled(limitsOf(group), false);
    for (uint16_t v : values) {
        InertialWords w = resting();
        w[3] = v;
        m.onSample(w, limitsOf(group), false);
    }
    return m.ticked(3);
}

// The values sit directly on or beside the limits. 31499 then 32500 crosses only the lower one and
// does not tick. 31499 then 32001 ticks the narrow groups, whose upper limit is 32000, but not
// types 20-21, whose upper limit is 32500.
TEST(InertialResponseModel, AxisTicksOncePastBothLimitsWhichAreExclusive) {
    struct Case {
        InertialTypeGroup group;
        std::vector<uint16_t> values;
        bool ticks;
    } cases[] = {
        {InertialTypeGroup::Types20To21, {32000, 31499, 32501}, true},
        {InertialTypeGroup::Types55To62, {32000, 31499, 32501}, true},
        {InertialTypeGroup::Types55To62, {32501, 31499}, true},  // either order
        {InertialTypeGroup::Types55To62, {32000, 31500, 32500}, false},
        {InertialTypeGroup::Types55To62, {31499, 32500}, false},
        {InertialTypeGroup::Types55To62, {31499}, false},
        {InertialTypeGroup::Types70To99, {31499, 32001}, true},
        {InertialTypeGroup::Types100To129, {31499, 32001}, true},
        {InertialTypeGroup::Types20To21, {31499, 32001}, false},
        {InertialTypeGroup::None, {0, 65535}, false},
    };
    for (const Case& c : cases) {
        std::string values;
        for (uint16_t v : c.values) values += std::to_string(v) + " ";
        EXPECT_EQ(gyroTicks(c.group, c.values), c.ticks)
            << "group " << static_cast<int>(c.group) << ": " << values;
    }
}

// Each group is probed at its first and last type and at the neighbours outside. 99 and 100 are
// neighbours in different groups, so an edge that is off by one fails here.
TEST(InertialResponseModel, TypeGroupsByDeviceType) {
    const std::pair<int, InertialTypeGroup> cases[] = {
        {19, InertialTypeGroup::None},           {20, InertialTypeGroup::Types20To21},
        {21, InertialTypeGroup::Types20To21},    {22, InertialTypeGroup::None},
        {54, InertialTypeGroup::None},           {55, InertialTypeGroup::Types55To62},
        {62, InertialTypeGroup::Types55To62},    {63, InertialTypeGroup::None},
        {69, InertialTypeGroup::None},           {70, InertialTypeGroup::Types70To99},
        {99, InertialTypeGroup::Types70To99},    {100, InertialTypeGroup::Types100To129},
        {129, InertialTypeGroup::Types100To129}, {130, InertialTypeGroup::None},
    };
    for (auto [type, group] : cases) EXPECT_EQ(InertialTypeGroupOf(type), group) << "type " << type;
}

TEST(InertialResponseModel, TheFirstFourTicksNeverCount) {
    const InertialLimits limits = limitsOf(InertialTypeGroup::Types55To62);
    InertialWords low, high;
    low.fill(0);
    high.fill(65535);
    InertialResponseModel m;
    // Alternates 0 and 65535, two readings of each. If even one reading of each kind counted,
    // every axis would tick, so the samples are the harshest that settling has to ignore.
    for (int i = 0; i < 4; ++i) m.onSample(i % 2 ? high : low, limits, true);
    for (int k = 0; k < kInertialAxes; ++k) EXPECT_FALSE(m.ticked(k)) << "axis " << k;
    // The fifth and sixth readings count.
    m.onSample(low, limits, true);
    EXPECT_TRUE(m.onSample(high, limits, true).passed);
    // Settling ticks are counted too: four ignored and two that count make 6.
    EXPECT_EQ(m.tickCount(), 6);
}

// Moves every axis below and above its limits, past the settling ticks.
InertialTick sweep(InertialResponseModel& m, const InertialLimits& limits, bool imuPage) {
    // 100 and 60000 lie outside both the wide and the narrow limits, so one sweep serves each
    // group that has limits. The result is that of the second sample, the earliest at which an
    // axis can have crossed both. The model must be past settling, or the sweep is lost.
    InertialWords low, high;
    low.fill(100);
    high.fill(60000);
    m.onSample(low, limits, imuPage);
    return m.onSample(high, limits, imuPage);
}

// Which axes must tick depends on both the page and the group: the magnetometer counts only on the
// IMU page and only if the group has limits for it. The last case guards the empty set, where no
// axis is tested and that must not be taken for a pass.
TEST(InertialResponseModel, PassNeedsEveryTestedAxis) {
    struct Case {
        const char* what;
        InertialTypeGroup group;
        bool imuPage;
        int axesToMove;  // the first n axes cross their limits
        bool passes;
    } cases[] = {
        {"tracker page, six axes", InertialTypeGroup::Types70To99, false, 6, true},
        {"tracker page, five axes", InertialTypeGroup::Types70To99, false, 5, false},
        {"IMU page, nine axes", InertialTypeGroup::Types55To62, true, 9, true},
        {"IMU page, six of nine", InertialTypeGroup::Types55To62, true, 6, false},
        {"IMU page without magnetometer limits", InertialTypeGroup::Types20To21, true, 6, true},
        {"tracker page ignores the magnetometer", InertialTypeGroup::Types55To62, false, 6, true},
        {"no limits at all", InertialTypeGroup::None, true, 9, false},
    };
    for (const Case& c : cases) {
        const InertialLimits limits = limitsOf(c.group);
        InertialResponseModel m = settled(limits, c.imuPage);
        // Axes that are not moved hold 32000 in both samples. They never go below their lower
        // limit and stay unticked.
        InertialWords low = resting(), high = resting();
        for (int k = 0; k < c.axesToMove; ++k) {
            low[k] = 100;
            high[k] = 60000;
        }
        m.onSample(low, limits, c.imuPage);
        const InertialTick t = m.onSample(high, limits, c.imuPage);
        EXPECT_EQ(t.passed, c.passes) << c.what;
        EXPECT_STREQ(t.status, c.passes ? "[TESTS PASSED]" : "[ PROCESS RUNNING ]") << c.what;
    }
}

TEST(InertialResponseModel, PassingGoesOnUntilResetStartsTheCheckingOver) {
    const InertialLimits limits = limitsOf(InertialTypeGroup::Types70To99);
    InertialResponseModel m = settled(limits, false);
    ASSERT_TRUE(sweep(m, limits, false).passed);
    // The resting sample crosses nothing, so this pass can come only from the ticks kept since the
    // sweep.
    EXPECT_TRUE(m.onSample(resting(), limits, false).passed) << "every tick while the count stays";

    m.resetDisplay();
    for (int k = 0; k < 6; ++k) EXPECT_FALSE(m.ticked(k));
    // A resting sample right after the reset shows that neither the pass nor its text outlives the
    // cleared ticks.
    const InertialTick t = m.onSample(resting(), limits, false);
    EXPECT_FALSE(t.passed);
    EXPECT_STREQ(t.status, "[ PROCESS RUNNING ]");
    // No new settling: the next sweep passes at once.
    EXPECT_TRUE(sweep(m, limits, false).passed);
}

// Axes 0 to 5 show (word - 6000) / 70000, so 62000 gives 56000 / 70000 = 0.8. Words below 4 give
// 0, while 4 already gives a negative bar of about -0.086. Axes 6 to 8 show word / 70000 with no
// lower cut-off, and only on the IMU page.
TEST(InertialResponseModel, BarsFromTheWords) {
    struct Case {
        int axis;
        uint16_t word;
        bool imuPage;
        float bar;
    } cases[] = {
        {0, 41000, false, 0.5f},
        {5, 62000, false, 0.8f},
        {2, 3, false, 0.0f},  // below 4: no reading
        {2, 4, false, (4 - 6000) / 70000.0f},
        {2, 6000, false, 0.0f},
        {6, 35000, true, 0.5f},  // the magnetometer without the offset
        {8, 3, true, 3 / 70000.0f},
        {7, 35000, false, 0.0f},  // not shown on a tracker page
    };
    for (const Case& c : cases) {
        // With a new model per case each bar comes from the very first sample: settling holds back
        // the ticks, not the bars. The empty limits passed below do not matter to the bars either.
        InertialResponseModel m;
        InertialWords w = resting();
        w[c.axis] = c.word;
        m.onSample(w, {}, c.imuPage);
        EXPECT_FLOAT_EQ(m.bar(c.axis), c.bar) << "axis " << c.axis << " word " << c.word;
    }
}

TEST(InertialResponseModel, RowsRepaintWhenTheirBarMovedMoreThanPointEightPercent) {
    InertialResponseModel m;
    InertialWords w = resting();
    w[0] = 41000;  // bar 0.5
    InertialTick t = m.onSample(w, {}, false);
    EXPECT_TRUE(t.repaintRows[0]) << "nothing drawn yet";
    EXPECT_FALSE(t.repaintRows[6]) << "an empty row stays empty";
    // Takes the present bars as the drawn ones. Until this call a row with a bar counts as never
    // drawn and asks for its repaint.
    m.markDrawn();
    EXPECT_FALSE(m.onSample(w, {}, false).repaintRows[0]);

    struct Case {
        uint16_t word;
        bool repaint;
    } cases[] = {
        {41280, false},  // bar 0.504: 0.79 %
        {41350, true},   // 0.505: 0.99 %
        {40790, false},  // 0.497: 0.6 %
        {40300, true},   // 0.49: 2 %
    };
    // Nothing is marked as drawn inside the loop, so each word is measured against the drawn 0.5
    // and the order of the cases does not matter. The percentages are taken of the new bar: 0.004
    // / 0.504 is 0.79 %, just under the threshold.
    for (const Case& c : cases) {
        w[0] = c.word;
        EXPECT_EQ(m.onSample(w, {}, false).repaintRows[0], c.repaint) << "word " << c.word;
    }
    // The decision measures from what was drawn, not from the last sample.
    w[0] = 41280;
    // This sample moves the bar to 0.504 without a repaint. The next goes to 0.505, only 0.2 %
    // from the last sample but 0.99 % from the drawn 0.5. Measuring from the last sample would let
    // a slow drift go unpainted for good.
    m.onSample(w, {}, false);
    w[0] = 41350;
    EXPECT_TRUE(m.onSample(w, {}, false).repaintRows[0]);
}

}  // namespace
