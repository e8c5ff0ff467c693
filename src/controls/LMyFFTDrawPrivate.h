#pragma once
// Small drawing helpers shared by the response plot's source files.

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include "LColor.h"
#include "LMyFFTDrawPhase.h"

namespace ostrel {

inline constexpr TColor kClLime = 0x00FF00;
inline constexpr TColor kClYellow = 0x00FFFF;
inline constexpr TColor kClWhite = 0xFFFFFF;
inline constexpr TColor kClRed = 0x0000FF;
inline constexpr TColor kClActiveBorder = 0xB4B4B4;

inline QPen CosmeticPen(TColor c) {
    QPen pen(ToQColor(c), 1);
    pen.setCosmetic(true);
    return pen;
}

// A line as the platform canvas draws it: the end point itself is left out,
// so a zero-length line draws nothing.
inline void GdiLine(QPainter& p, int x1, int y1, int x2, int y2) {
    if (x1 == x2 && y1 == y2) return;
    if (x1 == x2) {
        p.drawLine(x1, y1, x2, y2 + (y2 > y1 ? -1 : 1));
    } else if (y1 == y2) {
        p.drawLine(x1, y1, x2 + (x2 > x1 ? -1 : 1), y2);
    } else {
        p.drawLine(x1, y1, x2, y2);
    }
}

// A font's pixel size for a size in points on a 96-dpi canvas.
inline int PointsToPixels(int points) {
    return (points * 96 + 36) / 72;
}

// Paints text onto a page with its font, top-left at (x, y) as the platform's
// TextOut places it, with no background; a page without a bitmap is skipped.
class PagePainter {
  public:
    explicit PagePainter(TPaintPage& pg) {
        if (pg.Bitmap.isNull()) return;
        p_.begin(&pg.Bitmap);
        p_.setFont(pg.Font);
        p_.setPen(pg.FontColor);
        ascent_ = QFontMetrics(pg.Font).ascent();
    }
    void Text(int x, int y, const QString& s) {
        if (p_.isActive()) p_.drawText(x, y + ascent_, s);
    }

  private:
    QPainter p_;
    int ascent_ = 0;
};

}  // namespace ostrel
