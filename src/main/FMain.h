#pragma once
// The main window: owner of the model, the links, the curves and the FIR arrays.

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "LConvert.h"
#include "LCurvePending.h"
#include "LFileUi.h"
#include "LLinkSend.h"
#include "LMainServices.h"
#include "LUnitControl.h"

class QAction;
class QMenu;
class QWidget;
class TfmMain;
class TfmMainDynamics;
class LXYPlot;
namespace ostrel {
class Plot;
class LMyFFTDrawHpLp6dB;

// The exit confirmation as the main window sees it. Its OK sends the end
// command, calls SetExitConfirmed(true) and closes the main window; Cancel
// calls SetExitConfirmed(false).
class LExitConfirm {
  public:
    virtual ~LExitConfirm() = default;
    virtual void ShowExit(bool modal) = 0;
};

// Start-up steps that other parts of the window fill in; each has an empty
// default (a weak definition in FMain.cpp) until its part is linked in.
void MainStartLanguage(TfmMain& w);  // the first ChangeLanguage pass
void MainStartNetwork(TfmMain& w);   // network defaults, discovery, host-check timer
}  // namespace ostrel

class TfmMain : public QMainWindow, public LMainServices {
    Q_OBJECT
  public:
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;

    // ---- Shell: creation, close, pages, menus, layout, refresh (FMain.cpp,
    //      FMainPages*.cpp, FMainMenu.cpp, FMainLayout.cpp, FMainRefresh.cpp) ----
    void FormCreate();
    void FormResize();
    void SetExitConfirmed(bool confirmed) { exitConfirmed = confirmed; }
    // Exit menu item: the confirmation, modal.
    void ExitClick();
    // The page switch; sender is a page button whose Tag is the page 0..17.
    void rzbMenuInAClick(QObject* sender);
    // Writes the whole model into the controls (loading set around it).
    void UpdateAllFromModel(LUnitControl& model);
    // Curve steps of the refresh for what exists so far.
    void CalcPeqCurve(QObject* sender);
    void UpdateFirCurve(QObject* sender);
    void UpdateLowCutCurve(QObject* sender);
    void UpdateHighCutCurve(QObject* sender);
    void ResetEqCurvesAll();
    void SelectFirstEqBandAll();
    void UpdateOverviewCurves();
    void UpdateOverlayCurves(int page);
    void ResetMeters();
    // A menu item by name (`Open`, `Exit`, ...); null when there is none.
    QAction* MenuItem(const QString& name) const;
    // Connects a handler to a menu item's click, replacing an earlier one.
    void SetMenuHandler(const QString& name, std::function<void()> handler);
    // A control by its composed name (base + channel suffix), of kind T.
    template <class T>
    T* Control(const QString& base, int channel) const {
        return Find<T>(base + ChannelSuffixQ(channel));
    }
    // A control by name, of kind T; null when there is none of that kind.
    template <class T>
    T* Find(const QString& name) const {
        return qobject_cast<T*>(FindControl(name));
    }
    // Looks a name up once and remembers it: the window holds some thousand
    // objects and the handlers look controls up by name all the time.
    QObject* FindControl(const QString& name) const;
    static QString ChannelSuffixQ(int channel);
    ostrel::LMyFFTDrawHpLp6dB* PlotControl(int index) const;

    int currentPage = 14;  // 0..3 InA..InD, 4..11 Out1..Out8, 12 Comp, 13 Delay, 14 Gain,
                           // 15 Matrix, 16 Gate, 17 Limit
    int compChannel = 0, gateChannel = 0, limitChannel = 4;
    bool initialising = false;
    bool exitConfirmed = false;
    int extraHeight = 0;  // window height above 727, read by the routing display
    int peqDragBand = -1;
    int dspAlarmHold = 0;
    int dspFreeUnits = 4809;
    std::string languageName = "English";
    std::array<std::uint8_t, 4> ipAddress{192, 168, 1, 101};
    // The pending output FIR design of the output page shown.
    struct FirDesign {
        std::uint8_t type = 0, window = 0;
        std::uint16_t lowCut = 0, highCut = 0, taps = 0;
    } firDesign;
    // Curve objects 0..11 channels, 12 input overview, 13 output overview,
    // 14 side-chain EQ; each draws on its plot control.
    std::array<std::unique_ptr<ostrel::Plot>, 15> plots;
    // The exit confirmation; a message box stands in while it is null.
    ostrel::LExitConfirm* exitDialog = nullptr;
    // Hands the links back on a confirmed close; set by the link owner.
    std::function<void()> closeLinks;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void BuildShell();
    void BuildChannelPage(int channel);
    void BuildGainPage();
    void BuildDelayPage();
    void BuildDynamicsPages();
    void BuildMatrixPage();
    void BuildMenus();
    void ApplyLayout(int width, int height);
    QWidget* mainArea = nullptr;  // rzgMain
    std::map<QString, QMetaObject::Connection> menuHandlers;
    mutable QHash<QString, QPointer<QObject>> controlIndex;

  public:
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

    // The parameter model, with its default image from the start.
    std::unique_ptr<LUnitControl> unitControl = std::make_unique<LUnitControl>(*this);

    // ---- Dynamics pages (FMainDynamics.cpp) ----
    // Creates the transfer plots with their first points and wires the
    // compressor, gate and limiter controls to their handlers. Needs the
    // pages and the curve objects.
    void CreateDynamicsPages();
    // Draw a channel's transfer curve (the compressor also its side-chain
    // response) from its controls, write the page titles, select the channel.
    void PlotCompCurve(int channel);
    void PlotGateCurve(int channel);
    void PlotLimitCurve(int channel);
    // The transfer plot of page 0 compressor, 1 gate, 2 limiter (null before creation).
    LXYPlot* DynamicsPlot(int page) const;
    int compDispChannel = 0;              // drawn by the compressor curve timer
    int limitDispChannel = 4;             // drawn by the limiter curve timer
    TfmMainDynamics* dynamics = nullptr;  // a child object of the window
};

extern TfmMain* fmMain;
