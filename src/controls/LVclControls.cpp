/*
 * Helpers and widget subclasses that shape how Qt controls take input. They provide an integer tag
 * stored as a property, focus rules that decide when leaving a box counts as an entry, and a wheel
 * rule that keeps the wheel away from controls without the focus. KeepTheWheelForTheFocus puts one
 * shared WheelRule on a window's combo boxes, spin boxes and sliders; the subclasses make the same
 * check in their own wheelEvent. TCurvyEdit reports keys, entry and exit through signals,
 * TAdvTrackBar and TUpDown signal value changes, and TUpDown draws and repeats its own two arrows.
 */
#include "LVclControls.h"

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVariant>
#include <QWheelEvent>
#include <algorithm>

namespace ostrel {

int GetTag(const QObject* control) {
    if (!control) return 0;
    const QVariant v = control->property(kTagProperty);
    // A control without the property reads as tag 0, as does a null control.
    return v.isValid() ? v.toInt() : 0;
}

void SetTag(QObject* control, int tag) {
    if (control) control->setProperty(kTagProperty, tag);
}

bool LeavesTheControl(Qt::FocusReason reason) {
    // Focus that moves because the window was activated or a popup or menu opened does not count:
    // the user has not gone to another control.
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
           reason != Qt::MenuBarFocusReason;
}

bool LeavingIsAnEntry(const QLineEdit& box, Qt::FocusReason reason) {
    // setText clears the flag, so every text the program writes counts as untouched.
    return LeavesTheControl(reason) && box.isModified();
}

bool WheelGoesToPage(const QWidget& control, QWheelEvent* e) {
    if (control.hasFocus()) return false;
    // Once ignored, the event goes on to the parent widgets, so the page scrolls.
    e->ignore();
    return true;
}

namespace {

constexpr const char* kWheelRuleName = "wheelRule";

// Stops the wheel before a control without the focus; ignored, the notch goes
// on to the parents as it does from the program's own controls.
class WheelRule : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Only wheel events on widgets are judged; everything else passes untouched.
        if (e->type() != QEvent::Wheel || !watched->isWidgetType()) return false;
        return WheelGoesToPage(*static_cast<QWidget*>(watched), static_cast<QWheelEvent*>(e));
    }
};

bool TurnsWithTheWheel(const QWidget* w) {
    // Not QAbstractSlider: a scroll bar is a list's own wheel.
    return qobject_cast<const QComboBox*>(w) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(w) != nullptr ||
           qobject_cast<const QSlider*>(w) != nullptr;
}

}  // namespace

void KeepTheWheelForTheFocus(QWidget& window) {
    auto* rule =
        window.findChild<QObject*>(QLatin1String(kWheelRuleName), Qt::FindDirectChildrenOnly);
    if (rule == nullptr) {
        rule = new WheelRule(&window);
        rule->setObjectName(QLatin1String(kWheelRuleName));
    }
    // findChildren searches all descendants, so controls in nested panels are covered. Controls
    // created later are covered only when this runs again.
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (!TurnsWithTheWheel(control)) continue;
        control->installEventFilter(rule);  // once: installing again only moves it first
        // With WheelFocus a control would take the focus on the wheel event itself, and the
        // filter's focus check would then let the turn through.
        if (control->focusPolicy() == Qt::WheelFocus) control->setFocusPolicy(Qt::StrongFocus);
    }
}

}  // namespace ostrel

TCurvyEdit::TCurvyEdit(QWidget* parent) : QLineEdit(parent) {}

void TCurvyEdit::keyPressEvent(QKeyEvent* e) {
    // The handler sees every key first, Enter included, before the box acts on it.
    emit OnKeyDown(this, e->key(), e->modifiers());
    // Enter is the handler's; the box must not pass it on to a default button.
    if (ostrel::IsEnterKey(e->key())) {
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TCurvyEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    // OnEnter fires for focus from a click, Tab or code, not when the window is merely
    // reactivated.
    if (ostrel::LeavesTheControl(e->reason())) emit OnEnter(this);
}

void TCurvyEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    // OnExit fires only when the user has edited the text since it was last set.
    if (ostrel::LeavingIsAnEntry(*this, e->reason())) emit OnExit(this);
}

TAdvTrackBar::TAdvTrackBar(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent) {
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QSlider::valueChanged, this, [this](int) {
        // User moves and the slider's own steps emit OnChange here; SetPosition raises the flag so
        // that it emits just once itself.
        if (!settingFromCode_) emit OnChange(this);
    });
}

void TAdvTrackBar::wheelEvent(QWheelEvent* e) {
    if (ostrel::WheelGoesToPage(*this, e)) return;
    QSlider::wheelEvent(e);
}

void TAdvTrackBar::SetPosition(int position) {
    if (position == value()) return;
    settingFromCode_ = true;
    setValue(position);  // clamps to the range
    settingFromCode_ = false;
    // OnChange fires once for any requested change, even when clamping leaves the value where it
    // was.
    emit OnChange(this);
}

TRzBmpButton::TRzBmpButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    setFocusPolicy(Qt::TabFocus);
}

void TRzBmpButton::SetDown(bool down) {
    if (isCheckable()) {
        setChecked(down);  // toggled() only; clicked() is the user's
    } else {
        setDown(down);
    }
}

TRzComboBox::TRzComboBox(QWidget* parent) : QComboBox(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void TRzComboBox::wheelEvent(QWheelEvent* e) {
    if (ostrel::WheelGoesToPage(*this, e)) return;
    // ignoreWheel_ swallows the wheel even with the focus: accepted, the event neither turns the
    // box nor scrolls the page.
    if (ignoreWheel_) {
        e->accept();
        return;
    }
    QComboBox::wheelEvent(e);
}

TUpDown::TUpDown(QWidget* parent) : QWidget(parent), repeat_(new QTimer(this)) {
    setFocusPolicy(Qt::TabFocus);
    // A held arrow repeats after a pause, as the platform's up-down did.
    connect(repeat_, &QTimer::timeout, this, [this] {
        // The first repeat waits the 400 ms set on press; each later step comes after 60 ms.
        repeat_->setInterval(60);
        if (pressed_ != 0) stepBy(pressed_);
    });
}

void TUpDown::setRange(int min, int max) {
    min_ = min;
    // A max below min becomes min: setRange(5, 2) gives 5..5.
    max_ = std::max(min, max);
    // Pulling the value into the new range emits OnChanging if the value moves.
    SetPosition(std::clamp(value_, min_, max_));
}

void TUpDown::SetPosition(int p) {
    p = std::clamp(p, min_, max_);
    if (p == value_) return;
    value_ = p;
    update();
    // Emits only on a real change, after the clamp.
    emit OnChanging(this, p);
}

void TUpDown::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int half = height() / 2;
    const QRect halves[2] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
    for (int k = 0; k < 2; ++k) {
        const int arrow = k == 0 ? 1 : -1;
        QStyleOptionButton b;
        b.initFrom(this);
        b.rect = halves[k];
        if (pressed_ == arrow) b.state |= QStyle::State_Sunken;
        // An arrow at its end of the range is drawn disabled: it does nothing.
        const bool live = isEnabled() && (arrow > 0 ? value_ < max_ : value_ > min_);
        if (!live) b.state &= ~QStyle::State_Enabled;
        if (!live) b.palette.setCurrentColorGroup(QPalette::Disabled);
        style()->drawControl(QStyle::CE_PushButtonBevel, &b, &painter, this);
        QStyleOption a = b;
        // The arrow glyph is inset 3 px on each side and 2 px at top and bottom.
        a.rect = halves[k].adjusted(3, 2, -3, -2);
        style()->drawPrimitive(
            arrow > 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &a, &painter,
            this);
    }
}

void TUpDown::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    pressed_ = ArrowAt(e->position().toPoint());
    // The first step happens on the press itself; the timer then repeats it while pressed_ stays
    // nonzero.
    stepBy(pressed_);
    repeat_->setInterval(400);
    repeat_->start();
    update();
}

void TUpDown::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    pressed_ = 0;
    repeat_->stop();
    update();
}

void TUpDown::keyPressEvent(QKeyEvent* e) {
    if (e->key() != Qt::Key_Up && e->key() != Qt::Key_Down) return QWidget::keyPressEvent(e);
    stepBy(e->key() == Qt::Key_Up ? 1 : -1);
    update();
}

void TUpDown::wheelEvent(QWheelEvent* e) {
    if (ostrel::WheelGoesToPage(*this, e)) return;
    const int dy = e->angleDelta().y();
    // One step per event whatever the delta: a full notch and a small touchpad delta both move by
    // one.
    if (dy != 0) stepBy(dy > 0 ? 1 : -1);
    update();
    e->accept();
}

void TUpDown::changeEvent(QEvent* e) {
    // A disabled up-down lets go of a held arrow.
    if (e->type() == QEvent::EnabledChange && !isEnabled()) {
        // A disabled widget gets no mouse release, so without this the timer would keep stepping.
        pressed_ = 0;
        repeat_->stop();
    }
    QWidget::changeEvent(e);
}
