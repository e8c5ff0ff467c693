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
    QPainter painter(this);
    painter.setPen(pen_);
    painter.setBrush(brush_);
    painter.drawRect(0, 0, width() - 1, height() - 1);
}
