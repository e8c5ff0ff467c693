#include "LProgram.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <string>

#include "FMain.h"
#include "LChannelDialogs.h"
#include "LLinkSelDialog.h"
#include "LLockDialogSet.h"
#include "LSettings.h"
#include "LSignalDialogs.h"
#include "LSimpleDialogs.h"

namespace ostrel {

namespace {

// A settings file that cannot be used is told once the window is up; the
// program goes on with the defaults.
void TellSettingsProblem(const std::string& detail) {
    QTimer::singleShot(0, [detail] {
        if (fmMain == nullptr) return;
        if (fmMain->information != nullptr)
            fmMain->information->ShowInformation(kSidInfoErrorSettings, detail);
        else
            fmMain->ShowInfo(kSidInfoErrorSettings);
    });
}

// The icon of the menu entry (packaging/icons), for every window of the
// program; the sizes the desktop asks for are scaled from the nearest.
QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {48, 128, 256})
        icon.addFile(QStringLiteral(":/icons/ostrel-editor-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace

TfmMain* CreateProgramWindows() {
    QApplication::setWindowIcon(ProgramIcon());
    SetSettingsWarning(TellSettingsProblem);
    // Names keep the code page of the system they were written on, whatever
    // language the window speaks: chosen once, here.
    SetNameCodePage(StartNameCodePage(LSettings()));
    fmMain = new TfmMain;
    // The dialogs follow here in their creation order as they join the
    // program: TfmHidData, TfmPeqRst, TfmAbout, TfmLockPassWord, TfmLockSetup,
    // TfmNetwork, TfmProcess, TfmInformation, TfmLockMode, TfmMemo,
    // TfmRecallPreset, TfmChannelName, TfmStorePreset, TfmFactory,
    // TfmInOutSelect, TfmLinkSel, TfmChNameList, TfmStoreName,
    // TfmNetworkSetup, TfmCopy, TfmExit, TfmTest, TfmRs232Cmd,
    // TfmRs232CmdEnglish, TfmPanelLockSetup, TfmLockConfirm, TfmSourceSelect.
    fmMain->CreateTrafficWindows();
    // The connect window (fmNetwork) stays hidden until the link button
    // starts a scan; it goes with the main window.
    fmMain->CreateConnectWindow();
    CreateSimpleDialogs();
    CreatePeqResetDialog();
    CreatePeqImportDialog();
    CreateLockDialogs();
    CreateLinkSelDialog(*fmMain);
    CreateCopyDialog();
    CreateSignalDialogs();
    return fmMain;
}

void DestroyProgramWindows() {
    DestroySignalDialogs();
    DestroyCopyDialog();
    DestroyPeqImportDialog();
    DestroyPeqResetDialog();
    DestroyLockDialogs();
    DestroySimpleDialogs();
    delete fmMain;  // clears fmMain
    fmMain = nullptr;
    SetSettingsWarning(nullptr);
}

}  // namespace ostrel
