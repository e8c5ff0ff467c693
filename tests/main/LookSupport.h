#pragma once
// How well a control's text reads, measured in its pixels: the commonest
// colour inside its frame is the ground, the pixel that stands out most is
// the text; their contrast ratio (1..21; text reads from about 3 up).
#include <QHash>
#include <QImage>
#include <QWidget>
#include <algorithm>

#include "LColor.h"

namespace looktest {

inline double TextContrast(const QImage& drawn, int inset = 3) {
    const QImage img = drawn.convertToFormat(QImage::Format_RGB32);
    const QRect inner = img.rect().adjusted(inset, inset, -inset, -inset);
    QHash<QRgb, int> count;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) ++count[img.pixel(x, y)];
    QRgb ground = 0;
    int most = -1;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) most = it.value(), ground = it.key();
    double best = 1.0;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        best = std::max(best, Contrast(QColor(ground), QColor(it.key())));
    return best;
}

inline double TextContrast(QWidget* w, int inset = 3) {
    return TextContrast(w->grab().toImage(), inset);
}

// The brightest pixel's brightness, 0..255 (a disabled control dims it).
inline int Brightest(QWidget* w) {
    const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int best = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) best = std::max(best, qGray(img.pixel(x, y)));
    return best;
}

// The most colourful pixel's spread of red, green and blue, 0..255 (a
// disabled control turns grey).
inline int Vivid(QWidget* w) {
    const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int best = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            const int hi = std::max({qRed(p), qGreen(p), qBlue(p)});
            const int lo = std::min({qRed(p), qGreen(p), qBlue(p)});
            best = std::max(best, hi - lo);
        }
    return best;
}

}  // namespace looktest
