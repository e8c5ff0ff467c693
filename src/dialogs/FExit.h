#pragma once
// The exit confirmation: the only road by which the program ends.

#include "LDialogFrame.h"
#include "LMainDialogs.h"

class TfmExit : public LDialogFrame, public ostrel::LExitConfirm {
    Q_OBJECT
  public:
    explicit TfmExit(QWidget* parent = nullptr);

    // The main window's close request: shows the dialog without blocking, or
    // brings it forward when it is already up.
    void ShowNonModal();
    // The Exit menu item shows it modally, the close request not.
    void ShowExit(bool modal) override;
    // Sends the end command 0x11 (urgent; nothing without a link), marks the
    // exit as confirmed and asks the main window to close, which ends the
    // program. The dialog itself stays up until then.
    void btnOKClick();
    // Closes the dialog and withdraws the confirmation.
    void btnExitClick();

    QLabel* lbExit;
    QPushButton* btnOK;
    QPushButton* btnCancel;

  protected:
    void FormShow() override;
    // Escape (or the window manager's close) counts as Cancel.
    void reject() override { btnExitClick(); }
};

extern TfmExit* fmExit;
