#pragma once
// The one owner of the rule that ties the preset name dialog (FStoreName) to
// the store or recall list it was opened from (LPresetList):
// - it opens over the list with the keys, with or without a window manager
//   (a bare X display hands a new window no keys: the program takes them);
// - it stays directly above its list, never above other programs, whatever
//   the user clicks: a window manager raises a clicked modal list with its
//   owner's whole family and may put the list over its own name dialog
//   (openbox, on a click on the main window the list blocks or on its title
//   bar), and the program hears nothing of it unless the keys move;
// - when the list is given the keys other than by a click on the list
//   itself (a click on the main window it blocks, whose keys Qt hands on to
//   the list, or on a title bar; the keyboard), they go on to the dialog; a
//   click on the list leaves them there;
// - it closes with the list, however the list closes (Cancel, Escape, the
//   window's own close, the dialog's OK); a list the desktop merely hides
//   keeps it.
// The name dialog owns one (TfmStoreName::overList); the lists open the
// dialog through it.

#include <QObject>
#include <functional>

#include "WindowManager.h"

class QDialog;
class QWidget;

class LNameDialogOverList : public QObject {
    Q_OBJECT
  public:
    // `dialog`: the name dialog. `entryReady`: readies its entry once it has
    // the keys (in store mode the name, focused and selected).
    LNameDialogOverList(QDialog& dialog, std::function<void()> entryReady);

    // Shows the dialog over `list`, which is shown modally, in front of it
    // with the keys. Open over it already (chosen again, retargeted), the
    // dialog comes forward keeping what was typed there.
    void OpenOver(QDialog& list);
    // Open over `list`.
    bool IsOpenOver(const QWidget* list) const;
    // The list the dialog is open over; nullptr while it is closed.
    QDialog* List() const;
    // In front of its list again with the keys, keeping what was typed.
    void BringForward();

  protected:
    // The list's presses, activation and hiding, on every part of it.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Back above the list, raised but not activated: the keys stay where the
    // user put them.
    void KeepAbove();
    // The list came forward other than by a click on it: the dialog takes the
    // keys. True when it took them.
    bool TakeTheKeys();
    // The manager restacked the program's windows.
    void Restacked();
    // The server gave a window of the program the keys.
    void Focused(QWidget* window);

    QDialog& dialog_;
    std::function<void()> entryReady_;
    platform::StackingWatch stacking_;
    platform::FocusWatch focus_;
};
