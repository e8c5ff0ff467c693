#pragma once
// Source selection: for each of the 12 channels, its own signal or the sum of
// its pair (InA+InB, InC+InD, Out1+Out2, ...). Every pick goes to the model,
// which sends it at once; the only button closes the window.

#include <array>

#include "LDialogFrame.h"

class QComboBox;
class QGroupBox;

class TfmSourceSelect : public LDialogFrame {
    Q_OBJECT
  public:
    explicit TfmSourceSelect(QWidget* parent = nullptr);

    // The 12 lists' change: channel = the list's Tag, selection = its index.
    void cbInAChange(QObject* sender);
    void bnExitClick() { close(); }

    QGroupBox* gbInput;
    QGroupBox* gbOutput;
    // cbInA..cbInD, cbOut1..cbOut8 in channel order (Tag 0..11).
    std::array<QComboBox*, 12> lists{};
    QPushButton* bnExit;

  protected:
    // Caption and button text, then the lists from the source-sum mask.
    void FormShow() override;

  private:
    int filling = 0;  // 1 while FormShow fills the lists
};

extern TfmSourceSelect* fmSourceSelect;
