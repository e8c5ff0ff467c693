#include "FMain.h"

#include "LConstants.h"

TfmMain* fmMain = nullptr;

TfmMain::TfmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName("fmMain");
    setWindowTitle(QString::fromUtf8(ostrel::ProductTitle) + ' ' +
                   QString::fromUtf8(ostrel::ProductVersion));
    resize(1108, 668);
}

TfmMain::~TfmMain() {
    // Every link worker is joined before the members it reports to go away.
    ReleaseAllLinks();
    if (fmMain == this) fmMain = nullptr;
}
