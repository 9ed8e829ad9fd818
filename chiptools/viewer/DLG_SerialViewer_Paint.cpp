// Painting of the plots, the theme and the status controls' colours.
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/drawing/QDCMemDC.h"
#include "chiptools/viewer/DLG_SerialViewer.h"
#include "chiptools/viewer/PlotTrace.h"
#include "chiptools/viewer/ThemePalette.h"
#include "res/ResourceIds.h"
#include "ui/PaintDc.h"

namespace {

ui::Color colour(uint32_t rrggbb) {
    return ui::hexColor(rrggbb);
}

std::string axisLabel(double value, bool physical) {
    char text[64];
    std::snprintf(text, sizeof text, physical ? "%0.4f )" : "%0.0f )", value);
    return text;
}

constexpr int kBand = DLG_SerialViewer::kBandHeight;

// The plots' grid in a client area: the layout of the packet type and the size of its cells,
// which it draws only when it has a layout and the room for one.
struct PlotGrid {
    sxview::PlotLayout layout;
    int columnWidth = 0;
    int rowHeight = 0;

    bool draws() const { return layout.draws() && columnWidth > 0 && rowHeight > 0; }
    // The frames, filled side by side and row under row.
    ui::Rect frames() const {
        return {0, kBand, layout.columns * columnWidth, kBand + layout.rows * rowHeight};
    }
};

PlotGrid GridFor(int packetType, bool rawValues, int width, int height) {
    PlotGrid grid{sxview::LayoutFor(packetType, rawValues), width / 3, 0};
    if (grid.layout.draws()) grid.rowHeight = (height - kBand) / grid.layout.rows;
    return grid;
}

}  // namespace

void DLG_SerialViewer::OnPaint() {
    m_labelFormat = !m_plots->rawValues() && m_packetType < 200;
    ui::PaintDc paint(*this);
    m_clientRect = clientRect();
    const int width = m_clientRect.width(), height = m_clientRect.height();
    if (width <= 0 || height <= 0) return;
    // The plot area is drawn off screen and copied in one block, so the 25 ms redraw does not
    // flicker; the band only gets its fill (one step as well), the controls lie over it.
    const ui::Color background = backgroundColor();
    paint.setBkColor(background);
    paint.fillSolidRect(ui::Rect{0, 0, width, std::min(height, kBandHeight)}, background);
    if (height <= kBandHeight) return;
    // Each frame is filled in full before anything is drawn over it (and before the first
    // packet the whole area is): the background's fill leaves the frames out.
    const PlotGrid grid = GridFor(m_packetType, m_plots->rawValues(), width, height);
    QDCMemDC area(paint, m_plotArea, ui::Rect{0, kBandHeight, width, height},
                  grid.draws() ? grid.frames() : ui::Rect{});
    PaintPlots(area, width, height);
}

void DLG_SerialViewer::PaintPlots(ui::Dc& dc, int width, int height) {
    const sxview::ThemePalette& theme = sxview::PaletteFor(m_theme);
    dc.setBkMode(ui::BkMode::Transparent);
    dc.setTextColor(colour(sxview::kPlotDefaultText));
    dc.selectBrush(ui::Brush::solid(colour(theme.background)));
    dc.selectPen({});
    if (!m_receiver.dataReceived()) {
        dc.fillSolidRect({0, kBandHeight, width, height}, colour(theme.background));
        return;
    }
    sxview::PlotModel& m = *m_plots;
    const PlotGrid grid = GridFor(m_packetType, m.rawValues(), width, height);
    const int columnWidth = grid.columnWidth, rowHeight = grid.rowHeight;
    m.samples = std::min(m.samples, columnWidth);
    if (!grid.draws()) return;  // no layout, or too small to draw a plot
    const sxview::PlotLayout& layout = grid.layout;
    m.gridRows = layout.rows;
    m.gridColumns = layout.columns;
    m.computeLabelValues(std::min(m.samples, columnWidth));
    const bool refreshLabels = m_tick % m_statusDivisor == 0;
    const bool angles = layout.kind == sxview::LayoutKind::Angles;
    const bool deltaLayout =
        layout.kind == sxview::LayoutKind::Delta || layout.kind == sxview::LayoutKind::DeltaMag;

    for (int r = 0; r < layout.rows; ++r) {
        const int top = kBandHeight + r * rowHeight, bottom = top + rowHeight;
        for (int c = 0; c < layout.columns; ++c) {
            const int k = layout.channel(r, c);
            const int left = c * columnWidth, right = left + columnWidth;
            dc.selectPen({ui::Pen::Solid, 1, colour(theme.framePen)});
            dc.selectBrush(ui::Brush::solid(colour(theme.background)));
            dc.rectangle(left, top, right, bottom);
            if (m.zoomAround == sxview::kZoomData && m.zoomIndex == 0) m.fitAutoRange(k);
            const auto runs =
                sxview::TraceRuns(m.history, k, m.samples, m.low[k], m.high[k],
                                  m.zoomAround == sxview::kZoomData, {left, top, right, bottom});
            dc.selectPen({ui::Pen::Solid, 1, colour(theme.tracePens[angles ? 0 : r % 4])});
            for (const auto& run : runs) {
                std::vector<ui::Point> points;
                points.reserve(run.size());
                for (const auto& p : run) points.push_back({p.x, p.y});
                dc.polyline(points);
            }
            if (refreshLabels && k < 30)
                m_labelTexts[k] =
                    sxview::LabelName(layout.kind, k) + axisLabel(m.labelValues[k], m_labelFormat);
            const bool unitBlock =
                m_packetType < 200 && (angles ? !m.rawValues() : !deltaLayout || m.samples > 10);
            if (unitBlock) {
                char division[64];
                std::snprintf(division, sizeof division, "%0.3f / div",
                              std::fabs(m.low[k] - m.high[k]) * 0.25);
                dc.setTextColor(colour(theme.unitText));
                dc.textOut(left + 12, bottom - 18, division);
                dc.textOut(right - (angles ? 68 : 48), bottom - 18,
                           sxview::UnitText(layout.kind, k, m.rawValues()));
                dc.setTextColor(colour(theme.labelText));
            }
            if (k < 30) dc.textOut(left + 2, top, m_labelTexts[k]);
        }
        const int full = 3 * columnWidth;
        dc.selectPen({ui::Pen::Solid, 1, colour(theme.centreLine)});
        dc.moveTo(0, bottom - rowHeight / 2);
        dc.lineTo(full, bottom - rowHeight / 2);
        dc.selectPen({ui::Pen::Dot, 1, colour(theme.divisionLine)});
        const bool fourRows = layout.kind == sxview::LayoutKind::DeltaMagAngles;
        for (double f : {0.125, 0.3125, 0.6875, 0.875}) {
            if (fourRows && (f == 0.125 || f == 0.875)) continue;
            const int y = bottom - static_cast<int>(rowHeight * f);
            dc.moveTo(0, y);
            dc.lineTo(full, y);
        }
    }
}

// The window was resized or maximised: the plots are laid out afresh over the whole client area.
void DLG_SerialViewer::OnSize(int, int) {
    m_clientRect = clientRect();
    invalidate();
}

void DLG_SerialViewer::OnSelchangeTheme() {
    m_theme = combo(IDC_SV_THEME).curSel() == 1 ? 1 : 0;
}

void DLG_SerialViewer::OnCtlColor(ui::CtlColor& c) {
    const bool grey = c.control && (c.control->id() == IDC_SV_BYTES || c.control->id() == IDC_SV_PACKET_ID);
    c.bkColor = colour(grey ? sxview::kStatusGrey : sxview::kStatusWhite);
    c.brush = c.bkColor;
}
