#include "LPeqChildren.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QValidator>
#include <QWheelEvent>
#include <algorithm>

#include "LPeqEditorTables.h"
#include "LVclControls.h"
#include "MyPEQBase.h"

namespace {

// The typing limit of a value box. QLineEdit::setMaxLength would also cut the
// texts that the box writes itself ("20.16KHz" has 8 characters), so the limit
// refuses only input that makes the text longer than 7 characters. The text
// before the change is the one last reported by textChanged.
class MaxCharsValidator : public QValidator {
  public:
    explicit MaxCharsValidator(QLineEdit* edit) : QValidator(edit) {
        connect(edit, &QLineEdit::textChanged, this,
                [this](const QString& text) { length_ = text.size(); });
    }
    State validate(QString& input, int&) const override {
        const bool grows = input.size() > length_;
        return grows && input.size() > ostrel::kPeqValueMaxChars ? Invalid : Acceptable;
    }

  private:
    qsizetype length_ = 0;
};

}  // namespace

PeqValueEdit::PeqValueEdit(TMyPEQBase* box, Kind kind, int row)
    : QLineEdit(box), box_(box), kind_(kind), row_(row) {
    setAlignment(Qt::AlignCenter);
    setValidator(new MaxCharsValidator(this));
}

void PeqValueEdit::keyPressEvent(QKeyEvent* event) {
    const bool enter = ostrel::IsEnterKey(event->key());
    if (!enter || box_ == nullptr) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    switch (kind_) {
        case kFreq:
            box_->FrequencyKeyDown(this, event->key());
            break;
        case kQ:
            box_->QfactorKeyDown(this, event->key());
            break;
        case kGain:
            box_->GainKeyDown(this, event->key());
            break;
    }
}

void PeqValueEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Another window, a popup or the menu taking the focus is not leaving the
    // box: the focus comes back here afterwards. A box left untouched keeps
    // the editor's own text, and the band stays as it is.
    if (!ostrel::LeavingIsAnEntry(*this, event->reason()) || box_ == nullptr) return;
    switch (kind_) {
        case kFreq:
            box_->FrequencyExit(this);
            break;
        case kQ:
            box_->QfactorExit(this);
            break;
        case kGain:
            box_->GainExit(this);
            break;
    }
}

void PeqValueEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    if (box_ == nullptr) return;
    const QPoint at = event->position().toPoint();
    box_->EditMouseDown(this, event->button(), event->modifiers(), at.x(), at.y());
}

PeqUpDown::PeqUpDown(int minimum, int maximum, int position, int row, QWidget* parent)
    : QWidget(parent), min_(minimum), max_(maximum), position_(position), row_(row) {
    // A click does not take the focus from the value box; the editor gives
    // the focus to the spin button itself after it has handled the click.
    setFocusPolicy(Qt::NoFocus);
}

void PeqUpDown::SetPosition(int position) {
    position = std::clamp(position, min_, max_);
    if (position == position_) return;
    position_ = position;
}

void PeqUpDown::Step(bool up) {
    position_ = std::clamp(position_ + (up ? 1 : -1), min_, max_);
    emit clicked(up);
}

void PeqUpDown::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int half = height() / 2;
    const QRect halves[2] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
    for (int i = 0; i < 2; ++i) {
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = halves[i];
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = halves[i].adjusted(4, 2, -4, -2);
        style()->drawPrimitive(i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
                               &arrow, &painter, this);
    }
}

void PeqUpDown::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    Step(event->position().y() < height() / 2.0);
}

void PeqUpDown::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
        Step(event->key() == Qt::Key_Up);
    else
        QWidget::keyPressEvent(event);
}

PeqTypeList::PeqTypeList(TMyPEQBase* box, int row) : QComboBox(box), box_(box), row_(row) {
    setFocusPolicy(Qt::StrongFocus);  // the wheel gives no focus
}

void PeqTypeList::wheelEvent(QWheelEvent* event) {
    if (ostrel::WheelGoesToPage(*this, event)) return;
    bool handled = false;
    if (box_ != nullptr)
        box_->PeqTypeMouseWheel(this, event->modifiers(), event->angleDelta().y(),
                                event->globalPosition().toPoint(), handled);
    if (handled) {
        event->accept();
        return;
    }
    QComboBox::wheelEvent(event);
}
