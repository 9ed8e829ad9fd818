#include "ui/draw/Dc.h"

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace ui {

namespace {
void setSource(cairo_t* cr, Color c) {
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}
// A dotted pen draws three pixels and leaves out three.
constexpr int kDotOn = 3;
constexpr int kDotPeriod = 6;
}  // namespace

Dc::Dc() = default;

Dc::Dc(Bitmap& target) {
    attach(target);
}

Dc::~Dc() {
    if (cr_) cairo_destroy(cr_);
}

void Dc::attach(Bitmap& target) {
    if (cr_) cairo_destroy(cr_);
    target_ = &target;
    cr_ = target.valid() ? cairo_create(target.surface()) : nullptr;
    clip_ = {0, 0, target.width(), target.height()};
}

Pen Dc::selectPen(const Pen& p) {
    Pen old = pen_;
    pen_ = p;
    dotPhase_ = 0;
    return old;
}

Brush Dc::selectBrush(const Brush& b) {
    return std::exchange(brush_, b);
}
Font Dc::selectFont(const Font& f) {
    return std::exchange(font_, f);
}
Color Dc::setTextColor(Color c) {
    return std::exchange(textColor_, c);
}
Color Dc::setBkColor(Color c) {
    return std::exchange(bkColor_, c);
}
BkMode Dc::setBkMode(BkMode m) {
    return std::exchange(bkMode_, m);
}

Point Dc::setWindowOrg(int x, int y) {
    return std::exchange(origin_, Point{x, y});
}

Rect Dc::deviceClip() const {
    return clip_.intersected({0, 0, target_ ? target_->width() : 0, target_ ? target_->height() : 0});
}

Rect Dc::clipBox() const {
    return deviceClip().offset(origin_.x, origin_.y);
}

void Dc::setClip(Rect deviceRect) {
    clip_ = deviceRect;
}

void Dc::plot(int dx, int dy, Color c) {
    if (deviceClip().contains({dx, dy})) target_->setPixel(dx, dy, c);
}

Point Dc::moveTo(int x, int y) {
    dotPhase_ = 0;
    return std::exchange(pos_, Point{x, y});
}

void Dc::lineTo(int x, int y) {
    const Point segment[2] = {pos_, {x, y}};
    lines(segment, 2);
    pos_ = {x, y};
}

void Dc::polyline(const std::vector<Point>& points) {
    // A polyline leaves the current position where it was.
    lines(points.data(), points.size());
}

namespace {

// One-pixel pen strokes written straight into 32-bit pixels inside a clip rectangle.
struct ThinPen {
    unsigned char* bits;
    std::ptrdiff_t stride;
    std::uint32_t value;
    bool solid;
    Rect clip;
};

// Whether step i of a stroke whose dots are at phase when it starts draws a pixel.
bool dotOn(const ThinPen& pen, int phase) {
    return pen.solid || phase % kDotPeriod < kDotOn;
}

// A horizontal or vertical stroke of n pixels from (x, y), one (dx, dy) step apart: the part
// inside the clip in one pass, without a test per pixel.
void straightLine(const ThinPen& pen, int x, int y, int dx, int dy, int n, int phase) {
    // Steps first and last inside the clip (inclusive).
    int first = 0, last = n - 1;
    auto keep = [&](int start, int step, int low, int high) {  // low <= start + i * step < high
        if (step > 0) {
            first = std::max(first, low - start);
            last = std::min(last, high - 1 - start);
        } else if (step < 0) {
            first = std::max(first, start - (high - 1));
            last = std::min(last, start - low);
        } else if (start < low || start >= high) {
            last = -1;
        }
    };
    keep(x, dx, pen.clip.left, pen.clip.right);
    keep(y, dy, pen.clip.top, pen.clip.bottom);
    if (first > last) return;
    const std::ptrdiff_t step = dy * pen.stride / 4 + dx;
    std::uint32_t* p =
        reinterpret_cast<std::uint32_t*>(pen.bits + (y + first * dy) * pen.stride) + x + first * dx;
    if (pen.solid && dy == 0 && dx > 0) {
        std::fill_n(p, last - first + 1, pen.value);
        return;
    }
    int dot = (phase + first) % kDotPeriod;
    for (int i = first; i <= last; ++i, p += step) {
        if (pen.solid || dot < kDotOn) *p = pen.value;
        if (++dot == kDotPeriod) dot = 0;
    }
}

// Bresenham from the start point up to, but not including, the end point (device coordinates).
// The dots go on counting where nothing is drawn.
void thinLine(const ThinPen& pen, int x, int y, int x1, int y1, int& dotPhase) {
    const int dx = std::abs(x1 - x), sx = x < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y), sy = y < y1 ? 1 : -1;
    if (dx <= 1 && dy >= -1) {
        // One step (a trace's neighbouring samples mostly are): its start point only.
        if ((dx != 0 || dy != 0) && dotOn(pen, dotPhase++) && pen.clip.contains({x, y}))
            reinterpret_cast<std::uint32_t*>(pen.bits + y * pen.stride)[x] = pen.value;
        return;
    }
    if (dx == 0 || dy == 0) {
        const int n = std::max(dx, -dy);
        straightLine(pen, x, y, dx == 0 ? 0 : sx, dy == 0 ? 0 : sy, n, dotPhase);
        dotPhase += n;
        return;
    }
    int err = dx + dy;
    while (x != x1 || y != y1) {
        if (dotOn(pen, dotPhase) && pen.clip.contains({x, y}))
            reinterpret_cast<std::uint32_t*>(pen.bits + y * pen.stride)[x] = pen.value;
        ++dotPhase;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

}  // namespace

void Dc::lines(const Point* points, std::size_t count) {
    if (!target_ || pen_.style == Pen::Null || count < 2) return;
    if (pen_.width > 1) {
        for (std::size_t i = 1; i < count; ++i) wideLine(points[i - 1], points[i]);
        return;
    }
    const ThinPen pen{target_->data(), target_->stride(), Bitmap::pixelValue(pen_.color),
                      pen_.style == Pen::Solid, deviceClip()};
    const bool drawable = pen.bits != nullptr && !pen.clip.empty();
    // The surface is flushed once before the strokes and marked dirty once after, over their
    // bounds: per pixel, both would cost more than the pixels.
    if (drawable) target_->flush();
    // Every stroke lies within the box of the points (end points included, which is more than
    // is drawn and so safe to mark).
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (std::size_t i = 1; i < count; ++i) {
        const int x0 = points[i - 1].x - origin_.x, y0 = points[i - 1].y - origin_.y;
        const int x1 = points[i].x - origin_.x, y1 = points[i].y - origin_.y;
        if (!drawable) {
            dotPhase_ += std::max(std::abs(x1 - x0), std::abs(y1 - y0));
            continue;
        }
        thinLine(pen, x0, y0, x1, y1, dotPhase_);
        left = std::min({left, x0, x1});
        right = std::max({right, x0, x1});
        top = std::min({top, y0, y1});
        bottom = std::max({bottom, y0, y1});
    }
    const Rect dirty =
        drawable && left <= right ? Rect{left, top, right + 1, bottom + 1}.intersected(pen.clip) : Rect{};
    if (!dirty.empty()) target_->markDirty(dirty.left, dirty.top, dirty.width(), dirty.height());
}

void Dc::wideLine(Point from, Point to) {
    Rect c = deviceClip();
    cairo_save(cr_);
    cairo_rectangle(cr_, c.left, c.top, c.width(), c.height());
    cairo_clip(cr_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr_, pen_.width);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    if (pen_.style == Pen::Dot) {
        double dash[] = {double(kDotOn * pen_.width), double((kDotPeriod - kDotOn) * pen_.width)};
        cairo_set_dash(cr_, dash, 2, 0);
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    }
    setSource(cr_, pen_.color);
    cairo_move_to(cr_, from.x - origin_.x + 0.5, from.y - origin_.y + 0.5);
    cairo_line_to(cr_, to.x - origin_.x + 0.5, to.y - origin_.y + 0.5);
    cairo_stroke(cr_);
    cairo_restore(cr_);
}

void Dc::fillRect(const Rect& r, const Brush& b) {
    if (!target_ || b.hollow) return;
    // A solid fill of whole pixels: set them, as Cairo would, without its path machinery.
    const Rect d = r.offset(-origin_.x, -origin_.y).intersected(deviceClip());
    if (d.empty()) return;
    target_->fillRect(d.left, d.top, d.width(), d.height(), b.color);
}

void Dc::fillSolidRect(const Rect& r, Color c) {
    fillRect(r, Brush::solid(c));
}

void Dc::rectangle(int left, int top, int right, int bottom) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    if (pen_.style == Pen::Null) {
        // Without a pen the filled area is one pixel smaller each way.
        fillRect({left, top, right - 1, bottom - 1}, brush_);
        return;
    }
    fillRect({left, top, right, bottom}, brush_);
    const int r = right - 1, b = bottom - 1;
    if (r < left || b < top) return;
    Point saved = pos_;
    int phase = dotPhase_;
    dotPhase_ = 0;
    const Point frame[5] = {{left, top}, {r, top}, {r, b}, {left, b}, {left, top}};
    lines(frame, 5);
    if (r == left || b == top) plot(r - origin_.x, b - origin_.y, pen_.color);
    dotPhase_ = phase;
    pos_ = saved;
}

Color Dc::setPixel(int x, int y, Color c) {
    plot(x - origin_.x, y - origin_.y, c);
    return getPixel(x, y);
}

Color Dc::getPixel(int x, int y) const {
    return target_ ? target_->pixel(x - origin_.x, y - origin_.y) : kBlack;
}

void Dc::bitBlt(int x, int y, int width, int height, Dc& source, int sx, int sy) {
    if (!target_ || !source.target_ || width <= 0 || height <= 0) return;
    const int dx0 = x - origin_.x, dy0 = y - origin_.y;
    const int sx0 = sx - source.origin_.x, sy0 = sy - source.origin_.y;
    // What lands inside the clip, inside the block, and has source pixels behind it (outside the
    // source there is nothing to copy: the target keeps what it has there).
    const Bitmap& from = *source.target_;
    Rect d = deviceClip().intersected({dx0, dy0, dx0 + width, dy0 + height});
    d = d.intersected(Rect{0, 0, from.width(), from.height()}.offset(dx0 - sx0, dy0 - sy0));
    if (d.empty()) return;
    if (source.target_ == target_) {
        // Within one bitmap the block is read whole before any of it is written.
        Bitmap copy = from.clone();
        target_->copyRect(d.left, d.top, d.width(), d.height(), copy, d.left - dx0 + sx0, d.top - dy0 + sy0);
        return;
    }
    target_->copyRect(d.left, d.top, d.width(), d.height(), from, d.left - dx0 + sx0, d.top - dy0 + sy0);
}

MemoryDc::MemoryDc(int width, int height, Color fill) : image_(width, height, fill) {
    attach(image_);
}

}  // namespace ui
