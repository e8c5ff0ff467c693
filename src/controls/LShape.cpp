#include "LShape.h"

#include <QPainter>

LShape::LShape(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LShape::SetBrushColor(const QColor& colour) {
    if (brush_ == colour) return;
    brush_ = colour;
    update();
}

void LShape::SetPenColor(const QColor& colour) {
    if (pen_ == colour) return;
    pen_ = colour;
    update();
}

void LShape::paintEvent(QPaintEvent*) {
    // The outline is one pixel of the window on every side, at whatever
    // scale the screen draws: filled, not stroked. At a scale of 2 a stroked
    // outline ends a device pixel short of the right and bottom edges, and
    // what lies under the shape shows there.
    QPainter painter(this);
    painter.fillRect(rect(), pen_);
    painter.fillRect(rect().adjusted(1, 1, -1, -1), brush_);
}
