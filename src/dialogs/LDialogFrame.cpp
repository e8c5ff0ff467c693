#include "LDialogFrame.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLinearGradient>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <initializer_list>

#include "LDeferredStyleSheet.h"
#include "LDialogHost.h"
#include "LLanguage.h"
#include "LVclControls.h"

QString LangText(std::string_view key) {
    if (ostrel::dialogHost != nullptr) return ostrel::dialogHost->GetLangString(key);
    return EnglishLangText(key);
}

QString EnglishLangText(std::string_view key) {
    const std::string_view text = ostrel::LookupLangString(ostrel::EnglishTable(), key);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

LDialogFrame::LDialogFrame(TitleBar titleBar, QWidget* parent) : QDialog(parent) {
    setWindowFlags(FrameFlags(titleBar));
    setAutoFillBackground(false);
}

Qt::WindowFlags LDialogFrame::FrameFlags(TitleBar titleBar) {
    // Customised, so that no minimise or maximise button is added.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (titleBar == TitleBar::CloseBox)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}

namespace {

// The window's own buttons: a window it has opened as a child (the preset
// list's name dialog) keeps its buttons to itself.
QList<QPushButton*> OwnButtons(const QWidget* window) {
    QList<QPushButton*> own;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->window() == window) own.push_back(b);
    return own;
}

QPushButton* FirstNamed(const QWidget* window, std::initializer_list<const char*> names) {
    const QList<QPushButton*> own = OwnButtons(window);
    for (const char* name : names)
        for (QPushButton* b : own)
            if (b->objectName() == QLatin1String(name)) return b;
    return nullptr;
}

// True when `window` is `owner` or one of the windows it has opened.
bool OpenedBy(const QWidget* window, const QWidget* owner) {
    for (const QWidget* w = window; w != nullptr; w = w->parentWidget())
        if (w == owner) return true;
    return false;
}

// The window a dialog is shown from: the active window where it takes input
// (a window the modal window on top has opened, the name dialog over its
// preset list), else the modal window on top, else the active one, else the
// program's main window.
QWidget* Opener(const QWidget* dialog) {
    const auto usable = [dialog](QWidget* w) {
        if (w == nullptr) return false;
        w = w->window();
        if (w == dialog || !w->isVisible()) return false;
        // Never a window that is itself a dialog of this one.
        const QWindow* handle = w->windowHandle();
        return handle == nullptr || handle->transientParent() != dialog->windowHandle();
    };
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* active = QApplication::activeWindow();
    if (modal != nullptr && usable(active) && OpenedBy(active, modal)) return active->window();
    for (QWidget* w : {modal, active})
        if (usable(w)) return w->window();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) != nullptr && usable(w)) return w;
    return nullptr;
}

}  // namespace

QPushButton* LDialogFrame::ConfirmButton() const {
    if (QPushButton* b = FirstNamed(this, {"btnOK", "RzBmpButton1", "bnSet"})) return b;
    // A window that acts on each change: its one button closes it.
    const QList<QPushButton*> buttons = OwnButtons(this);
    if (buttons.size() == 1 && buttons.front()->objectName() == QLatin1String("bnExit"))
        return buttons.front();
    return nullptr;
}

QPushButton* LDialogFrame::WithdrawButton() const {
    return FirstNamed(this, {"btnCancel", "bnCancel", "btnExit", "bnExit"});
}

void LDialogFrame::ConfirmOnlyFrom(QWidget* entry) {
    confirmRestricted_ = true;
    confirmEntry_ = entry;
}

void LDialogFrame::keyPressEvent(QKeyEvent* event) {
    QPushButton* button = nullptr;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const QWidget* focus = focusWidget();
    switch (plain ? event->key() : 0) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!confirmRestricted_ || (confirmEntry_ != nullptr && focus == confirmEntry_))
                button = ConfirmButton();
            if (button == nullptr && confirmRestricted_) {
                // Swallowed: not even a default button of Qt's own acts.
                event->accept();
                return;
            }
            break;
        case Qt::Key_Space:
            // Only while the window itself has the keys: a box or a list takes its own.
            if (!confirmRestricted_ && (focus == nullptr || focus == this))
                button = ConfirmButton();
            break;
        case Qt::Key_Escape:
            button = WithdrawButton();
            break;
        default:
            break;
    }
    if (button == nullptr) {
        QDialog::keyPressEvent(event);
        return;
    }
    if (button->isVisible() && button->isEnabled()) button->click();
    event->accept();
}

QPushButton* LDialogFrame::MakeButton(const char* name, QWidget* parent, int sidePadding) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    // Bitmap buttons: no focus rectangle, caption over the picture, up /
    // hot / down pictures.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setMinimumSize(88, 30);
    // The sheet waits for the dialog to show (setVisible): showing the main
    // window polishes the hidden dialogs' widgets, without their sheets so.
    ostrel::SetStyleSheetWhenShown(
        button,
        QStringLiteral("QPushButton { color: black; border: 1px solid #46505a; border-radius: 4px;"
                       " padding: 4px %1px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                       " stop:0 #fdfdfd, stop:0.45 #e4e8ec, stop:1 #aeb8c2); }"
                       "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                       " stop:0 #ffffff, stop:0.45 #e6f0fa, stop:1 #98bce2); }"
                       "QPushButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                       " stop:0 #9aa4ae, stop:1 #d2d8de); padding-top: 5px; }")
            .arg(sidePadding));
    return button;
}

QPushButton* LDialogFrame::MakeNarrowButton(const char* name, QWidget* parent) {
    QPushButton* button = MakeButton(name, parent, 4);
    button->setMinimumWidth(70);
    return button;
}

QGroupBox* LDialogFrame::MakeGroupBox(const char* name, QWidget* parent) {
    auto* group = new QGroupBox(parent);
    group->setObjectName(QLatin1String(name));
    ostrel::SetStyleSheetWhenShown(
        group, QStringLiteral("QGroupBox { background-color: rgb(%1, %1, %1);"
                              " border: 1px solid #7c848c; border-radius: 3px; }")
                   .arg(kGroupGrey));
    return group;
}

QLabel* LDialogFrame::MakeInfoSymbol(QWidget* parent) {
    auto* symbol = new QLabel(parent);
    symbol->setObjectName(QStringLiteral("imInformation"));
    symbol->setPixmap(
        parent->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    symbol->setAlignment(Qt::AlignCenter);
    return symbol;
}

QVBoxLayout* LDialogFrame::BuildGroupColumn(QGroupBox*& group, QMargins margins, int spacing,
                                            bool fixedSize) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    if (fixedSize) outer->setSizeConstraint(QLayout::SetFixedSize);
    group = MakeGroupBox("GroupBox1", this);
    outer->addWidget(group);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    return column;
}

QLabel* LDialogFrame::AddMessageRow(QVBoxLayout* column, QWidget* group, const char* name,
                                    const QString& text) {
    auto* message = new QHBoxLayout;
    message->addWidget(MakeInfoSymbol(group));
    auto* label = new QLabel(text, group);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    message->addWidget(label, 1);
    column->addLayout(message);
    return label;
}

QHBoxLayout* LDialogFrame::AddCentredButtons(QVBoxLayout* column,
                                             std::initializer_list<QPushButton*> buttons,
                                             int spacing) {
    auto* row = new QHBoxLayout;
    if (spacing >= 0) row->setSpacing(spacing);
    row->addStretch();
    for (QPushButton* b : buttons) row->addWidget(b);
    row->addStretch();
    column->addLayout(row);
    return row;
}

QLabel* LDialogFrame::BuildMessageBody(const char* labelName, const QString& text,
                                       const char* okName, const char* cancelName, QPushButton*& ok,
                                       QPushButton*& cancel) {
    QGroupBox* group = nullptr;
    QVBoxLayout* column = BuildGroupColumn(group, {16, 14, 16, 12}, 14, false);
    QLabel* label = AddMessageRow(column, group, labelName, text);
    ok = MakeButton(okName, group);
    cancel = MakeButton(cancelName, group);
    AddCentredButtons(column, {ok, cancel}, 18);
    return label;
}

int LDialogFrame::TitleWidth() const {
    QFont f = QApplication::font();
    f.setBold(true);  // title bars draw their caption bold
    return QFontMetrics(f).horizontalAdvance(windowTitle()) + kTitleChrome;
}

void LDialogFrame::FitTitle() {
    const int need = TitleWidth();
    if (width() >= need) return;
    // Wider, with the controls kept in the middle.
    const int shift = (need - width()) / 2;
    if (layout() == nullptr)
        for (auto* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            child->move(child->x() + shift, child->y());
    if (maximumWidth() < need) setMaximumWidth(need);
    setMinimumWidth(need);
    resize(need, height());
}

void LDialogFrame::setVisible(bool visible) {
    // Before the dialog lays itself out for showing: its widgets' sizes are
    // those of their faces.
    if (visible) ostrel::GiveWaitingStyleSheets(this);
    QDialog::setVisible(visible);
}

void LDialogFrame::showEvent(QShowEvent* event) {
    // A dialog of the window it comes from: it stays above that window and
    // is not minimised on its own (before the window maps, the platform reads
    // it then).
    if (parentWidget() == nullptr) {
        winId();
        windowHandle()->setTransientParent(nullptr);
        if (QWidget* from = Opener(this)) {
            from->winId();
            windowHandle()->setTransientParent(from->windowHandle());
        }
    }
    FormShow();
    // Its drop-downs and sliders follow the main window's wheel rule.
    ostrel::KeepTheWheelForTheFocus(*this);
    if (layout() != nullptr) layout()->activate();
    FitTitle();
    if (QScreen* where = screen()) {
        QRect frame = rect();
        frame.moveCenter(where->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

void LDialogFrame::paintEvent(QPaintEvent* event) {
    // imBase: the background picture, stretched over the client area.
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0.0, QColor(0x4a, 0x5a, 0x6e));
    gradient.setColorAt(1.0, QColor(0x1c, 0x24, 0x2e));
    painter.fillRect(rect(), gradient);
    QDialog::paintEvent(event);
}
