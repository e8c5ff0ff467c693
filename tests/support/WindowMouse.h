#pragma once
// The mouse as a window delivers it: a press goes to the widget drawn at that
// point of the window (a widget transparent for the mouse passes it to the
// one below), and the moves and the release while the button is held go to
// the widget that took the press. Points are in the window's coordinates.

#include <QTest>
#include <QWidget>

namespace testsupport {

class WindowMouse {
  public:
    explicit WindowMouse(QWidget& window) : window_(window) {}

    // The widget that a press at the point reaches first.
    QWidget* At(QPoint p) const { return window_.childAt(p); }
    QWidget* Target() const { return target_; }

    void Press(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        target_ = At(p);
        button_ = button;
        if (target_ != nullptr) QTest::mousePress(target_, button, {}, Local(p));
    }
    void Move(QPoint p) {
        if (target_ != nullptr) QTest::mouseMove(target_, Local(p));
    }
    void Release(QPoint p) {
        if (target_ != nullptr) QTest::mouseRelease(target_, button_, {}, Local(p));
        target_ = nullptr;
    }
    // Press, move by `by` in two steps, release: a drag as a hand makes it.
    void Drag(QPoint from, QPoint by) {
        Press(from);
        Move(from + by / 2);
        Move(from + by);
        Release(from + by);
    }

  private:
    QPoint Local(QPoint p) const { return target_->mapFrom(&window_, p); }
    QWidget& window_;
    QWidget* target_ = nullptr;
    Qt::MouseButton button_ = Qt::LeftButton;
};

}  // namespace testsupport
