#pragma once
// The confirmation before a channel's equaliser is reset to its default bands.

#include "LDialogFrame.h"

class QLabel;
class QPushButton;

class TfmPeqRst : public LDialogFrame {
    Q_OBJECT
  public:
    explicit TfmPeqRst(QWidget* parent = nullptr);

    // The channel to reset; 0 until the first call.
    void SetChannel(int channel) { channel_ = channel; }
    int Channel() const { return channel_; }
    // Hides the dialog, resets the channel (below 12 only) and closes it.
    void btnOKClick();
    // Closes the dialog; nothing changes.
    void btnExitClick();

    QLabel* lbReset;
    QPushButton* btnOK;
    QPushButton* btnCancel;

  protected:
    void FormShow() override;
    void reject() override { btnExitClick(); }

  private:
    int channel_ = 0;
};

extern TfmPeqRst* fmPeqRst;
