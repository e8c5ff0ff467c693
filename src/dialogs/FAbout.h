#pragma once
// The about box: product name and version as fixed texts; only the caption
// follows the language.

#include "LDialogFrame.h"

class TfmAbout : public LDialogFrame {
    Q_OBJECT
  public:
    explicit TfmAbout(QWidget* parent = nullptr);

    QLabel* ProductName;
    QLabel* Version;
    QPushButton* btnOK;

  protected:
    void FormShow() override;
};

extern TfmAbout* fmAbout;
