#include "LProgram.h"

#include "FMain.h"
#include "LChannelDialogs.h"
#include "LLinkSelDialog.h"
#include "LLockDialogSet.h"
#include "LSignalDialogs.h"
#include "LSimpleDialogs.h"

namespace ostrel {

TfmMain* CreateProgramWindows() {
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
    CreateLockDialogs();
    CreateLinkSelDialog(*fmMain);
    CreateCopyDialog();
    CreateSignalDialogs();
    return fmMain;
}

void DestroyProgramWindows() {
    DestroySignalDialogs();
    DestroyCopyDialog();
    DestroyPeqResetDialog();
    DestroyLockDialogs();
    DestroySimpleDialogs();
    delete fmMain;  // clears fmMain
    fmMain = nullptr;
}

}  // namespace ostrel
