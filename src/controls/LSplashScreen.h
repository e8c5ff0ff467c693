#pragma once
// The splash screen that shows while the main window loads: the program's
// name and version, "Loading Program...." and a progress bar over a dark
// picture. It closes by itself once the main window is on the screen.

#include <QFont>
#include <QSplashScreen>
#include <QString>
#include <optional>

class LSplashScreen : public QSplashScreen {
  public:
    static constexpr int kWidth = 700, kHeight = 300;
    // Progress bar: left 160, height 12, 0..100, its value as "%.0f%%".
    static constexpr int kVersionLeft = 550;
    static constexpr int kBarLeft = 160, kBarTop = 248, kBarWidth = 380, kBarHeight = 12;

    LSplashScreen();

    // Moves the bar (0..100) and repaints at once: the event loop is not
    // running yet while the window loads.
    void SetProgress(int percent);
    int Progress() const { return progress_; }
    // The texts as drawn: name, version, the loading line, the bar's value.
    QString NameText() const;
    QFont NameFont() const;
    QString VersionText() const;
    QString LoadingText() const { return QStringLiteral("Loading Program...."); }
    QString ValueText() const;
    // Runs the bar to its end and closes once `main` is shown.
    void CloseWhenShown(QWidget* main);

  protected:
    void drawContents(QPainter* painter) override;

  private:
    int progress_ = 0;
    // The title's size is fitted once: every repaint of the progress would
    // shape the title again at each size it tries.
    mutable std::optional<QFont> nameFont_;
};
