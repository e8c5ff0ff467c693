#include "LNameDialogOverList.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <utility>

LNameDialogOverList::LNameDialogOverList(QDialog& dialog, std::function<void()> entryReady)
    : dialog_(dialog), entryReady_(std::move(entryReady)) {
    connect(&stacking_, &platform::StackingWatch::Restacked, this, &LNameDialogOverList::Restacked);
    connect(&focus_, &platform::FocusWatch::Focused, this, &LNameDialogOverList::Focused);
}

void LNameDialogOverList::OpenOver(QDialog& list) {
    // Every part of the list: a press on any of them (caption, column titles,
    // rows, its ground) may raise it over the dialog.
    list.installEventFilter(this);
    for (QWidget* part : list.findChildren<QWidget*>())
        if (part->window() == &list) part->installEventFilter(this);
    // A modal list blocks every window but its own children: the dialog
    // becomes a window of the list it serves.
    if (dialog_.parentWidget() != &list) dialog_.setParent(&list, dialog_.windowFlags());
    if (dialog_.isVisible()) {
        BringForward();
        return;
    }
    dialog_.show();
    // A window manager gives a window it maps the keys; without one they
    // would stay with the list. (Asking a manager as well would race the
    // user's next click: it hands the keys over when it gets to the request.)
    if (platform::ManagerRunning() == false) dialog_.activateWindow();
}

bool LNameDialogOverList::IsOpenOver(const QWidget* list) const {
    return list != nullptr && List() == list;
}

QDialog* LNameDialogOverList::List() const {
    return dialog_.isVisible() ? qobject_cast<QDialog*>(dialog_.parentWidget()) : nullptr;
}

void LNameDialogOverList::BringForward() {
    dialog_.raise();
    dialog_.activateWindow();
    if (entryReady_) entryReady_();
}

void LNameDialogOverList::KeepAbove() {
    if (List() != nullptr) dialog_.raise();
}

bool LNameDialogOverList::TakeTheKeys() {
    // Where the pointer is tells where the user clicked: the list comes
    // forward on the press, before the program hears of the click. Where
    // the platform cannot tell, the keys stay where it put them.
    QDialog* list = List();
    if (list == nullptr || platform::PointerOn(*list) != false) return false;
    BringForward();
    return true;
}

bool LNameDialogOverList::eventFilter(QObject* watched, QEvent* event) {
    QDialog* list = List();
    const auto* part = qobject_cast<QWidget*>(watched);
    if (list == nullptr || part == nullptr || part->window() != list) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            KeepAbove();
            break;
        case QEvent::WindowActivate:
            // Given the keys, the list comes forward with the dialog above
            // it; whether the keys go on to the dialog is Focused's to say.
            if (part == list) KeepAbove();
            break;
        case QEvent::Hide:
            // Closed by the program (a hide the desktop makes is spontaneous).
            if (part == list && !event->spontaneous()) dialog_.close();
            break;
        default:
            break;
    }
    return false;
}

void LNameDialogOverList::Focused(QWidget* window) {
    // The server gave the list the keys: a click elsewhere (on a window the
    // list blocks, whose keys Qt hands on to the list; on a title bar) or
    // the keyboard, unless the click was on the list. Qt tells nothing when
    // it held the list active already, as it does while the dialog has the
    // keys in its view and the server's not yet.
    if (window == List() && !TakeTheKeys()) KeepAbove();
}

void LNameDialogOverList::Restacked() {
    QDialog* list = List();
    if (list == nullptr) return;
    // The manager's stacking order tells: the dialog goes back directly
    // above its list.
    if (platform::StackedAbove(*list, dialog_) == true && !platform::RestackAbove(dialog_, *list))
        KeepAbove();
    // The click that made the manager restack while the list held the keys
    // hands them to the dialog, unless it was on the list. Only a click on
    // another window of ours moves them: one on another program's window
    // restacks too, and the keys are that program's then, though this
    // program may not have heard yet that the list lost them.
    if (QApplication::activeWindow() != list) return;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != list && w != &dialog_ && w->isVisible() && platform::PointerOn(*w) == true) {
            TakeTheKeys();
            return;
        }
}
