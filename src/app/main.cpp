// Application start-up: the main window first, then every dialog, each once,
// living until the program ends; then the message loop. The main window's
// creation therefore runs before any dialog exists.

#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "FMain.h"
#include "LChannelDialogs.h"
#include "LConstants.h"
#include "LLockDialogSet.h"
#include "LSignalDialogs.h"
#include "LSimpleDialogs.h"
#include "LSplashScreen.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    try {
        const QString title = QString::fromUtf8(ostrel::ProductTitle) + ' ' +
                              QString::fromUtf8(ostrel::ProductVersion);
        QApplication::setApplicationName(title);
        QApplication::setApplicationDisplayName(title);
        // The window closes through the exit confirmation, which quits explicitly.
        QApplication::setQuitOnLastWindowClosed(false);

        // The splash shows while the windows load and closes by itself once
        // the main window is up.
        LSplashScreen splash;
        splash.show();
        splash.SetProgress(10);
        fmMain = new TfmMain;
        splash.SetProgress(60);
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
        ostrel::CreateSimpleDialogs();
        ostrel::CreatePeqResetDialog();
        ostrel::CreateLockDialogs();
        ostrel::CreateCopyDialog();
        ostrel::CreateSignalDialogs();
        splash.SetProgress(90);
        fmMain->show();
        splash.CloseWhenShown(fmMain);
        const int rc = app.exec();
        ostrel::DestroySignalDialogs();
        ostrel::DestroyCopyDialog();
        ostrel::DestroyPeqResetDialog();
        ostrel::DestroyLockDialogs();
        ostrel::DestroySimpleDialogs();
        delete fmMain;
        return rc;
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QString(), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QString(), QString());
    }
    return 0;
}
