// The inertial response test's bars on a drawing surface: tracks, markers at the readings, and
// nothing left behind or drawn outside the bar area.
#include <gtest/gtest.h>

#include "stations/trackertests/InertialResponsePaint.h"

namespace {

constexpr ui::Color kFace = ui::kDialogFace;
constexpr ui::Color kSentinel = ui::rgb(1, 2, 3);  // the surface before any paint
constexpr ui::Color kGrey = ui::rgb(150, 150, 150);
constexpr ui::Color kBlue = ui::rgb(0, 0, 175);

// A model whose row 0 shows the word (row 1 at rest at 0: no marker).
void show(InertialResponseModel& m, uint16_t word0) {
    InertialWords w{};
    w[0] = word0;
    m.onSample(w, {}, false);
}

class InertialPaint : public ::testing::Test {
  protected:
    ui::MemoryDc dc{365, 488, kSentinel};
    InertialResponseModel model;
    ui::Color at(int x, int y) { return dc.getPixel(x, y); }
};

TEST_F(InertialPaint, TracksAndAMarkerAtTheReading) {
    show(model, 41000);  // bar 0.5: marker from 212 to 242
    PaintInertialBars(dc, model, kFace);
    for (int i = 0; i < kInertialAxes; ++i) {
        const int top = 111 + 35 * i;
        EXPECT_EQ(at(68, top), kBlue) << "track outline, row " << i;
        EXPECT_EQ(at(306, top + 14), kBlue) << "row " << i;
        EXPECT_EQ(at(307, top + 5), kFace) << "right edge left out, row " << i;
        EXPECT_EQ(at(100, top + 5), kGrey) << "track, row " << i;
        EXPECT_EQ(at(100, top - 1), kFace) << "between tracks, row " << i;
    }
    EXPECT_EQ(at(211, 118), kGrey);
    EXPECT_EQ(at(212, 118), kBlue);
    EXPECT_EQ(at(241, 118), kBlue);
    EXPECT_EQ(at(242, 118), kGrey);
    EXPECT_EQ(at(220, 108), kBlue) << "the marker spans its whole row";
    EXPECT_EQ(at(220, 128), kBlue);
    EXPECT_EQ(at(220, 129), kFace);
    EXPECT_EQ(at(220, 35 + 118), kGrey) << "no marker where the bar is 0";
    EXPECT_FLOAT_EQ(model.drawnBar(0), 0.5f);
}

TEST_F(InertialPaint, MarkerSpansTruncate) {
    const std::pair<float, MarkerSpan> cases[] = {
        {0.5f, {212, 242}}, {0.0f, {60, 90}}, {0.1f, {90, 120}}, {-0.05f, {44, 74}}, {0.9f, {334, 364}},
    };
    for (auto [bar, span] : cases) {
        const MarkerSpan got = InertialMarkerSpan(bar);
        EXPECT_EQ(got.left, span.left) << bar;
        EXPECT_EQ(got.right, span.right) << bar;
    }
}

TEST_F(InertialPaint, AMovedMarkerLeavesNothingBehind) {
    show(model, 41000);
    PaintInertialBars(dc, model, kFace);
    show(model, 27000);  // bar 0.3: marker from 151 to 181
    PaintInertialBars(dc, model, kFace);
    EXPECT_EQ(at(220, 118), kGrey);
    EXPECT_EQ(at(220, 109), kFace);
    EXPECT_EQ(at(160, 109), kBlue);
}

TEST_F(InertialPaint, NothingIsDrawnOutsideTheBarArea) {
    show(model, 62000);  // bar 0.8: the marker reaches past the area's right edge
    PaintInertialBars(dc, model, kFace);
    EXPECT_EQ(at(315, 118), kBlue);
    EXPECT_EQ(at(316, 118), kSentinel);
    for (auto [x, y] : {std::pair{58, 118}, {200, 102}, {200, 411}, {320, 200}})
        EXPECT_EQ(at(x, y), kSentinel) << x << "," << y;
    EXPECT_EQ(at(59, 103), kFace);
    EXPECT_EQ(at(315, 410), kFace);
    // The context keeps its clip for what the dialog draws next.
    dc.fillSolidRect({0, 0, 10, 10}, kBlue);
    EXPECT_EQ(at(5, 5), kBlue);
}

}  // namespace
