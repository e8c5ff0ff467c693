/*
 * Shows a fixed-size OK/Cancel question and passes its answer out through `answered` before the
 * dialog closes: 1 from OK, and 0 from Cancel, Escape or any other reject. Ask sets the text and
 * blocks in exec until one of these runs.
 */
#include "FLockConfirm.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfmLockConfirm* fmLockConfirm = nullptr;

TfmLockConfirm::TfmLockConfirm(QWidget* parent) : LDialogFrame(TitleBar::NoButtons, parent) {
    setObjectName(QStringLiteral("fmLockConfirm"));
    setWindowTitle(QStringLiteral("Informaion"));  // the design caption, never translated
    lbMessage = BuildMessageBody("lbMessage", QString(), "btnOK", "btnCancel", btnOK, btnCancel);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    lbMessage->setMinimumWidth(200);
    lbMessage->setWordWrap(true);
    connect(btnOK, &QPushButton::clicked, this, &TfmLockConfirm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfmLockConfirm::btnExitClick);
}

void TfmLockConfirm::FormShow() {
    btnOK->setText(LangText("SID_EXIT_OK"));
    btnCancel->setText(LangText("SID_EXIT_CANCEL"));
}

void TfmLockConfirm::Ask(const QString& question) {
    lbMessage->setText(question);
    exec();
}

void TfmLockConfirm::btnOKClick() {
    // The answer is handed over before accept, so the caller's result is already set when exec in
    // Ask returns.
    if (answered) answered(1);
    QDialog::accept();
}

void TfmLockConfirm::btnExitClick() {
    reject();
}

// Cancel and Escape both end here, so every way of rejecting reports 0.
void TfmLockConfirm::reject() {
    if (answered) answered(0);
    QDialog::reject();
}
