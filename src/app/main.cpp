// Application start-up: the main window first, then the dialogs, then the loop.

#include <QApplication>

#include "FMain.h"
#include "LSimpleDialogs.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    fmMain = new TfmMain;
    ostrel::CreateSimpleDialogs();
    fmMain->show();
    int rc = app.exec();
    ostrel::DestroySimpleDialogs();
    delete fmMain;
    return rc;
}
