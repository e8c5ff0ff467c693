#pragma once
// The main window: owner of the model, the links, the curves and the FIR arrays.

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "LConvert.h"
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
    std::array<int, 12> overlayMasks{};
    int inputOverviewMask = 0;
    int outputOverviewMask = 0;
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

    // The parameter model, with its default image from the start.
    std::unique_ptr<LUnitControl> unitControl = std::make_unique<LUnitControl>(*this);
};

extern TfmMain* fmMain;
