// Application start-up: the command line, the program's windows
// (LProgram.h), then the message loop.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>

#include "FMain.h"
#include "LConstants.h"
#include "LPackageVersion.h"
#include "LProgram.h"
#include "LSplashScreen.h"
#include "LStartOptions.h"

int main(int argc, char** argv) {
    // Answered before QApplication exists: they need no display.
    const ostrel::StartRequest request = ostrel::ReadStartOptions(argc, argv);
    switch (request.action) {
        case ostrel::StartAction::Help:
            std::fputs(ostrel::EditorHelpText(), stdout);
            return 0;
        case ostrel::StartAction::Version:
            std::printf("ostrel-editor %s\n", ostrel::PackageVersion);
            return 0;
        case ostrel::StartAction::UsageError:
            std::fprintf(stderr, "ostrel-editor: %s (see ostrel-editor --help)\n",
                         request.error.c_str());
            return 2;
        case ostrel::StartAction::Run:
            break;
    }

    QApplication app(argc, argv);
    try {
        // The title, version and all, is what the windows and the task bar
        // show. The desktop knows the program by a name that stays from one
        // version to the next, its menu entry's: Wayland shells find the entry,
        // and with it the icon, by the desktop file name, X desktops by the
        // window class (WM_CLASS), which Qt takes from the application name
        // and the entry names as its StartupWMClass.
        const QString title = QString::fromUtf8(ostrel::ProductTitle) + ' ' +
                              QString::fromUtf8(ostrel::ProductVersion);
        QApplication::setApplicationDisplayName(title);
        const QString desktopName = QStringLiteral("ostrel-editor");
        QApplication::setApplicationName(desktopName);
        QGuiApplication::setDesktopFileName(desktopName);
        // The window closes through the exit confirmation, which quits explicitly.
        QApplication::setQuitOnLastWindowClosed(false);

        // The splash shows while the windows load and closes by itself once
        // the main window is up.
        LSplashScreen splash;
        splash.show();
        splash.SetProgress(10);
        TfmMain* main = ostrel::CreateProgramWindows();
        splash.SetProgress(90);
        main->show();
        splash.CloseWhenShown(main);
        const int rc = app.exec();
        ostrel::DestroyProgramWindows();
        return rc;
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QString(), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QString(), QString());
    }
    return 0;
}
