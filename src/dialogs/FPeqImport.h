#pragma once
// The report of a filter import before it is applied: per band the file's
// values and the processor's, the preamp's gain change and the largest
// difference the rounding makes; a check box to reset the bands the file
// leaves out. OK applies it through the host, Cancel changes nothing.

#include "LDialogFrame.h"
#include "LPeqImport.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

class TfmPeqImport : public LDialogFrame {
    Q_OBJECT
  public:
    explicit TfmPeqImport(QWidget* parent = nullptr);

    // The import to report, and the text and options it was read from (the
    // choice of the processor's own values reads it again); shown at the next showing.
    void SetImport(const ostrel::PeqImport& import, const std::string& text = {},
                   const ostrel::PeqImportOptions& options = {});
    const ostrel::PeqImport& Import() const { return import_; }
    // Applies the import (and the reset of the other bands when ticked) and closes.
    void btnOKClick();
    // Closes the dialog; nothing changes.
    void btnCancelClick();

    QLabel* lbChannel;
    QTableWidget* tbBands;
    QLabel* lbPreamp;
    QLabel* lbDifference;
    QLabel* lbNotes;
    QCheckBox* cbProcessorValues;
    QCheckBox* cbResetRest;
    QPushButton* btnOK;
    QPushButton* btnCancel;

  protected:
    void FormShow() override;
    void reject() override { btnCancelClick(); }

  private:
    void FillRows();
    void FillFigures();
    // The choice of the processor's own values: the text read again.
    void cbProcessorValuesClick();
    ostrel::PeqImport import_;
    std::string text_;
    ostrel::PeqImportOptions options_;
};

extern TfmPeqImport* fmPeqImport;
