#pragma once
// The traffic window: every frame written and read as a line of hexadecimal
// bytes, and the discovery steps. Frame lines are collected only while the
// window is shown; text lines (the discovery steps) whenever it exists.
// GUI thread only.

#include <QDialog>

#include "LTrafficLog.h"

class QListWidget;
class QPushButton;

class TfmHidData : public QDialog, public LTrafficLog {
    Q_OBJECT
  public:
    explicit TfmHidData(QWidget* parent = nullptr);
    ~TfmHidData() override;

    bool IsShowing() const override { return isVisible(); }
    void AddLine(const std::string& line) override;

    // Shows the window centred on `over` (the main window), without blocking.
    void ShowOver(QWidget* over);

    // Removes every line.
    void bnClearClick();

    QListWidget* hbHidData = nullptr;
    QPushButton* bnClear = nullptr;
};

extern TfmHidData* fmHidData;
