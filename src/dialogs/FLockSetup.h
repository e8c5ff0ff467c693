#pragma once
// The machine lock setup: sets or deletes the administrator lock of the
// processor and leads to the panel-lock dialog. Opened from the Lock menu
// items; works without a connection (nothing is sent then).

#include <QTimer>
#include <cstdint>
#include <functional>

#include "LDialogFrame.h"

class QCheckBox;
class QLineEdit;

class TfmLockSetup : public LDialogFrame {
    Q_OBJECT
  public:
    explicit TfmLockSetup(QWidget* parent = nullptr);

    // The unit status reply's lock state byte (payload byte 9): nonzero when
    // the processor holds a lock, with lockbits::PanelSet when a user lock is
    // set.
    void SetLockState(std::uint8_t state) { lockState = state; }
    std::uint8_t GetLockState() const { return lockState; }
    // The confirmation dialog's answer: 1 OK, 0 Cancel.
    void SetConfirmResult(std::uint8_t result) { confirmResult = result; }
    // The administrator password typed (read by the panel-lock dialog's OK).
    QString AdminPasswordText() const;

    // What this dialog needs of the panel-lock dialog, handed over by the
    // lock dialog set at start: show it modally, and forget the lock flags it
    // keeps once the locks are deleted. And of the confirmation box: ask the
    // question, the answer coming back through SetConfirmResult.
    std::function<void()> showPanelLock;
    std::function<void()> clearPanelLockFlags;
    std::function<void(const QString&)> askConfirmation;

    void btnOKClick();
    void btnDeleteClick();
    void btnExitClick();
    void tmCloseTimer();

    QLineEdit* edName;
    QLabel* lblLockPassword;
    QCheckBox* cbPanelControl;
    QPushButton* btnOK;
    QPushButton* btnDelete;
    QPushButton* btnExit;
    QTimer tmClose;  // 100 ms after a lock is set: the disconnect

  protected:
    void FormShow() override;
    void hideEvent(QHideEvent* event) override;

  private:
    std::uint8_t lockState = 0;
    std::uint8_t confirmResult = 0;
    bool Confirm(const char* sidKey);
};

extern TfmLockSetup* fmLockSetup;
