// Creation and close of the main window.
#include "FMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QTranslator>

#include "LCmd.h"
#include "LColours.h"
#include "LConstants.h"
#include "LMainLayout.h"
#include "LMainUndo.h"
#include "LMyFFTDrawHpLp6dB.h"
#include "LPageTable.h"
#include "LPlot.h"

TfmMain* fmMain = nullptr;

TfmMain::TfmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName("fmMain");
    QFont f("Tahoma");
    f.setPixelSize(11);
    setFont(f);
    overlayShown.fill(true);
    links.sequences = sequences.get();
    sequences->events = &settleOnRead;
    ConnectSequenceTimers();
    BuildShell();
    // Input A's and output 1's pages draw the overview curves shown at
    // start; the other channel pages are made when first needed.
    for (int ch : {0, 4}) {
        BuildChannelPage(ch);
        channelPageMade[static_cast<std::size_t>(ch)] = true;
    }
    BuildGainPage();
    BuildDelayPage();
    // The dynamics and matrix pages are made when first needed; their
    // widgets then go here in the focus chain, the matrix page's after the
    // dynamics pages'.
    dynamicsTabAfter = previousInFocusChain();
    matrixTabAfter = previousInFocusChain();
    BuildMenus();
    // Index every named control once; later lookups by name are hash hits.
    for (QObject* o : findChildren<QObject*>()) {
        const QString name = o->objectName();
        if (!name.isEmpty() && !controlIndex.contains(name)) controlIndex.insert(name, o);
    }
    NoteChannelPageNames();
    CreateShellFace();
    FormCreate();
}

TfmMain::~TfmMain() {
    // Every link worker is joined before the members it reports to go away.
    links.ReleaseAll();
    // Undo follows the sequences and the model: it goes before they do.
    delete undo;
    undo = nullptr;
    if (fmMain == this) fmMain = nullptr;
}

void TfmMain::FormCreate() {
    // The pages not made yet get what this writes when they are made.
    const PageHold hold(*this);
    const QString title =
        QString::fromUtf8(ostrel::ProductTitle) + ' ' + QString::fromUtf8(ostrel::ProductVersion);
    setWindowTitle(title);
    setToolTip(QString::fromUtf8(ostrel::ProductTitle));

    SetDeviceId(1);  // also shows "ID : 1"
    peqDragBand = -1;
    currentPage = ostrel::kPageGain;
    gateChannel = 0;
    compChannel = 0;
    limitChannel = 4;
    if (auto* w = Find<QWidget>("rzgFftInA")) w->setVisible(true);
    if (auto* w = Find<QWidget>("rzgParamGain")) w->setVisible(true);
    initialising = true;

    // The design size that the resize formulas lay out from.
    resize(ostrel::layout::kDesignWidth, ostrel::layout::kDesignHeight);
    if (auto* w = Find<QWidget>("rzgPreset")) w->move(w->x(), 626);
    extraHeight = 0;

    for (int i = 0; i < static_cast<int>(plots.size()); ++i) {
        if (i < unit::kChannels && !ChannelPageMade(i)) continue;  // made with its page
        if (i == kSideChainPlot && !dynamicsPagesMade) continue;   // the compressor page's
        plots[i] = std::make_unique<ostrel::Plot>(PlotControl(i));
        plots[i]->SetPhaseMode(false);
    }
    CreateCurveControls();
    dynamicsPlotsTabAfter = previousInFocusChain();
    CreateDynamicsPages();
    CreatePeqEditing();
    CreatePeqImport();
    CreateFirDesign();
    CreateFirFiles();
    CreateChannelEditing();
    peqDragBand = -1;

    languageName = "English";
    MenuItem("ChineseSimplified")->setChecked(false);
    MenuItem("ChineseTraditional")->setChecked(false);
    MenuItem("English")->setChecked(true);
    ostrel::MainStartLanguage(*this);
    dspAlarmHold = 0;

    // Every FIR a unit impulse: 2048 taps per input, 512 per output.
    bypassImpulse = UnitImpulse<kInputFirMaxTaps>();
    inputFirCoeffs = UnitImpulses<InputFirArrays>();
    outputFirCoeffs = UnitImpulses<OutputFirArrays>();
    inputFirTaps = StartInputFirTaps();
    outputFirTaps = StartOutputFirTaps();

    ResetMeters();
    ResetEqCurvesAll();
    UpdateAllFromModel(*unitControl);
    initialising = false;

    for (const char* name : {"rzgFftGain", "rzgParamGain"})
        if (auto* w = Find<QWidget>(name)) w->raise();
    UpdateOverviewCurves();
    plots[12]->DrawSection(0, ostrel::ChannelColour(0));
    plots[13]->DrawSection(4, ostrel::ChannelColour(4));

    ostrel::MainStartNetwork(*this);
    MenuItem("NetworkSetup")->setVisible(true);
    CreateUndo();
}

void TfmMain::ExitClick() {
    if (exitDialog) {
        exitDialog->ShowExit(true);
        return;
    }
    close();  // the fallback confirmation of closeEvent
}

void TfmMain::closeEvent(QCloseEvent* event) {
    if (exitConfirmed) {
        // The dialog's OK closes the window again: nothing more to ask.
    } else if (exitDialog) {
        exitDialog->ShowExit(false);
    } else {
        // Until the exit dialog exists: the same question, modal.
        const auto answer = QMessageBox::question(this, tr("Exit"), tr("Quit the editor?"),
                                                  QMessageBox::Ok | QMessageBox::Cancel);
        if (answer == QMessageBox::Ok) {
            sequences->SendEndCommand();
            exitConfirmed = true;
        }
    }
    if (!exitConfirmed) {
        event->ignore();
        return;
    }
    event->accept();
    // The end command reaches the device before the links close: it may
    // wait in the queue behind a request in flight, and the network writes
    // run on this thread after the link's worker has handed them over.
    EndLinkForExit();  // serial, USB, network
    if (ClientSocket) DeactivateClientSocket();
    // A confirmed close ends the program, even with dialogs still open.
    QApplication::quit();
}
