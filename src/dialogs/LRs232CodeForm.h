#pragma once
// The external control code reference: the user picks a command type, a
// device ID and up to three values, and the window shows the 9-byte code as 18
// hexadecimal digits to be copied into a room controller or touch panel. It
// sends nothing and touches neither the model nor the link. The code text in
// edRemoteCtrl is the state: every handler splices its own digits into it.
//
// The English and the Chinese copy (TfmRs232CmdEnglish, TfmRs232Cmd) are
// this form with the captions of their language.

#include <QHash>
#include <array>

#include "LDialogFrame.h"
#include "LRs232CodeTables.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

class LRs232CodeForm : public LDialogFrame {
    Q_OBJECT
  public:
    LRs232CodeForm(ostrel::rs232::Language language, const char* objectName,
                   QWidget* parent = nullptr);

    // A value list (or cbId) by name; null for an unknown name.
    QComboBox* List(const QString& name) const { return lists_.value(name); }
    // The list at the front of value row 1..3, the one the user sees.
    QComboBox* FrontList(int row) const;
    QString Code() const;

    void cbTypeChange();
    void cbIdChange();
    void cb1InOutSelChange();
    void cb1FactoryUserSelChange();
    // Every other list with a handler: one byte (or the volume's two) at its row.
    void ValueListChange(QComboBox* list);
    void ckb2In1Click(QObject* sender);

    QGroupBox* gbCommand;
    QLabel* lbType;
    QComboBox* cbType;
    QLabel* lbId;
    QComboBox* cbId = nullptr;
    QGroupBox* gbParameter;
    std::array<QLabel*, 3> lbValue{};
    QGroupBox* gbMatrix;
    std::array<QCheckBox*, 8> ckb2In{};
    QLabel* lbRemoteCtrl;
    QLineEdit* edRemoteCtrl;
    QLabel* lbInformation;

  private:
    void BringToFront(const char* name);
    void SetIndex(const char* name, int index);
    void CallChange(const char* name);
    void WriteDigits(int position, const std::string& digits);

    QHash<QString, QComboBox*> lists_;
    std::uint16_t inputMask_ = 0;  // the check boxes' inputs, bit = Tag
};
