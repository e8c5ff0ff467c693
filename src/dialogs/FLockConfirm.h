#pragma once
// The OK / Cancel question of the lock setup and panel-lock dialogs. Ask
// shows the question modally; the caller reads its own confirmation result
// afterwards (set through `answered`).

#include <cstdint>
#include <functional>

#include "LDialogFrame.h"

class TfmLockConfirm : public LDialogFrame {
    Q_OBJECT
  public:
    explicit TfmLockConfirm(QWidget* parent = nullptr);

    // Writes the question into lbMessage and shows the box modally; returns
    // once it is answered.
    void Ask(const QString& question);

    // Both lock dialogs' confirmation results to 1, then closes.
    void btnOKClick();
    // Both to 0, then closes (also the Escape key).
    void btnExitClick();

    // Hands the answer (1 OK, 0 Cancel) to both lock dialogs; the lock
    // dialog set wires it at start.
    std::function<void(std::uint8_t)> answered;

    QLabel* lbMessage;
    QPushButton* btnOK;
    QPushButton* btnCancel;

  public slots:
    void reject() override;

  protected:
    void FormShow() override;
};

extern TfmLockConfirm* fmLockConfirm;
