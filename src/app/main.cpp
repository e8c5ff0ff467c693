// Application start-up: the program's windows (LProgram.h), then the message
// loop.

#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "FMain.h"
#include "LConstants.h"
#include "LProgram.h"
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
