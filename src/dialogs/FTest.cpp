#include "FTest.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "LCmd.h"
#include "LDialogHost.h"
#include "LPageItems.h"
#include "LVclControls.h"

TfmTest* fmTest = nullptr;

const std::array<const char*, 31> TfmTest::kSineFrequencies = ostrel::kTestSineFrequencies;

namespace {

QString LevelText(int position) {
    return QString::asprintf("%4.1f dB", position * 0.5);
}

}  // namespace

TfmTest::TfmTest(QWidget* parent) : LDialogFrame(TitleBar::CloseBox, parent) {
    setObjectName(QStringLiteral("fmTest"));
    setWindowTitle(QStringLiteral("Input Signal Select"));
    setFixedSize(330, 300);

    gbSignal = MakeGroupBox("gbSignal", this);
    gbSignal->setGeometry(20, 16, 290, 200);
    signals_ = new QButtonGroup(this);
    auto radio = [this](const char* name, const char* text, int tag, int top) {
        auto* b = new QRadioButton(QString::fromLatin1(text), gbSignal);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(20, top, 130, 24);
        ostrel::SetTag(b, tag);
        signals_->addButton(b, tag);
        return b;
    };
    rbAnalogIn = radio("rbAnalogIn", "Analog Input", 0, 14);
    rbPinkNoise = radio("rbPinkNoise", "Pink Noise", 1, 44);
    rbWhiteNoise = radio("rbWhiteNoise", "White Noise", 2, 74);
    rbSineWave = radio("rbSineWave", "Sine Wave", 3, 104);
    rbAnalogIn->setChecked(true);

    cbSineFreq = new QComboBox(gbSignal);
    cbSineFreq->setObjectName(QStringLiteral("cbSineFreq"));
    for (const char* f : kSineFrequencies) cbSineFreq->addItem(QString::fromLatin1(f));
    cbSineFreq->setCurrentIndex(0);
    cbSineFreq->setMaxVisibleItems(12);
    cbSineFreq->setGeometry(160, 104, 100, 24);
    connect(cbSineFreq, &QComboBox::activated, this, [this] { cbSineFreqSelect(); });

    lbLevel = new QLabel(QStringLiteral("Level : "), gbSignal);
    lbLevel->setObjectName(QStringLiteral("lbLevel"));
    lbLevel->setGeometry(20, 144, 50, 24);
    isToneGain = new TAdvTrackBar(Qt::Horizontal, gbSignal);
    isToneGain->setObjectName(QStringLiteral("isToneGain"));
    isToneGain->setRange(-80, 0);
    isToneGain->setPageStep(6);
    isToneGain->setSingleStep(1);
    isToneGain->setValue(-40);
    isToneGain->setGeometry(70, 144, 140, 24);
    connect(isToneGain, &TAdvTrackBar::OnChange, this, [this] { isToneGainChange(); });
    lbToneGain = new QLabel(QStringLiteral("-20.0 dB"), gbSignal);
    lbToneGain->setObjectName(QStringLiteral("lbToneGain"));
    lbToneGain->setGeometry(216, 144, 64, 24);

    // Only a change of the choice counts: a click on the signal already
    // chosen sends nothing.
    for (QAbstractButton* b : signals_->buttons())
        connect(b, &QAbstractButton::toggled, this, [this, b](bool on) {
            if (on) rbAnalogInClick(b);
        });

    bnExit = MakeButton("bnExit", this);
    bnExit->setGeometry(112, 240, 105, 30);
    connect(bnExit, &QPushButton::clicked, this, &TfmTest::bnExitClick);
}

void TfmTest::FormShow() {
    setWindowTitle(LangText("SID_TEST_TITLE"));
    bnExit->setText(LangText("SID_EXIT"));
    rbAnalogIn->setText(LangText("SID_ANALOG_IN"));
    rbWhiteNoise->setText(LangText("SID_WHITE_IN"));
    rbPinkNoise->setText(LangText("SID_PINK_IN"));
    rbSineWave->setText(LangText("SID_SINE_IN"));
}

void TfmTest::Edit(const char* key, int step) {
    ostrel::LDialogHost* host = ostrel::dialogHost;
    if (host == nullptr || host->IsLoading() || echo_) return;
    host->EditUnitSetting(key, -1, step);
}

void TfmTest::CheckSignalButton(int w) {
    QAbstractButton* button = signals_->button(w);
    if (button == nullptr) {
        // No button for this word: none is checked.
        signals_->setExclusive(false);
        for (QAbstractButton* b : signals_->buttons()) b->setChecked(false);
        signals_->setExclusive(true);
        return;
    }
    button->setChecked(true);  // a change runs the handler, as a user's check would
}

void TfmTest::rbAnalogInClick(QObject* sender) {
    signalWord = ostrel::GetTag(sender);
    Edit("test.signal", signalWord);
}

void TfmTest::cbSineFreqSelect() {
    // A frequency means the sine: the edit of the frequency switches the
    // signal to it first (sent on its own), so the button only shows it.
    echo_ = true;
    rbSineWave->setChecked(true);
    echo_ = false;
    signalWord = 3;
    Edit("test.freq", cbSineFreq->currentIndex());
}

void TfmTest::isToneGainChange() {
    lbToneGain->setText(LevelText(isToneGain->Position()));
    // Sent not urgent: while the link is busy a newer level replaces the
    // one still waiting, so a fast drag does not pile up frames.
    Edit("test.level", LevelByte(isToneGain->Position()));
}
