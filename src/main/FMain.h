#pragma once
// The main window: owner of the model, the links, the curves and the FIR arrays.

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FNetworkSetup.h"
#include "HidController.h"
#include "LConvert.h"
#include "LCurvePending.h"
#include "LFileCommands.h"
#include "LFileUi.h"
#include "LHidMedium.h"
#include "LLink.h"
#include "LLinkKeeper.h"
#include "LLinkOwner.h"
#include "LLinkSend.h"
#include "LMainDialogs.h"
#include "LMainServices.h"
#include "LNetDiscovery.h"
#include "LNetStream.h"
#include "LPeqImport.h"
#include "LPresetFile.h"
#include "LSequenceHost.h"
#include "LSequenceUi.h"
#include "LSequences.h"
#include "LSettingEditor.h"
#include "LTrafficLog.h"
#include "LUnitControl.h"
#include "QtMessageTarget.h"

class LCommPort;
class LCommProc;
class LSerialCommPort;
class LUsbProc;
class LNetProc;
class LTrafficLog;
class QComboBox;
class QLabel;
class QTcpSocket;
class QTimer;
class QTranslator;
class QToolButton;
class QUdpSocket;

class QAction;
class QMenu;
class QWidget;
class TfmMain;
class TfmMainDynamics;
class TfmNetwork;
class LXYPlot;
namespace ostrel {
class Plot;
class PlotSection;
class LMyFFTDrawHpLp6dB;
class LMainUndo;

// Start-up steps that other parts of the window fill in; each has an empty
// default (a weak definition in FMain.cpp) until its part is linked in.
void MainStartLanguage(TfmMain& w);  // the first ChangeLanguage pass
// Every control the caption pass names, in its order (a test holds the
// window to it: the pass skips a name it cannot find).
std::vector<QString> LanguageCaptionNames();
void MainStartNetwork(TfmMain& w);  // network defaults, discovery, host-check timer
}  // namespace ostrel

class TfmMain : public QMainWindow, public ostrel::LSequenceHost {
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
    // Menu commands that open their dialog modally (FMainMenu.cpp).
    void CopyClick();
    void LockClick();
    void LockSetupClick();
    void LockModeClick();
    void AboutClick();
    // The hidden Connect item: clicks the link button.
    void ConnectedClick();
    // The dialogs those commands open, modal; set where the dialogs are
    // created (src/app), empty until then.
    struct MenuDialogs {
        std::function<void()> copy, lockSetup, lockMode, about;
    } menuDialogs;
    // The page switch; sender is a page button whose Tag is the page 0..17.
    void rzbMenuInAClick(QObject* sender);
    // Writes the whole model into the controls (loading set around it).
    void UpdateAllFromModel(LUnitControl& model);
    // Set while an undo, a redo or an A/B switch refreshes the window (or the
    // read that follows its link change does): the page shown and each
    // channel's band stay as they were instead of the gain page and band 1.
    bool keepPage = false;
    // The preset, channel and FIR names of the model, in the code page of
    // names (chosen at start; the window's language does not change it).
    void ShowModelNames(const LUnitControl& model);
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
    // A name of a page not made yet makes that page first.
    QObject* FindControl(const QString& name) const;
    // As FindControl, making the name's page even while a pass holds the
    // lookups: for another window that writes into a page when the pass
    // asks it to (the interface window's badges on the matrix page).
    template <class T>
    T* FindMakingPage(const QString& name) {
        if (const int page = UnmadePageOf(name); page >= 0) EnsurePage(page);
        return Find<T>(name);
    }
    static QString ChannelSuffixQ(int channel);
    // The channel pages are made when first shown or first asked for a
    // control (two of them at start: the overview curves of input A and
    // output 1 are drawn from their pages). Making one wires it and shows
    // the model, the language, the window size and the lock as they stand.
    void EnsureChannelPage(int channel);
    bool ChannelPageMade(int channel) const {
        return unit::IsChannel(channel) && channelPageMade[static_cast<std::size_t>(channel)];
    }
    // The matrix page likewise, by the page switch or a lookup: nothing at
    // start draws from it.
    void EnsureMatrixPage();
    bool MatrixPageMade() const { return matrixPageMade; }
    // The gate, compressor and limiter pages as one, by the page switch of
    // any of them, a lookup or anything that draws on them: their handlers
    // keep their state in the pages' controls.
    void EnsureDynamicsPages();
    bool DynamicsPagesMade() const { return dynamicsPagesMade; }
    // While one lives, lookups pass over the pages not made yet instead of
    // making them: the passes over every channel (refresh, layout, language,
    // meters, lock) write a page when it is made.
    class PageHold {
      public:
        explicit PageHold(const TfmMain& w) : w_(w) { ++w_.pageHolds; }
        ~PageHold() { --w_.pageHolds; }
        PageHold(const PageHold&) = delete;
        PageHold& operator=(const PageHold&) = delete;

      private:
        const TfmMain& w_;
    };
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
    // The pending output FIR design of the output page shown: what its
    // designer's controls show, and so what OK sends.
    struct FirDesign {
        std::uint8_t type = 0, window = 0;
        std::uint16_t lowCut = 0, highCut = 0, taps = 0;
    } firDesign;
    // Curve objects 0..11 channels, 12 input overview, 13 output overview,
    // 14 side-chain EQ; each draws on its plot control.
    std::array<std::unique_ptr<ostrel::Plot>, 15> plots;
    static constexpr int kSideChainPlot = 14;  // made with the compressor page
    // Level meters, DSP load, menu lock (FMainFace.cpp). The window's own
    // LMainFace is `face` unless a test put another there.
    void CreateShellFace();
    void tmInLevelDetTimer();
    void ShowLevels(std::span<const std::uint8_t> payload);
    void tmMipsFlashTimer();
    void SetMenusLocked(bool locked);
    QTimer tmInLevelDet;  // 300 ms level poll while connected
    QTimer tmMipsFlash;   // 300 ms blink of the DSP-load label in overload
    std::unique_ptr<ostrel::LMainFace> shellFace;
    // The exit confirmation; a message box stands in while it is null.
    ostrel::LExitConfirm* exitDialog = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void BuildShell();
    void BuildChannelPage(int channel);
    // Spaces out a channel's band-editor title so that its column names
    // stand over the editor's columns (the title is one text of the language
    // table, its columns set apart by blanks, for the editor's width).
    void SpreadEqTitle(int channel);
    static void SpreadEqTitle(QLabel& title, const QWidget& editor);
    void BuildGainPage();
    void BuildDelayPage();
    void BuildDynamicsPages();
    void BuildMatrixPage();
    void BuildMenus();
    // Binds the buttons of the window's fixed frame to their handlers.
    void ConnectFrameControls();
    QWidget* mainArea = nullptr;  // rzgMain
    std::map<QString, QMetaObject::Connection> menuHandlers;
    mutable QHash<QString, QPointer<QObject>> controlIndex;
    // The channel page a name belongs to while that page is not made; -1 otherwise.
    int UnmadePageOf(const QString& name) const;
    // The channel page whose control the name is (made or not); -1 for none.
    int ChannelPageOfName(const QString& name) const;
    // Takes the names of the pages made at start as those of every page.
    void NoteChannelPageNames();
    // Wires a channel page made after the start and writes into it what the
    // passes over every channel wrote into the pages made.
    void CatchUpChannelPage(int channel);
    std::array<bool, unit::kChannels> channelPageMade{};
    bool pagesMadeLate = false;
    bool matrixPageMade = false;
    // The focus chain's last widget before the matrix page's when every page
    // was made at start: a matrix page made later goes back there.
    QPointer<QWidget> matrixTabAfter;
    // The channel-name labels of the matrix page take clicks once the
    // dialogs exist; a page made later takes them when it is made.
    bool channelNameClicks = false;
    // The page a name is a control of, made or not (a channel 0..11, the
    // matrix page, or kPageComp for the three dynamics pages), and whether
    // that page is made; -1 for none.
    int PageOfName(const QString& name) const;
    bool PageMade(int page) const;
    void EnsurePage(int page);
    // Every name the matrix page's builder gives (FMainPagesDynamics.cpp).
    static bool IsMatrixPageName(const QString& name);
    // As CatchUpChannelPage, for the matrix page.
    void CatchUpMatrixPage();
    // The model's routes, mix gains and channel names on the matrix page.
    void ShowMatrixPage(const LUnitControl& model);
    void ApplyMatrixLock();
    bool dynamicsPagesMade = false;
    // A refresh after the start has drawn the dynamics curves (and chosen
    // their channels): a page made later draws them too.
    bool dynamicsCurvesDrawn = false;
    QPointer<QWidget> dynamicsTabAfter;
    // Likewise for the transfer plots their handlers make.
    QPointer<QWidget> dynamicsPlotsTabAfter;
    // Every name the dynamics pages' builder and their handlers give
    // (FMainPagesDynamics.cpp).
    static bool IsDynamicsPageName(const QString& name);
    // As CatchUpChannelPage, for the three dynamics pages.
    void CatchUpDynamicsPages();
    // The model's values of a channel on the dynamics pages, and the curves
    // of input A and output 1 when `curves` (FMainRefresh.cpp).
    void ShowDynamicsRows(const LUnitControl& model, int channel, bool curves);
    // The page titles as the language pass writes them.
    void SetDynamicsTitles();
    // The last levels on the dynamics pages' meters (pageMeters).
    void ShowDynamicsMeters();
    // Whether a channel's clip lamp can light: a compressor or limiter ratio
    // above 1:1, and for an output a limiter threshold below +20 dB.
    bool LevelLampArmed(int channel) const;
    // Moves a page's widgets made late to follow `previous` in the focus chain.
    void PlaceInTabOrder(QWidget* previous, const QList<QWidget*>& page);
    // The widgets under a page's boxes (named group boxes).
    QList<QWidget*> BoxWidgets(std::span<const char* const> boxes) const;
    // Runs a page's builder: the widgets it made under the boxes, each
    // named one in the lookup index.
    QList<QWidget*> BuildUnderBoxes(std::span<const char* const> boxes, void (TfmMain::*build)());
    // The language's captions on the widgets under the boxes (the first of
    // a name).
    void CaptionBoxes(std::span<const char* const> boxes);
    mutable int pageHolds = 0;
    // The names of an input's and an output's page without their suffix.
    std::array<QSet<QString>, 2> channelPageBases;
    // What the passes over every channel leave for a page not made yet, kept
    // here where no control of it holds it: the level meters as the last
    // reply set them (segments, lamp), an overlay toggle hidden while its
    // channel follows a master, the panel lock's flag bytes last applied.
    std::array<std::pair<int, int>, unit::kChannels> pageMeters{};
    std::array<bool, unit::kChannels> overlayShown{};  // each shown: filled at creation
    std::optional<std::array<std::uint8_t, 2>> pageLockBits;
    QObject* peqDrops = nullptr;  // a dropped filter file on a channel plot
    // The per-channel part of each wiring step of the window's creation.
    void CreateCurveControls(int channel);
    void CreatePeqEditing(int channel);
    void CreatePeqImport(int channel);
    void CreateFirDesign(int channel);
    void CreateFirFiles(int channel);
    void CreateChannelEditing(int channel);
    // The captions of the language table for the objects given by name.
    void ApplyCaptions(const QHash<QString, QObject*>& byName);
    // The page's controls from the model (the refresh writes the rest).
    void ShowChannelPage(const LUnitControl& model, int channel);
    // A channel's curves from its page and the model, as a refresh draws them.
    void DrawChannelCurves(int channel);
    void ResetEqCurves(int channel);
    void SelectFirstEqBand(int channel);
    void SelectEqBand(int channel, int band);
    void ApplyPageLock(int channel);
    void ApplyLayout(int width, int height);
    // The layout formulas for a page made after the passes over the window
    // (a channel, or the matrix page).
    void LayOutPage(int page);
    int lastWidthRules = 0, lastHeightRules = 0;  // the sizes of those passes

  public:
    // ---- Undo, redo and A/B (FMainUndo.cpp, LMainUndo.h) ----
    // The Edit menu's Undo and Redo and the A/B buttons, made at creation.
    void CreateUndo();
    // The settings may have changed: the history looks once the gesture is over.
    void NoteEdit();
    // The Edit menu's and the A/B buttons' captions in the window's language.
    void UndoCaptions();
    ostrel::LMainUndo* undo = nullptr;  // a child of the window

    // ---- Central send and link state (FMainLink.cpp) ----
    // Frames the packet and gives it to the first link that exists, in the
    // order serial, USB, network; silent without a link. Keeps no packet.
    void SendCmd(const LCmd& packet, bool urgent, std::uint8_t frameMode = kFrameFull) override;
    std::uint8_t GetDeviceId() const override { return links.DeviceId(); }
    // Stored only; nothing reads it.
    void SetTransferLevel(int level) { transferLevel = level; }
    int transferLevel = 0;

    // The links reach the GUI thread through this target.
    platform::QtMessageTarget linkTarget{this};
    // What the window gives its links (FMainSequences.cpp): its serial port,
    // its writers, its TCP connection, its names of the links.
    static std::unique_ptr<ostrel::LLinkMedia> MakeLinkMedia(TfmMain& main);
    std::unique_ptr<ostrel::LLinkMedia> linkMedia = MakeLinkMedia(*this);
    // The one owner of the links (src/sequences): their opening and release,
    // the send path, the active link's settings, what the links report.
    ostrel::LLinkKeeper links{linkTarget, *linkMedia};
    // The window's names for the links the owner holds (null when closed);
    // the device ID is GetDeviceId().
    LCommProc* comLink() const { return links.ComLink(); }  // serial link
    LUsbProc* usbLink() const { return links.UsbLink(); }   // USB HID link
    LNetProc* netLink() const { return links.NetLink(); }   // network link

    // Accepts 1..254 only (anything else changes nothing): stores it, shows
    // "ID : n" and writes it into the open link's keep-alive.
    void SetDeviceId(int id) override;
    // The media writers of the network and USB links. They run on the link's
    // worker thread, one frame per call, and must not wait for the GUI thread.
    void WriteNet(const std::uint8_t* bytes, std::size_t count);  // FMainNet.cpp
    void WriteHid(const std::uint8_t* bytes, std::size_t count);  // FMainHid.cpp
    // LLinkWriter adapters that call WriteNet / WriteHid.
    class MainWriter : public LLinkWriter {
      public:
        using Method = void (TfmMain::*)(const std::uint8_t*, std::size_t);
        MainWriter(TfmMain& main, Method method) : main_(main), method_(method) {}
        void Write(const std::uint8_t* bytes, std::size_t count) override {
            (main_.*method_)(bytes, count);
        }

      private:
        TfmMain& main_;
        Method method_;
    };
    MainWriter netWriterToMain{*this, &TfmMain::WriteNet};
    MainWriter hidWriterToMain{*this, &TfmMain::WriteHid};
    // The media the connect routines give a new link: the main window's own
    // writers, or a test's in-memory medium.
    LLinkWriter* netWriter = &netWriterToMain;
    LLinkWriter* hidWriter = &hidWriterToMain;
    // The serial port a new serial link opens (the real port, or a test's);
    // without one the serial connect fails.
    LCommPort* commPort = nullptr;

    // ---- The sequences' host (FMainSequences.cpp) ----
    ostrel::LSequenceLink& Link() override { return links; }
    // The sequences' timers run on QTimers of this window.
    void StartTimer(ostrel::SeqTimer timer) override;
    void StopTimer(ostrel::SeqTimer timer) override;
    QTimer& SequenceTimer(ostrel::SeqTimer timer) {
        return sequenceTimers[static_cast<std::size_t>(timer)];
    }
    std::array<QTimer, ostrel::kSeqTimerCount> sequenceTimers;
    void ConnectSequenceTimers();  // the constructor's
    ostrel::LConnectWindow* ConnectWindow() override { return connectWindow; }
    ostrel::LProgressWindow* Progress() override { return progress; }
    ostrel::LLockDialogs* LockDialogs() override { return lockDialogs; }
    ostrel::LMainFace* Face() override { return face; }
    void ShowOfflineTitle() override;
    void EnableWindow(bool activate) override;
    // What the sequences drive: set when the windows are created (tests set fakes).
    ostrel::LConnectWindow* connectWindow = nullptr;
    ostrel::LLockDialogs* lockDialogs = nullptr;
    ostrel::LMainFace* face = nullptr;
    // The information box, or a plain message box without one; never blocks
    // inside a frame delivery.
    void ShowInfo(std::string_view sidKey, std::string_view detail = {}) override;
    // As ShowInfo, but a refusal of what an undo, a redo or an A/B switch
    // sent is told once by the undo, with its own words (FMainUndo.cpp).
    void ReportFailure(const ostrel::SequenceFailure& failure) override;

    // ---- Connect and the link button (FMainConnect.cpp) ----
    void ConnectCom() { sequences->Connect(ostrel::LinkKind::Serial); }
    void ConnectUsb() { sequences->Connect(ostrel::LinkKind::Usb); }
    void ConnectNet() { sequences->Connect(ostrel::LinkKind::Net); }
    // Closes the active link and, after a connection, returns to the offline state.
    void Disconnect() { sequences->Disconnect(); }
    bool IsConnected() const { return sequences->connected; }
    bool IsOnline() const { return sequences->online; }
    void SetComPortName(const std::string& name) { comPortName = name; }
    // The port number of a serial port name ("COM3" -> 3); 0 when there is none.
    static int ComPortNumber(const std::string& name);
    void rzbMenuLinkClick();
    // Ends the link as a confirmed exit does (LLinkKeeper::EndLink: what is
    // queued and the end command go out, then the link closes), with the
    // event loop running meanwhile for everything but the user's input.
    void EndLinkForExit();
    // The network client socket (FMainNet.cpp): opened after the network link opens.
    void ActivateClientSocket();
    void DeactivateClientSocket();
    // Runs the network writes the link has handed over and not yet written,
    // and pushes them out of the socket (before the connection closes).
    void FlushNetWrites();
    // The context of those queued writes, so they can be run on their own.
    QObject netWrites;
    std::string comPortName;                  // serial port to open, set by the connect window
    std::array<std::uint8_t, 4> ipAddress{};  // the device's IPv4 address

    // ---- Lock restrictions (FMainLock.cpp) ----
    // The lock mask as the unlock dialog leaves it (0 after full access).
    void SetLockMask(std::uint8_t value) { sequences->lockMask = value; }
    // While the panel lock is in force (lockbits::PanelInForce in the lock
    // mask), enables or disables the page buttons and channel controls its
    // flag bytes name.
    void ApplyLockRestrictions();

    // ---- Device presets (FMainPresets.cpp) ----
    void StorePreset(int index, std::string_view name) { sequences->StorePreset(index, name); }
    void RecallPreset(int number) { sequences->RecallPreset(number); }
    void StartFactoryDefault() { sequences->StartFactoryDefault(); }
    void FactoryDefaultClick();
    void bStoreClick();
    void bRecallClick();
    ostrel::LPresetDialogs* presetDialogs = nullptr;

    // ---- Channel names (FMainChannelNames.cpp) ----
    // GetChannelName and SetChannelName stand with the matrix page.
    // A click on a matrix channel-name label: the single-name dialog for its channel.
    void lbMatrixChNameInAClick(QObject* sender);
    // The channel name list menu item.
    void ChNameListClick();
    // Makes the matrix labels clickable (once the dialogs exist).
    void ConnectChannelNameLabels();

    // The interface and test signal windows the refresh fills; null until
    // they exist.
    ostrel::LSignalDialogs* signalDialogs = nullptr;

    // ---- Whole-unit upload and download, File > Open (FMainPresets.cpp) ----
    void UploadClick() { sequences->StartUpload(); }
    void OpenClick() { sequences->OpenPresetFile(); }
    void DownloadClick() { sequences->DownloadUnitFile(); }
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
    void SetLoading(bool on) override { loading = on; }
    int SetCurvePending(int channel) override;
    InputFirArrays& InputFirCoeffs() override { return inputFirCoeffs; }
    OutputFirArrays& OutputFirCoeffs() override { return outputFirCoeffs; }
    InputFirTapCounts& InputFirTaps() override { return inputFirTaps; }
    OutputFirTapCounts& OutputFirTaps() override { return outputFirTaps; }
    LPresetNameList* RecallPresetList() override { return recallPresetList; }
    LPresetNameList* StorePresetList() override { return storePresetList; }

    bool loading = false;
    // Sees every packet SendCmd is given before it goes (the undo's record of
    // what a walk sent); false keeps the packet from the link.
    std::function<bool(const LCmd&)> sendTap;
    // Curve pending bits: bit c = channel c's curve changed since page p (or
    // the overview of its side) last copied it.
    ostrel::CurvePendingBits curvePending;
    InputFirArrays inputFirCoeffs = UnitImpulses<InputFirArrays>();
    OutputFirArrays outputFirCoeffs = UnitImpulses<OutputFirArrays>();
    InputFirTapCounts inputFirTaps = StartInputFirTaps();
    OutputFirTapCounts outputFirTaps = StartOutputFirTaps();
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
    int firTapsInUse = 0;  // recounted by the full refresh, else moved by ReserveFirTaps
    // The information box and the progress window, set when they are created.
    ostrel::LInformation* information = nullptr;
    ostrel::LProgressWindow* progress = nullptr;

    // ---- PC files (FMainFiles.cpp) ----
    // File > Save: the preset file of the current settings.
    void SaveClick();
    bool SavePresetFile();
    // The file dialogs in use (Qt's own unless a test put others in fileDialogs).
    ostrel::LFileDialogs& FileDialogs() override;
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
    // Qt's own texts (file dialogs, message box buttons, edit menus) follow
    // the language: Qt's translation of its base module from this folder
    // (empty: where Qt keeps its translations). None there leaves them English.
    QString qtTranslationsDir;
    std::unique_ptr<QTranslator> qtTranslator;  // while the language is not English

    // ---- Network link (FMainNet.cpp) ----
    // The device's ports and where discovery goes. The constructor copies
    // DefaultNetSettings(); tests point it at a simulated device on loopback
    // before they create the window.
    struct NetSettings {
        // The device address until discovery or the user chooses one.
        netd::Ipv4 deviceAddress = netd::kDefaultDeviceAddress;
        std::uint16_t deviceTcpPort = netd::kDeviceTcpPort;
        std::uint16_t deviceUdpPort = netd::kDeviceUdpPort;      // probes, copies; answers from it
        std::uint16_t frameSourcePort = netd::kFrameSourcePort;  // UDP frames only from it
        netd::Ipv4 discoveryGroup = netd::kDiscoveryGroup;
        std::uint16_t discoveryGroupPort = netd::kDiscoveryGroupPort;
        // The host's own IPv4 addresses, in order; QNetworkInterface when unset.
        std::function<std::vector<netd::Ipv4>()> hostAddresses;
        // The probe target of a host address; its broadcast address when unset.
        std::function<netd::Ipv4(const netd::Ipv4&)> probeTarget;
    };
    static NetSettings& DefaultNetSettings();
    NetSettings netSettings;

    // The creation's network part: sockets, address controls, the setup
    // window, the start values, then the first discovery scan.
    void CreateNetwork();
    // WriteNet (declared with the link ownership above) hands each frame to
    // the GUI thread with a queued call and never waits; this is the same on
    // the GUI thread: the UDP copy, the TCP write, the traffic line.
    void WriteNetNow(const BSTM& frame);
    void ClientSocketRead();
    void IdUDPServerUDPRead();
    // A discovery answer from `source` (a datagram from the device's UDP port).
    void DiscoveryAnswer(const netd::Ipv4& source);
    void SendDiscovery();
    void tmHostCheckTimer();
    void sbIpScanClick();
    void rzcIpAddressChange(int index);
    void ShowLocalHostAddress();
    void ListBroadcastAddresses();
    netd::Ipv4 GetIpAddress() const { return ipAddress; }
    void SetIpAddress(const netd::Ipv4& address) { ipAddress = address; }
    std::string GetIpText() const { return netd::IpText(ipAddress); }
    // ActivateClientSocket / DeactivateClientSocket (declared with the connect
    // sequence) open and close the TCP client to clientAddress:clientPort.
    // The network setup menu item: prepares the setup window and shows it modally.
    void NetworkSetupClick();

    QTcpSocket* ClientSocket = nullptr;
    QString clientAddress = "192.168.1.101";  // the TCP client's Address and Port
    std::uint16_t clientPort = netd::kDeviceTcpPort;
    QUdpSocket* IdUDPServer = nullptr;  // bound once to a port the system chooses
    netd::Ipv4 udpBindingIp = netd::kDefaultDeviceAddress;  // destination of frame copies
    std::uint16_t udpBindingPort = netd::kDeviceUdpPort;
    // ipAddress (declared with the connect sequence): the device address,
    // netSettings.deviceAddress (192.168.1.101) from the creation on.
    // The TCP stream's reading rules and the last frame written (for a
    // short read, the device's request to have it again).
    ostrel::LNetStream netStream;
    netd::BroadcastTable broadcastTable;  // with hostIndex and hostCount
    QComboBox* rzcIpAddress = nullptr;    // the addresses that answered discovery
    QLabel* lbIp = nullptr;
    QToolButton* sbIpScan = nullptr;
    QLabel* lbShowIp = nullptr;  // the link name ("IP : " and the address)
    QTimer* tmHostCheck = nullptr;
    // Discovery answers count only while a scan probes and for a short wait
    // after its last probe; any other datagram from the answer port is refused.
    // Each probe opens the wait and starts tmDiscoveryClose, which closes it.
    static constexpr int kDiscoveryAnswerWaitMs = 1500;
    QTimer* tmDiscoveryClose = nullptr;
    bool discoveryOpen = false;
    bool DiscoveryOpen() const { return discoveryOpen; }
    // Datagrams refused unread beyond their head (tests and the flood check).
    std::uint64_t udpRefused = 0;
    // The traffic lines go to trafficLog (the traffic window, see FMainCom.cpp).
    // The connect window's scan label (set by the connect window).
    std::function<void(const QString&)> showScanText;
    std::unique_ptr<LNetworkSetupHost> networkSetupHost;
    TfmNetworkSetup* networkSetup = nullptr;  // the setup window, created with the network side

    // The parameter model, with its default image from the start.
    std::unique_ptr<LUnitControl> unitControl = std::make_unique<LUnitControl>(*this);
    // The one owner of setting edits on the model: the controls' handlers
    // edit through it (LSettingEditor.h), and whoever listens hears them.
    std::unique_ptr<ostrel::settings::LSettingEditor> editor =
        std::make_unique<ostrel::settings::LSettingEditor>(*unitControl);
    // A change of the whole image (the read after a connect, a recall or a
    // change; a preset file sent) is told to the editor's listeners once in.
    class SettleOnRead : public ostrel::LSequenceEvents {
      public:
        explicit SettleOnRead(ostrel::settings::LSettingEditor& e) : editor(e) {}
        void OnReadComplete() override { editor.Settle("processor"); }
        void OnPresetFileSent() override { editor.Settle("file"); }

      private:
        ostrel::settings::LSettingEditor& editor;
    };
    SettleOnRead settleOnRead{*editor};
    // The device sequences on this window's links, model and windows.
    std::unique_ptr<ostrel::LSequences> sequences =
        std::make_unique<ostrel::LSequences>(*this, *unitControl);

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

    // ---- Channel curves, band selection, overlays, phase switch (FMainCurves.cpp) ----
    // Creates the magnitude/phase switch of each channel page and wires the
    // overlay and overview buttons and the switch to their handlers.
    void CreateCurveControls();
    // The side-chain filter of compChannel on Plot 14; sender not used.
    void UpdateCompEqCurve(QObject* sender);
    // The band sliders and boxes of a channel show these values, enabled or
    // not; nothing while loading. Setting them stores nothing.
    void ShowEqBandValues(int channel, bool enabled, double q, double gainDb, double freqHz);
    // Overview buttons of the gain page (Tag = channel shown).
    void vrbShowAGainClick(QObject* sender);
    void vrbShow1GainClick(QObject* sender);
    // Overlay buttons of channel page `page` (Tag = channel shown).
    void vrbShowOverlayClick(int page, QObject* sender);
    // The magnitude/phase switch of every channel page (Tag = channel).
    void rbShowGainInAClick(QObject* sender);
    void rbShowPhaseInAClick(QObject* sender);
    void ShowMagnitudeOrPhase(QObject* sender, bool phase);

    // ---- Channel editing: gain, polarity, mute, delay (FMainChannel.cpp) ----
    // Wires the handlers below to the channel, gain and delay pages.
    void CreateChannelEditing();
    // Gain sliders (main and mirror) and the typed gain of both box families,
    // whose partner is the main slider. One change stores and sends once.
    void isGainInAChange(QObject* sender);
    void isGainBackupInAChange(QObject* sender);
    void cvdGainInAExit(QObject* sender);
    void cvdGainBackupInAExit(QObject* sender);
    // Copies a gain position into the four gain controls of the group.
    void MirrorGainToLinked(int channel, int position);
    // Polarity and mute buttons; the twin and the group follow.
    void rzbPhaseInAClick(QObject* sender);
    void rzbPhaseBackupInAClick(QObject* sender);
    void rzbMuteInAClick(QObject* sender);
    void rzbMuteBackupInAClick(QObject* sender);
    void MirrorPhaseToLinked(int channel, bool inverted);
    void MirrorMuteToLinked(int channel, bool muted);
    // Delay slider, typed delay, unit buttons, marker drag.
    void isDelayInAChange(QObject* sender);
    void isDelayInAEnter();
    void cvdDelayInAExit(QObject* sender);
    void rzbUnit0Click(QObject* sender);
    void MirrorDelayToLinked(int channel, int position, int markerLeft);
    // Puts the time label and the dashes beside the marker where it stands.
    void PlaceDelayMarker(int channel);
    void lbDelayLineInAMouseDown(QObject* sender, int x, int y);
    void lbDelayLineInAMouseMove(QObject* sender, int x, int y);
    void lbDelayLineInAMouseUp();
    int delayDragging = 0;  // 1 while a delay marker is dragged
    // Runs for 100 ms after a delay slider got the focus; meanwhile a slider
    // move (the jump of the click that focused it) is undone.
    QTimer tmSlider;
    QObject* channelEvents = nullptr;  // focus and mouse events of the delay controls

    // ---- Link groups and channel copy (FMainLinkGroups.cpp) ----
    LinkMask GetLinkMask(int channel) const { return unitControl->GetLinkMask(channel); }
    LinkMask GetLinkGroupMask(int channel) const { return unitControl->GetLinkGroupMask(channel); }
    // Stores one mask; sends 0x3B (channel, low byte) urgent unless loading.
    void SetLinkMask(int channel, int mask);
    // FIR taps the channel's settings use, as the tap budget counts them.
    int GetChannelFirTaps(int channel) const;
    // The member's page button: "InB" as its own master, "B=A" in A's group.
    void SetMenuLinkCaption(int master, int member);
    // A member's overview and overlay toggles: hidden (and switched off, its
    // curves removed) while it follows a master; shown again, still off.
    void ShowChannelInOverlays(int channel, bool visible);
    // Copies source's settings onto destination's whole group (offline: the
    // model and the FIR arrays; online: the device, command 0x2A). Same side
    // only; refused by the FIR budget like any other FIR change.
    void CopyChannel(int source, int destination, bool refresh);
    // The link dialog's copy onto a new member: onto that channel alone,
    // whatever group the masks stored so far put it in.
    void CopyChannelAlone(int source, int destination);
    // After a new link selection. Connected: stops the level poll and sends
    // 0x12 in state 6, whose acknowledgement re-reads the device. Offline:
    // the whole refresh at once.
    void AfterLinkChange();
    // Connected: the same re-read of the device's settings, without a link
    // change (what the device holds after a request it refused).
    void ReadAgain();
    // The Link menu item: the link selection window, modal.
    void LinkClick();
    // The link selection window; the refresh presses its grid while it
    // exists. linkSelWindow owns it. src/app hands over makeLinkGrid, which
    // makes the window (some 2 % of the start-up's CPU) when the Link item or
    // a refresh first needs it; until then no refresh has had a grid to press.
    ostrel::LLinkGrid* linkGrid = nullptr;
    std::unique_ptr<QObject> linkSelWindow;
    std::function<void()> makeLinkGrid;
    ostrel::LLinkGrid* LinkGrid();

    // ---- Serial link and traffic windows (FMainCom.cpp) ----
    // The serial traffic lines ("COM W " at each hand-over, "COM R " at each
    // delivered frame), kept while the traffic window shows and a serial link exists.
    void LogComWrite(const BSTM& bytes);
    void LogComRead(const BSTM& bytes);
    // A frame the link dropped: it answered nothing in flight or did not fit.
    void LogDroppedFrame(const BSTM& bytes);
    // Creates the traffic window and the message list (program start) and
    // makes the traffic window the links' log.
    void CreateTrafficWindows();
    // The hidden menu items HidData and MemoShow: show the windows, not modally.
    void HidDataClick();
    void MemoShowClick();
    // Where the links' traffic lines go (the traffic window), or null.
    LTrafficLog* trafficLog = nullptr;
    // The real serial port, which opens the device named by comPortName; it is
    // the commPort of a new serial link unless a test put another there.
    struct SerialSide {
        explicit SerialSide(TfmMain& main);
        ~SerialSide();
        std::unique_ptr<LSerialCommPort> port;
    };
    SerialSide serialSide{*this};

    // ---- USB HID link (FMainHid.cpp) ----
    // The handlers of the HID controller's events, on the GUI thread.
    bool HidCtlEnumerate(const platform::HidDevicePtr& device, int index);
    void HidCtlDeviceChange();
    void HidCtlDeviceUnplug(const platform::HidDevicePtr& device);
    void HidCtlDeviceData(platform::HidDevice& device, std::uint8_t reportId,
                          const std::uint8_t* data, std::size_t size);
    void HidCtlDeviceDataError(platform::HidDevice& device, int error);
    // Puts the controller on another device access (tests: the simulated
    // device) and reads the device list at once.
    void UseHidBackend(std::unique_ptr<platform::HidBackend> backend);
    // The processor checked out for the USB link (hid.Device(), or null),
    // its input to the link and the link's output reports.
    ostrel::LHidMedium hid;
    // Re-reads the device list: hidapi raises no events of arrival. Made
    // with the first controller (so declared before it).
    QTimer* tmHidPoll = nullptr;
    static constexpr int kHidPollMs = 500;
    // The device access (hidapi), then the controller on it.
    std::unique_ptr<platform::HidBackend> hidBackend = MakeHidBackend();
    std::unique_ptr<platform::HidController> HidCtl = MakeHidController(*hidBackend);
    // "USB W" / "USB R" lines go to trafficLog (serial section above).
    // The message box of a read error (information, one OK button); tests
    // put their own here.
    std::function<void(const QString& text)> showHidMessage;

    // ---- PEQ bands, crossover, plot dragging, EQ reset and bypass
    //      (FMainPeq.cpp, FMainDrag.cpp) ----
    // The one redraw record that the three 1 ms one-shots share; each edit
    // writes the fields it needs, a later write replaces an earlier one.
    struct PendingCurve {
        int kind = 0;  // band sliders: 0 frequency, 1 Q, 2 gain; crossover: 1 high-pass, 0 low-pass
        int channel = 0;
        double gain = 0;  // dB
        float q = 0;      // Q value (a dragged band) or Q index (the Q slider)
        float freq = 0;   // Hz
        int bypass = 0;
        int type = 0;
        int band = 0;
        int slope = 0;
    } pendingCurve;
    QTimer tmEqCurve;       // hands a band slider's value to the editor
    QTimer tmHpLpCurve;     // redraws a changed cut-off
    QTimer tmMouseEqCurve;  // redraws a dragged band
    // Wires the band editors, band buttons and sliders, the crossover
    // controls, the plots' mouse and the EQ buttons (window creation).
    void CreatePeqEditing();
    void ConnectPlotMouse(ostrel::LMyFFTDrawHpLp6dB* plot);
    void FocusEqParamEdit(int channel);
    void rzbEq1InAClick(QObject* sender);
    void peqPeqInAEditMouseDown(QObject* sender);
    void peqPeqInAChange(QObject* sender);
    void isEqFreqInAChange(QObject* sender);
    void isEqBwInAChange(QObject* sender);
    void isEqGainInAChange(QObject* sender);
    void tmEqCurveTimer();
    void cvdEqParamInAKeyDown(QObject* sender, int key);
    // Typed values of the band boxes and the cut-off boxes: on leaving the
    // box, and on Enter (key 13 / Qt::Key_Return, Qt::Key_Enter).
    void cvdEqFreqInAExit(QObject* sender);
    void cvdEqBwInAExit(QObject* sender);
    void cvdEqGainInAExit(QObject* sender);
    void cvdLowCutFreqInAExit(QObject* sender);
    void cvdHighCutFreqInAExit(QObject* sender);
    void isLowCutFreqInAChange(QObject* sender);
    void isHighCutFreqInAChange(QObject* sender);
    void rzcLowCutSlopInAChange(QObject* sender);
    void rzcHighCutSlopInAChange(QObject* sender);
    void rzbLowCutBypassInAClick(QObject* sender);
    void rzbHighCutBypassInAClick(QObject* sender);
    void tmHpLpCurveTimer();
    // Recomputes and shows one crossover filter of an output.
    void RedrawCrossover(int channel, bool highPass, int slope, double freq, bool showParam = true);
    void fftDrawInAMouseDown(QObject* sender, Qt::MouseButton button, int x, int y);
    void fftDrawInAMouseMove(QObject* sender, int x, int y);
    void fftDrawInAMouseUp(QObject* sender);
    void tmMouseEqCurveTimer();
    void vrbEqBypassInAClick(QObject* sender);
    // Writes "BYPASS" across a bypassed channel's plot, or clears it.
    void DrawEqBypassText(ostrel::LMyFFTDrawHpLp6dB& plot, bool bypassed);
    void vrbEqResetInAClick(QObject* sender);
    void vrbEqShowAllInAClick(QObject* sender);
    void ResetChannelPeq(int channel);
    // Stores the EQ-bypass word of the channel's side; sends nothing.
    void SetEqBypassWord(int channel, std::uint16_t word);
    // A control's edit of one setting of the table (its key, "peq.#.gain",
    // the channel and index its control carries, the step it holds), made
    // through the editor (FMainModel.cpp).
    void EditSetting(std::string_view key, int channel, int step, int index = -1);
    void EditSetting(std::string_view key, int channel, const ostrel::settings::Value& value,
                     int index = -1);
    // The band editor's row stored: through the editor (FMainPeq.cpp).
    void StoreBand(int channel, int band, const PEQ_PARAM& peq, bool bypassed);
    // Asks whether to reset the channel's EQ; the reset dialog unless a test
    // puts another answer here.
    std::function<bool(int channel)> confirmPeqReset;

    // The pointer's last position over a plot (all plots share it).
    int lastMouseX = 0, lastMouseY = 0;
    // Context of the connections above: it goes before the window's widgets,
    // so a box losing the focus while the window is destroyed runs nothing.
    QObject peqEvents;

    // ---- Filters from a measurement program's text (FMainPeqImport.cpp) ----
    void CreatePeqImport();  // a file dropped on a channel's plot
    void PeqImportClick();   // File > Import Filters...: for the channel page shown
    void PeqImportHelpClick();
    // Reads the file, refuses it (its line and why) or shows the report.
    void ImportPeqFile(int channel, const std::string& path);
    // The report's OK: each band set as the band editor sets it (its change
    // handler stores, sends, draws), then the preamp's gain; `resetRest`: the
    // bands the file leaves out become default and bypassed.
    void ApplyPeqImport(const ostrel::PeqImport& import, bool resetRest);
    // The file dialog, unless a test answers here; the report dialog (src/app),
    // given the text and how it was read, so that its choice can read it again.
    std::function<std::optional<std::string>()> choosePeqFile;
    std::function<void(const ostrel::PeqImport& import, const std::string& text,
                       const ostrel::PeqImportOptions& options)>
        showPeqImport;

    // ---- Matrix page (FMainMatrix.cpp) ----
    // Wires the cross-points, mix gains, routing paint and block labels.
    void CreateMatrixPage();
    // Draws the routing lines on pbMatrix (inside its paint event; outside
    // one it asks for a repaint, which erases the old lines first).
    void PaintMatrixLines();
    void RepaintMatrix();
    // Handlers; `output` is the output channel 4..11 of the control's box.
    void rzbAMatrixOutClick(QObject* sender, int output);
    void udMixGainChangingEx(QObject* sender, int output, int position);
    void cvdMatrixOutEntry(int output, int input);
    void lbMatrixBlockClick(QObject* sender);
    // The channel's 8 name bytes inside the model (NUL-padded, no NUL when all
    // 8 are used); null for a channel outside 0..11.
    const std::uint8_t* GetChannelName(int channel) const;
    // name: up to 8 characters then NUL. Caption, page button hint, model (sends).
    void SetChannelName(int channel, const char* name);

    // ---- Output processing mode and FIR designer (FMainFirDesign.cpp) ----
    void CreateFirDesign();
    void UpdateOutputFirControls(int channel);
    // Writes an output's record into its designer's controls (type, window,
    // taps, both cuts) without running their handlers.
    void ShowFirDesign(int channel, const FIR_PARAM& rec);
    // The pending design from an output's designer controls.
    void TakeFirDesign(int channel);
    void rzcModeOutChange(QObject* sender);
    void rzcFirTypeOutChange(QObject* sender);
    std::optional<int> FirDesignPick(QObject* sender);
    void rzcFirWinOutChange(QObject* sender);
    void rzcFirTapsOutChange(QObject* sender);
    void isFirLowCutOutChange(QObject* sender);
    void isFirHighCutOutChange(QObject* sender);
    void cvdFirCutOutEntry(QObject* sender, bool lowCut);
    void bnFirOKOutClick(QObject* sender);
    void rzbFirBypassOutClick(QObject* sender);
    // Sets a curve section flat (out of the signal path).
    static void SetSectionFlat(ostrel::PlotSection& section);

    // ---- FIR coefficient files and input FIR bypass (FMainFirFile.cpp) ----
    void CreateFirFiles();
    // True (and "FIR Coefficient Error!!" shown) when a value is above 50.
    bool CheckFirCoefficients(const float* values, int count);
    void sbOpenFirFileInAClick(QObject* sender);
    void sbOpenFileOut1Click(QObject* sender);
    void rzbFirBypassInAClick(QObject* sender);
    // odOpenFirCoeffic: the coefficient file chosen, or nothing when cancelled.
    // A Qt file dialog unless a test puts its own here.
    std::function<std::optional<std::string>()> chooseFirFile;

    // ---- Connect window (FMainConnWin.cpp) ----
    // Creates the connect window fmNetwork (program start, after this window)
    // and makes it the connectWindow the connect sequences drive. It lives as
    // long as this window.
    TfmNetwork* CreateConnectWindow();
    // A USB candidate: the HID device with the processor's IDs is held.
    bool HasUsbDevice() const;
    // A network candidate: the device address is not 0.0.0.0.
    bool HasNetAddress() const;
    // The serial ports a scan tries; the system's list when unset (tests set it).
    std::function<std::vector<std::string>()> listSerialPorts;

  private:
    static std::unique_ptr<platform::HidBackend> MakeHidBackend();
    std::unique_ptr<platform::HidController> MakeHidController(platform::HidBackend& backend);
};

extern TfmMain* fmMain;

namespace ostrel {
// The window's creation: the language menu's items get their handlers and
// the first caption pass runs (FMainLanguage.cpp).
void MainStartLanguage(TfmMain& w);
}  // namespace ostrel
