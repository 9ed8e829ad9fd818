#pragma once
// The inertial response test's bars: a grey track per row and a blue marker at the reading,
// drawn from the model into the dialog's paint or straight after a sample.
#include "stations/trackertests/InertialResponseModel.h"
#include "ui/Types.h"
#include "ui/draw/Color.h"
#include "ui/draw/Dc.h"

// The area the bars are painted in, in pixels of the dialog's client area; every paint draws it
// whole, so no marker of an earlier reading stays behind.
inline constexpr ui::Rect kInertialBarArea{59, 103, 316, 411};

// Row i spans pixels 108 + 35 i to 129 + 35 i.
inline constexpr int kInertialRowPitch = 35;
inline constexpr ui::Rect inertialRow(int row) {
    return {59, 108 + kInertialRowPitch * row, 316, 129 + kInertialRowPitch * row};
}

// Left and right pixel column of a row's marker for a bar value.
struct MarkerSpan {
    int left = 0;
    int right = 0;
};
MarkerSpan InertialMarkerSpan(float bar);

// Fills the bar area with the background, draws the nine tracks and a marker on each row whose
// bar is not 0 (clipped to the area), and marks the bars drawn.
void PaintInertialBars(ui::Dc& dc, InertialResponseModel& model, ui::Color background);
