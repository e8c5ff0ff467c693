/*
 * Asks the user to confirm a reset to factory defaults. OK runs startFactoryDefault when it is
 * set, otherwise the dialog host's StartFactoryDefault, and then closes with accept. With neither
 * set, OK only closes. Cancel closes with reject and starts nothing.
 */
#include "FFactory.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "LDialogHost.h"

TfmFactory* fmFactory = nullptr;

TfmFactory::TfmFactory(QWidget* parent) : LDialogFrame(TitleBar::NoButtons, parent) {
    setObjectName(QStringLiteral("fmFactory"));
    lbMessage = BuildMessageBody("lbMessage", QString(), "btnOK", "bnCancel", btnOK, bnCancel);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    lbMessage->setMinimumWidth(250);  // the question fits on one line
    // Between 250 and 320 pixels wide; a longer language text wraps onto further lines within 320.
    lbMessage->setMaximumWidth(320);
    lbMessage->setWordWrap(true);
    connect(btnOK, &QPushButton::clicked, this, &TfmFactory::btnOKClick);
    connect(bnCancel, &QPushButton::clicked, this, &TfmFactory::bnCancelClick);
}

void TfmFactory::FormShow() {
    setWindowTitle(LangText("SID_INFO_TITLE"));
    lbMessage->setText(LangText("SID_FACTORY_DEFAULT"));
    btnOK->setText(LangText("SID_EXIT_OK"));
    bnCancel->setText(LangText("SID_EXIT_CANCEL"));
}

void TfmFactory::btnOKClick() {
    if (startFactoryDefault)
        startFactoryDefault();
    else if (ostrel::dialogHost != nullptr)
        ostrel::dialogHost->StartFactoryDefault();
    // Runs after the sequence has been started, so the dialog closes whether or not a host was
    // found.
    accept();
}

void TfmFactory::bnCancelClick() {
    reject();
}
