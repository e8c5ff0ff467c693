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

    using LTrafficLog::LogLine;
    void LogLine(std::string_view prefix, const std::uint8_t* bytes, std::size_t count) override;
    void LogText(std::string_view text) override;
    bool IsCollecting() const override { return isVisible(); }

    // Shows the window centred on `over` (the main window), without blocking.
    void ShowOver(QWidget* over);

    // Removes every line.
    void bnClearClick();

    QListWidget* hbHidData = nullptr;
    QPushButton* bnClear = nullptr;

  private:
    void AddLine(const QString& line);
};

extern TfmHidData* fmHidData;
