#include "LGroupCaption.h"

#include <QPainter>
#include <QStyle>

namespace ostrel {

LGroupCaption::LGroupCaption(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // The text starts the gap's width in, so the ground on its left lies
    // inside the label too.
    setContentsMargins(kGap, 0, kGap, 0);
}

void LGroupCaption::paintEvent(QPaintEvent* event) {
    if (!text().isEmpty()) {
        const QRect textRect = style()->itemTextRect(
            fontMetrics(), contentsRect(), static_cast<int>(alignment()), isEnabled(), text());
        QPainter painter(this);
        painter.fillRect(
            QRect(textRect.left() - kGap, 0, textRect.width() + 2 * kGap, height()) & rect(),
            palette().color(QPalette::Window));
    }
    QLabel::paintEvent(event);
}

}  // namespace ostrel
