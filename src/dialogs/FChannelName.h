#pragma once
// The name of one channel, opened from a channel-name label of the matrix page.

#include <string>

#include "LDialogFrame.h"

class QLineEdit;

class TfmChannelName : public LDialogFrame {
    Q_OBJECT
  public:
    explicit TfmChannelName(QWidget* parent = nullptr);

    // Channel 0..3 inputs A..D, 4..11 outputs 1..8; "InC :" or "Out5 :".
    void SetChannel(int index);
    // The name as shown (UTF-8): at most its first 8 characters, without
    // trailing blanks and carriage returns.
    void SetName(const std::string& name);
    int Channel() const { return channel; }

    void btnOKClick();
    void bnCancelClick();

    QLabel* lbChannelName;
    QLabel* lbChannel;
    QLineEdit* edName;
    QPushButton* btnOK;
    QPushButton* bnCancel;

  protected:
    void FormShow() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int channel = 0;
};

extern TfmChannelName* fmChannelName;
