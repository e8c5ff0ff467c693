// Application start-up: the main window first, then the dialogs, then the loop.

#include <QApplication>

#include "FMain.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    fmMain = new TfmMain;
    fmMain->CreateTrafficWindows();
    fmMain->show();
    int rc = app.exec();
    delete fmMain;
    return rc;
}
