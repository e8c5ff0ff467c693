/*
 * A splash screen over a painted picture: a dark vertical gradient with a band of coloured blocks
 * near the bottom. drawContents writes the name, version, loading line and a progress bar over it.
 * SetProgress clamps the percentage, repaints, and runs pending non-input events so the bar moves
 * while loading keeps the thread busy. CloseWhenShown fills the bar and hands over to the main
 * window through finish.
 */
#include "LSplashScreen.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "LConstants.h"

namespace {

QPixmap Picture() {
    QPixmap p(LSplashScreen::kWidth, LSplashScreen::kHeight);
    QPainter painter(&p);
    QLinearGradient g(0, 0, 0, LSplashScreen::kHeight);
    g.setColorAt(0.0, QColor(0x2e, 0x3c, 0x50));
    g.setColorAt(1.0, QColor(0x0c, 0x12, 0x1a));
    painter.fillRect(p.rect(), g);
    // The picture at the bottom centre: a band of meter segments.
    const int w = 14, gap = 4, n = 24, left = (LSplashScreen::kWidth - n * (w + gap)) / 2;
    for (int i = 0; i < n; ++i) {
        // The first 16 blocks take one colour, the next 5 a second and the last 3 a third.
        const QColor c = i < 16 ? QColor(0x0a, 0x8a, 0x2a)
                                : (i < 21 ? QColor(0x8a, 0x86, 0x10) : QColor(0x9a, 0x1a, 0x10));
        painter.fillRect(left + i * (w + gap), LSplashScreen::kHeight - 22, w, 10, c);
    }
    return p;
}

QFont Face(int pixels, bool bold) {
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

}  // namespace

LSplashScreen::LSplashScreen() : QSplashScreen(Picture()) {
    setObjectName(QStringLiteral("asScreen"));
}

QFont LSplashScreen::NameFont() const {
    // 29 pixels bold, smaller where the face on hand runs into the version.
    if (nameFont_) return *nameFont_;
    QFont f = Face(29, true);
    const QString name = NameText();
    // Shrinks one pixel at a time, down to 12, until the name fits in kVersionLeft - 45 = 505 px:
    // the 35 px left margin plus a 10 px gap before the version.
    while (f.pixelSize() > 12 && QFontMetrics(f).horizontalAdvance(name) > kVersionLeft - 35 - 10)
        f.setPixelSize(f.pixelSize() - 1);
    nameFont_ = f;
    return f;
}

QString LSplashScreen::NameText() const {
    return QString::fromUtf8(ostrel::ProductTitle);
}

QString LSplashScreen::VersionText() const {
    return QString::fromUtf8(ostrel::ProductVersion);
}

QString LSplashScreen::ValueText() const {
    // progress_ is already an int from 0 to 100, so %.0f prints it whole: 42 gives "42%".
    return QString::asprintf("%.0f%%", static_cast<double>(progress_));
}

void LSplashScreen::SetProgress(int percent) {
    progress_ = std::clamp(percent, 0, 100);
    // repaint paints now instead of queuing. processEvents then lets the paint reach the screen
    // without acting on clicks or keys.
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void LSplashScreen::CloseWhenShown(QWidget* main) {
    SetProgress(100);
    // finish waits until main is shown, then closes the splash.
    finish(main);
}

void LSplashScreen::drawContents(QPainter* painter) {
    painter->setRenderHint(QPainter::TextAntialiasing);
    // The name in white bold at (35, 130), the version beside it at (550, 140).
    painter->setPen(Qt::white);
    painter->setFont(NameFont());
    // The name box runs from x 35 to kVersionLeft, bottom-aligned at y 138 (94 + 44), so the name
    // stays left of the version.
    painter->drawText(QRect(35, 130 - 36, kVersionLeft - 35, 44), Qt::AlignLeft | Qt::AlignBottom,
                      NameText());
    painter->setFont(Face(19, false));
    painter->drawText(QRect(kVersionLeft, 140 - 26, 120, 30), Qt::AlignLeft | Qt::AlignBottom,
                      VersionText());
    // The loading line from (180, 210); the bar under it, so neither hides
    // the other.
    painter->setFont(Face(20, false));
    painter->drawText(QRect(180, 210, 500, 30), Qt::AlignLeft | Qt::AlignTop, LoadingText());
    const QRect bar(kBarLeft, kBarTop, kBarWidth, kBarHeight);
    painter->setPen(QColor(0x9a, 0xa4, 0xb0));
    painter->setBrush(QColor(0x10, 0x16, 0x1e));
    // A stroked rectangle covers one pixel more than the rect to the right and bottom; shrinking
    // it by one keeps the outline inside the bar.
    painter->drawRect(bar.adjusted(0, 0, -1, -1));
    // The fill sits inside the one-pixel outline; at 50% it is (380 - 2) * 50 / 100 = 189 px wide.
    painter->fillRect(
        QRect(bar.left() + 1, bar.top() + 1, (bar.width() - 2) * progress_ / 100, bar.height() - 2),
        QColor(0x2f, 0xb0, 0x5a));
    painter->setPen(Qt::white);
    painter->setFont(Face(11, false));
    // The value sits 8 px right of the bar and is centred on it vertically.
    painter->drawText(QRect(bar.right() + 8, bar.top() - 3, 60, bar.height() + 6),
                      Qt::AlignLeft | Qt::AlignVCenter, ValueText());
}
