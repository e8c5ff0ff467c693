#pragma once
// The test signal generator: the processor replaces its inputs by pink noise,
// white noise or a sine at one of the 31 third-octave frequencies, at a level
// of -40.0 dB to 0.0 dB. Every change goes out at once as 0x39 (signal,
// frequency index, level byte); the button only closes the window.

#include <array>

#include "LDialogFrame.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class TAdvTrackBar;

class TfmTest : public LDialogFrame {
    Q_OBJECT
  public:
    explicit TfmTest(QWidget* parent = nullptr);

    // The 31 centre frequencies of the third-octave bands, 20 Hz to 20 kHz.
    static const std::array<const char*, 31> kSineFrequencies;
    // The level byte of a slider position: the attenuation in 0.5 dB steps.
    static int LevelByte(int position) { return -position; }

    void SetSignalWord(int value) { signalWord = value; }
    int SignalWord() const { return signalWord; }
    // The refresh from the model: checks the button of signal w (none for
    // any other w); a change of the check runs the buttons' handler, as a
    // user's choice would.
    void CheckSignalButton(int w);

    // Shared by the four signal buttons (Tag = signal): runs when one of
    // them becomes the chosen one.
    void rbAnalogInClick(QObject* sender);
    void cbSineFreqSelect();
    void isToneGainChange();
    void bnExitClick() { close(); }

    QGroupBox* gbSignal;
    QRadioButton* rbAnalogIn;
    QRadioButton* rbPinkNoise;
    QRadioButton* rbWhiteNoise;
    QRadioButton* rbSineWave;
    QComboBox* cbSineFreq;
    QLabel* lbLevel;
    TAdvTrackBar* isToneGain;
    QLabel* lbToneGain;
    QPushButton* bnExit;

  protected:
    void FormShow() override;

  private:
    // An edit of the test tone's setting through the main window.
    void Edit(const char* key, int step);
    bool echo_ = false;  // the sine button checked for a frequency picked
    QButtonGroup* signals_;
    int signalWord = 0;  // 0 analog input, 1 pink noise, 2 white noise, 3 sine
};

extern TfmTest* fmTest;
