#pragma once
// A left click in the middle of a widget, as the mouse gives it: a press and
// a release sent to the widget (a disabled widget ignores both).

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace testsupport {

inline void MouseClick(QWidget* w) {
    if (w == nullptr) return;
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

}  // namespace testsupport
