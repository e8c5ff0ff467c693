#include "LVclControls.h"

#include <QKeyEvent>
#include <QVariant>
#include <QWheelEvent>

namespace ostrel {

int GetTag(const QObject* control) {
    if (!control) return 0;
    const QVariant v = control->property(kTagProperty);
    return v.isValid() ? v.toInt() : 0;
}

void SetTag(QObject* control, int tag) {
    if (control) control->setProperty(kTagProperty, tag);
}

}  // namespace ostrel

TCurvyEdit::TCurvyEdit(QWidget* parent) : QLineEdit(parent) {}

void TCurvyEdit::keyPressEvent(QKeyEvent* e) {
    emit OnKeyDown(this, e->key(), e->modifiers());
    // Enter is the handler's; the box must not pass it on to a default button.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TCurvyEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    emit OnEnter(this);
}

void TCurvyEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    emit OnExit(this);
}

TAdvTrackBar::TAdvTrackBar(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent) {
    connect(this, &QSlider::valueChanged, this, [this](int) {
        if (!settingFromCode_) emit OnChange(this);
    });
}

void TAdvTrackBar::SetPosition(int position) {
    if (position == value()) return;
    settingFromCode_ = true;
    setValue(position);  // clamps to the range
    settingFromCode_ = false;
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

TRzComboBox::TRzComboBox(QWidget* parent) : QComboBox(parent) {}

void TRzComboBox::wheelEvent(QWheelEvent* e) {
    if (ignoreWheel_) {
        e->accept();
        return;
    }
    QComboBox::wheelEvent(e);
}

TUpDown::TUpDown(QWidget* parent) : QSpinBox(parent) {
    setWrapping(false);
    connect(this, &QSpinBox::valueChanged, this, [this](int v) { emit OnChanging(this, v); });
}
