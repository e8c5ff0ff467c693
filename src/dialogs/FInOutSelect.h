#pragma once
// Interface selection: the physical interface of each input pair (analog,
// AES/EBU, Dante), of each output pair (analog, AES/EBU) and which output
// pairs feed the two Dante output pairs. Every pick is sent at once (0x5E)
// and shown beside the pair on the main window's matrix page; the model keeps
// what was last read from the processor.

#include <array>

#include "LDialogFrame.h"

class QComboBox;
class QGroupBox;
class QLabel;

class TfmInOutSelect : public LDialogFrame {
    Q_OBJECT
  public:
    explicit TfmInOutSelect(QWidget* parent = nullptr);

    // Shows the interface of one pair in the main window's label: group 0
    // inputs, 1 outputs (the Dante group and unknown pairs change nothing).
    void UpdateMainInterfaceLabel(int group, int pair, int selection);
    // Nonzero: the processor has the Dante option. The layout follows at the
    // next showing.
    void SetDanteAvailable(int value) { danteAvailable = value; }
    int DanteAvailable() const { return danteAvailable; }

    // Shared by the eight lists: 0x5E group, pair, selection, then the label.
    void cbInABSelChange(QObject* sender);
    void bnExitClick() { close(); }

    QGroupBox* gbInSelect;
    QGroupBox* gbOutSelect;
    QGroupBox* gbDanteOutSelect;
    QComboBox* cbInABSel;
    QComboBox* cbInCDSel;
    QComboBox* cbOut12Sel;
    QComboBox* cbOut34Sel;
    QComboBox* cbOut56Sel;
    QComboBox* cbOut78Sel;
    QComboBox* cbDanteOut12;
    QComboBox* cbDanteOut34;
    QPushButton* bnExit;

    // The window heights and exit button tops with and without the Dante group.
    static constexpr int kHeightDante = 425, kHeightNoDante = 335;
    static constexpr int kExitTopDante = 351, kExitTopNoDante = 260;

  protected:
    void FormShow() override;

  private:
    QComboBox* AddList(QGroupBox* group, const char* name, const char* label, int helpContext,
                       int tag, int row, const QStringList& items);
    void RefillInputList(QComboBox* list);
    int danteAvailable = 1;
};

extern TfmInOutSelect* fmInOutSelect;
