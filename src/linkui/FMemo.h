#pragma once
// The message list: a plain text window for notes while looking at the link.
// Nothing in the program writes into it.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TfmMemo : public QDialog {
    Q_OBJECT
  public:
    explicit TfmMemo(QWidget* parent = nullptr);
    ~TfmMemo() override;

    // Empties the text.
    void bnClearMemoClick();

    QPlainTextEdit* Memo = nullptr;
    QPushButton* bnClearMemo = nullptr;
};

extern TfmMemo* fmMemo;
