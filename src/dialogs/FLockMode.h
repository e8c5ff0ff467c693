#pragma once
// The lock mode question: One Time, Permanent or Cancel.

#include "LDialogFrame.h"

class TfmLockMode : public LDialogFrame {
    Q_OBJECT
  public:
    explicit TfmLockMode(QWidget* parent = nullptr);

    // Hides the LockMode menu item and releases the lock for this time.
    void btnOneTimeClick();
    void btnPermanentClick();
    void btnCancelClick();

    QLabel* lbExit;
    QPushButton* btnOneTime;
    QPushButton* btnPermanent;
    QPushButton* btnCancel;

  protected:
    void FormShow() override;
};

extern TfmLockMode* fmLockMode;
