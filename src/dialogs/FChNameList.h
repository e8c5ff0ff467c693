#pragma once
// All twelve channel names in one window; "Set" applies the changed ones.

#include <array>

#include "LDialogFrame.h"

class QLineEdit;

class TfmChNameList : public LDialogFrame {
    Q_OBJECT
  public:
    explicit TfmChNameList(QWidget* parent = nullptr);

    // Channel 0..11 (InA..InD, Out1..Out8): its box.
    QLineEdit* Box(int channel) const { return boxes_[std::size_t(channel)]; }

    // Applies each changed name in channel order, one name packet each, then closes.
    void btnOKClick();
    void btnCancelClick();

    QPushButton* btnOK;
    QPushButton* btnCancel;

  protected:
    void FormShow() override;

  private:
    std::array<QLineEdit*, 12> boxes_{};
};

extern TfmChNameList* fmChNameList;
