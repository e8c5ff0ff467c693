#pragma once
// The main window: owner of the model, the links, the curves and the FIR arrays.

#include <QMainWindow>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "LConvert.h"
#include "LCurvePending.h"
#include "LFileUi.h"
#include "LLinkSend.h"
#include "LMainServices.h"
#include "LUnitControl.h"

class TfmMain : public QMainWindow, public LMainServices {
    Q_OBJECT
  public:
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;

    // ---- Central send and link state (FMainLink.cpp) ----
    // Frames the packet and gives it to the first link that exists, in the
    // order serial, USB, network; silent without a link. Keeps no packet.
    void SendCmd(const LCmd& packet, bool urgent, std::uint8_t frameMode = 1) override;
    std::uint8_t GetDeviceId() const override { return deviceId; }
    // Stored only; nothing reads it.
    void SetTransferLevel(int level) { transferLevel = level; }

    LLinkSend* comLink = nullptr;  // serial link
    LLinkSend* usbLink = nullptr;  // USB HID link
    LLinkSend* netLink = nullptr;  // network link
    std::uint8_t deviceId = 1;     // 1..254, written into every request
    bool connecting = false;       // a link was opened, the connect reply 0x10 is awaited
    bool connected = false;        // the device answered the connect request
    bool online = false;           // the device's identity was accepted
    int sequenceState = 0;         // step of the sequence waiting for an acknowledgement
    int progressMode = 0;          // 0 none, 12 preset file being sent, 14 unit download FIR phase
    int currentPreset = 0;         // 0 factory, 1..30 user presets
    int transferLevel = 0;

    // ---- Value codes (LConvert.h) under the main window's names ----
    static int FreqToIndex(double hz) { return ostrel::FreqToIndex(hz); }
    static double IndexToFreq(int index) { return ostrel::IndexToFreq(index); }
    static int GainToCode(double db) { return ostrel::GainToCode(db); }
    static double CodeToGain(int code) { return ostrel::CodeToGain(code); }
    static int QToIndex(double q) { return ostrel::QToIndex(q); }
    static int DelayToSamples(double value, int unit) {
        return ostrel::DelayToSamples(value, unit);
    }
    static std::string MixGainText(int position) { return ostrel::MixGainText(position); }
    static bool IsNumericText(std::string_view text) { return ostrel::IsNumericText(text); }
    static std::string RemoveSpaces(std::string_view text) { return ostrel::RemoveSpaces(text); }
    static std::string WideToAnsi(std::string_view text) { return ostrel::WideToAnsi(text); }

    // ---- What the model needs of the main window (FMainModel.cpp) ----
    bool IsLoading() const override { return loading; }
    void SetLoading(bool on) { loading = on; }
    int SetCurvePending(int channel) override;
    InputFirArrays& InputFirCoeffs() override { return inputFirCoeffs; }
    OutputFirArrays& OutputFirCoeffs() override { return outputFirCoeffs; }
    InputFirTapCounts& InputFirTaps() override { return inputFirTaps; }
    OutputFirTapCounts& OutputFirTaps() override { return outputFirTaps; }
    LPresetNameList* RecallPresetList() override { return recallPresetList; }
    LPresetNameList* StorePresetList() override { return storePresetList; }

    bool loading = false;
    // Curve pending bits: bit c = channel c's curve changed since page p (or
    // the overview of its side) last copied it.
    ostrel::CurvePendingBits curvePending;
    InputFirArrays inputFirCoeffs = UnitImpulses<InputFirArrays>();
    OutputFirArrays outputFirCoeffs = UnitImpulses<OutputFirArrays>();
    InputFirTapCounts inputFirTaps{kInputFirStartTaps, kInputFirStartTaps, kInputFirStartTaps,
                                   kInputFirStartTaps};
    OutputFirTapCounts outputFirTaps{kOutputFirStartTaps, kOutputFirStartTaps, kOutputFirStartTaps,
                                     kOutputFirStartTaps, kOutputFirStartTaps, kOutputFirStartTaps,
                                     kOutputFirStartTaps, kOutputFirStartTaps};
    // The coefficients drawn for a bypassed input FIR.
    std::array<float, kInputFirMaxTaps> bypassImpulse = UnitImpulse<kInputFirMaxTaps>();
    // The preset lists of the recall and store dialogs, set when they are created.
    LPresetNameList* recallPresetList = nullptr;
    LPresetNameList* storePresetList = nullptr;

    // ---- FIR tap budget and coefficient packets (FMainFir.cpp) ----
    // Books delta taps (negative gives taps back). Refuses - and shows "Run
    // Out of FIR Resource!!" - a positive delta that would leave more than
    // 4096 taps in use; returns true when refused. A give-back is always booked.
    bool ReserveFirTaps(int delta);
    // Coefficients 0..count - 1 of the channel as urgent 'N' packets (0x4E).
    void SendFirCoefficients(int channel, int count);
    // Advances the progress bar by one, then sends the coefficients as urgent
    // 'Z' packets (0x5A) for stored preset 1..30.
    void SendFirCoefficientsToEeprom(std::uint8_t preset, int channel, int count);
    int firTapsInUse = 0;  // recounted by the full refresh, else moved by ReserveFirTaps
    // The information box and the progress window, set when they are created.
    ostrel::LInformation* information = nullptr;
    ostrel::LProgress* progress = nullptr;

    // ---- PC files (FMainFiles.cpp) ----
    // File > Save: the preset file of the current settings.
    void SaveClick();
    bool SavePresetFile();
    // The file dialogs: Qt's own unless a test puts others here.
    ostrel::LFileDialogs* fileDialogs = nullptr;
    std::unique_ptr<ostrel::LFileDialogs> qtFileDialogs;

    // ---- Language table and captions (FMainLanguage.cpp) ----
    // The text of a SID_ key in the current language; a key the table lacks
    // gives the table's first line. Every window asks here for its texts.
    QString GetLangString(std::string_view key) const;
    QString GetLangString(const char* key) const { return GetLangString(std::string_view(key)); }
    QString GetLangString(const QString& key) const;
    // Writes the current language into the main window's captions. Controls
    // are found by name; one that does not exist (yet) is skipped.
    void ChangeLanguage();
    // The language menu items ChineseSimplified (Tag 0) and English (Tag 2).
    void ChineseSimplifiedClick(QObject* sender);
    void EnglishClick(QObject* sender);
    std::string languageName = "English";  // "English" or "ChineseGB"
    int limitChannel = 4;  // the output on the limiter page, 4..11 (shared with the dynamics pages)

    // ---- Exit confirmation and factory default (the simple dialogs) ----
    // 1 once the exit dialog's OK was pressed: the next close request ends the program.
    void SetExitConfirmed(bool confirmed) { exitConfirmed = confirmed; }
    bool exitConfirmed = false;
    // The factory-default sequence (command 0x23 and the reload), started by
    // the factory-default dialog's OK.
    void StartFactoryDefault();

    // The parameter model, with its default image from the start.
    std::unique_ptr<LUnitControl> unitControl = std::make_unique<LUnitControl>(*this);
};

extern TfmMain* fmMain;

namespace ostrel {
// The window's creation: the language menu's items get their handlers and
// the first caption pass runs (FMainLanguage.cpp).
void MainStartLanguage(TfmMain& w);
}  // namespace ostrel
