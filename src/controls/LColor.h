#pragma once
// Platform colour values (0x00BBGGRR, as the colour tables hold them) to Qt.

#include <QColor>
#include <algorithm>
#include <cmath>
#include <cstdint>

inline QColor ToQColor(std::uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

// Relative luminance 0..1 of a colour (sRGB, as the contrast rules of
// readable text define it).
inline double Luminance(const QColor& c) {
    auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
}

// Contrast ratio 1..21 of two colours; text reads from about 3 up.
inline double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Black or white, whichever reads better on a ground of this colour.
inline QColor ReadableTextOn(const QColor& ground) {
    return Contrast(ground, Qt::black) >= Contrast(ground, Qt::white) ? QColor(Qt::black)
                                                                      : QColor(Qt::white);
}

// The ground of the window's dark panels.
inline QColor PanelGround() {
    return QColor(0x2b, 0x34, 0x40);
}

// Too dark to read as text on the window's dark panels.
inline bool DarkOnDark(const QColor& c) {
    return Contrast(c, PanelGround()) < 3.0;
}
