#include "FExit.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "LDialogHost.h"

TfmExit* fmExit = nullptr;

TfmExit::TfmExit(QWidget* parent) : LDialogFrame(TitleBar::NoButtons, parent) {
    setObjectName(QStringLiteral("fmExit"));
    lbExit = BuildMessageBody("lbExit", QStringLiteral("Are you sure to quit ?"), "btnOK",
                              "btnCancel", btnOK, btnCancel);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    lbExit->setMinimumWidth(171);
    connect(btnOK, &QPushButton::clicked, this, &TfmExit::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfmExit::btnExitClick);
}

void TfmExit::FormShow() {
    setWindowTitle(LangText("SID_INFO_TITLE"));
    lbExit->setText(LangText("SID_EXIT_QUIT"));
    btnOK->setText(LangText("SID_EXIT_OK"));
    btnCancel->setText(LangText("SID_EXIT_CANCEL"));
}

void TfmExit::ShowNonModal() {
    show();
    raise();
    activateWindow();
}

void TfmExit::ShowExit(bool modal) {
    if (modal)
        exec();
    else
        ShowNonModal();
}

void TfmExit::btnOKClick() {
    ostrel::LDialogHost* host = ostrel::dialogHost;
    if (host == nullptr) return;
    host->SendEndCommand();
    host->ConfirmExit(true);
    // The main window's close handler finds the flag set and lets it close.
    // This dialog is a window of its own, so the program is ended explicitly
    // (a no-op outside the application's event loop).
    if (host->CloseMainWindow()) QCoreApplication::quit();
}

void TfmExit::btnExitClick() {
    QDialog::reject();
    if (ostrel::dialogHost != nullptr) ostrel::dialogHost->ConfirmExit(false);
}
