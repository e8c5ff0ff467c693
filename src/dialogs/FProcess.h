#pragma once
// The progress window of the transfers: a status line under a progress bar.
// Its own code only sets the caption; the transfer that drives it sets the
// status text, the maximum and the position, shows it and closes it. The
// user cannot close it.

#include "LDialogFrame.h"
#include "LSequenceUi.h"

class QProgressBar;
class QStatusBar;

class TfmProcess : public LDialogFrame, public ostrel::LProgressWindow {
    Q_OBJECT
  public:
    explicit TfmProcess(QWidget* parent = nullptr);

    // The status line (a status bar in simple-panel mode).
    void SetSimpleText(const QString& text);
    QString SimpleText() const;
    // The status line := the text of a language key.
    void SetText(std::string_view sidKey) override;
    // The bar runs from 0 to the maximum. A position outside that range is
    // ignored; a smaller maximum pulls the position down to it.
    void SetPosition(int position) override;
    int Position() const override { return position; }
    void SetMaximum(int max) override;
    int Maximum() const override { return maximum; }
    // Shown by its driver, modally (returns once closed) or not, and closed
    // by its driver.
    void ShowModal() override { exec(); }
    void ShowModeless() override { show(); }
    void Close() override { close(); }

    // The bar's colour level: 0 below 70 %, 1 from 70 %, 2 from 90 %.
    int ColourLevel() const;

    QStatusBar* StatusBar;
    QProgressBar* ProgressBar;

  protected:
    void FormShow() override;
    // Neither Escape nor the window manager closes it; close() from code does.
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;

  private:
    void ShowOnBar();
    int position = 0;
    int maximum = 100;
    int shownLevel = -1;  // the colour level the bar's sheet shows
};

extern TfmProcess* fmProcess;
