#include "FMain.h"

#include "LConstants.h"

TfmMain* fmMain = nullptr;

TfmMain::TfmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName("fmMain");
    setWindowTitle(QString::fromUtf8(ostrel::ProductTitle) + ' ' +
                   QString::fromUtf8(ostrel::ProductVersion));
    resize(1108, 668);
    CreateNetwork();
}

TfmMain::~TfmMain() {
    if (fmMain == this) fmMain = nullptr;
}
