#pragma once
// The factory-default confirmation, shown only while connected.

#include <functional>

#include "LDialogFrame.h"

class TfmFactory : public LDialogFrame {
    Q_OBJECT
  public:
    explicit TfmFactory(QWidget* parent = nullptr);

    // Starts the factory-default sequence, then closes.
    void btnOKClick();
    // Only closes.
    void bnCancelClick();

    // The factory-default sequence: the host's StartFactoryDefault unless a
    // test puts another here.
    std::function<void()> startFactoryDefault;

    QLabel* lbMessage;
    QPushButton* btnOK;
    QPushButton* bnCancel;

  protected:
    void FormShow() override;
};

extern TfmFactory* fmFactory;
