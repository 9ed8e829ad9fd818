#pragma once
// Questions asked of the pixels a live window shows, for the colour tests: is a pixel green or
// dark, how many of a rectangle's are, and the colour a text is drawn in.
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "ui/Types.h"

namespace qtpixels {

inline bool greenish(QRgb p) {
    return qGreen(p) > std::max(qRed(p), qBlue(p)) + 60;
}
inline bool dark(QRgb p) {
    return std::max({qRed(p), qGreen(p), qBlue(p)}) < 60;
}
inline int countIn(const QImage& shot, ui::Rect r, const std::function<bool(QRgb)>& is) {
    int n = 0;
    for (int y = r.top; y < r.bottom && y < shot.height(); ++y)
        for (int x = r.left; x < r.right && x < shot.width(); ++x) n += is(shot.pixel(x, y));
    return n;
}
// The text's own colour: the darkest pixel (the others blend it with the background).
inline QRgb darkest(const QImage& shot, ui::Rect r) {
    QRgb best = qRgb(255, 255, 255);
    for (int y = r.top; y < r.bottom && y < shot.height(); ++y)
        for (int x = r.left; x < r.right && x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < qGray(best)) best = shot.pixel(x, y);
    return best;
}
inline bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
           std::abs(qBlue(a) - qBlue(b)) <= 8;
}

}  // namespace qtpixels
