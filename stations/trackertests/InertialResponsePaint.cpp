/*
 * Paints the model's bars into a device context, tracks first and markers over them, then tells
 * the model what was drawn so that its next repaint decision starts from there.
 */
#include "stations/trackertests/InertialResponsePaint.h"

#include "stations/trackertests/ScopedClip.h"

namespace {

constexpr ui::Color kTrackGrey = ui::rgb(150, 150, 150);
constexpr ui::Color kMarkerBlue = ui::rgb(0, 0, 175);

}  // namespace

// A bar of 0.5 gives columns 212 to 242, and one of 0.8 gives 304 to 334, of which the clip cuts
// off what lies past 316.
MarkerSpan InertialMarkerSpan(float bar) {
    return {static_cast<int>(305 * bar + 60), static_cast<int>(305 * bar + 90)};
}

void PaintInertialBars(ui::Dc& dc, InertialResponseModel& model, ui::Color background) {
    {
        ScopedClip clip(dc, kInertialBarArea);
        dc.fillSolidRect(kInertialBarArea, background);
        const ui::BkMode oldMode = dc.setBkMode(ui::BkMode::Transparent);
        const ui::Pen oldPen = dc.selectPen({ui::Pen::Solid, 1, kMarkerBlue});
        const ui::Brush oldBrush = dc.selectBrush(ui::Brush::solid(kTrackGrey));
        for (int i = 0; i < kInertialAxes; ++i)
            dc.rectangle(68, 111 + kInertialRowPitch * i, 307, 126 + kInertialRowPitch * i);
        dc.selectBrush(ui::Brush::solid(kMarkerBlue));
        for (int i = 0; i < kInertialAxes; ++i) {
            // The exact comparison works because the model stores a literal 0 for words below 4,
            // and magnetometer rows never sampled keep their initial 0.
            if (model.bar(i) == 0.0f) continue;
            const MarkerSpan x = InertialMarkerSpan(model.bar(i));
            const ui::Rect row = inertialRow(i);
            dc.rectangle(x.left, row.top, x.right, row.bottom);
        }
        // The context belongs to the caller, so its brush, pen and background mode are put back.
        dc.selectBrush(oldBrush);
        dc.selectPen(oldPen);
        dc.setBkMode(oldMode);
    }
    model.markDrawn();
}
