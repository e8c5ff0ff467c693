#include "FProcess.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QProgressBar>
#include <QStatusBar>
#include <QVBoxLayout>

TfmProcess* fmProcess = nullptr;

namespace {

// The colour levels of the bar at 70 % and 90 %.
const char* const kLevelColours[] = {"#2e9e3e", "#d9a400", "#d23a2a"};

}  // namespace

TfmProcess::TfmProcess(QWidget* parent) : LDialogFrame(TitleBar::NoButtons, parent) {
    setObjectName(QStringLiteral("fmProcess"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    QGroupBox* group = nullptr;
    QVBoxLayout* inner = BuildGroupColumn(group, {14, 14, 14, 6}, 8);
    ProgressBar = new QProgressBar(group);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    ProgressBar->setMinimumSize(320, 22);
    inner->addWidget(ProgressBar);
    StatusBar = new QStatusBar(group);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setStyleSheet(QStringLiteral("QStatusBar { border-top: 1px solid #9aa0a6; }"));
    inner->addWidget(StatusBar);
    // The design's status text; every driver replaces it before showing.
    SetSimpleText(QStringLiteral("download now"));
    ShowOnBar();
}

void TfmProcess::FormShow() {
    setWindowTitle(LangText("SID_PROCESS"));
}

void TfmProcess::SetSimpleText(const QString& text) {
    StatusBar->showMessage(text);
}

QString TfmProcess::SimpleText() const {
    return StatusBar->currentMessage();
}

void TfmProcess::SetText(std::string_view sidKey) {
    SetSimpleText(LangText(sidKey));
}

void TfmProcess::SetPosition(int value) {
    if (value < 0 || value > maximum) return;
    position = value;
    ShowOnBar();
}

void TfmProcess::SetMaximum(int max) {
    maximum = max < 0 ? 0 : max;
    if (position > maximum) position = maximum;
    ShowOnBar();
}

int TfmProcess::ColourLevel() const {
    if (maximum <= 0) return 0;
    const double share = static_cast<double>(position) / maximum;
    return share >= 0.9 ? 2 : share >= 0.7 ? 1 : 0;
}

void TfmProcess::ShowOnBar() {
    // A range of 0..0 would make the bar a busy indicator.
    ProgressBar->setRange(0, maximum > 0 ? maximum : 1);
    ProgressBar->setValue(position);
    // A transfer moves the bar once per reply, and the next request waits
    // for that reply's handling: the sheet (which restyles the bar) is set
    // only when the colour changes.
    const int level = ColourLevel();
    if (level == shownLevel) return;
    shownLevel = level;
    ProgressBar->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid #50585f; background: white; }"
                       "QProgressBar::chunk { background-color: %1; }")
            .arg(QLatin1String(kLevelColours[level])));
}

void TfmProcess::closeEvent(QCloseEvent* event) {
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    done(QDialog::Rejected);
    event->accept();
}
