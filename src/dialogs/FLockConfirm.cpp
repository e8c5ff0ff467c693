#include "FLockConfirm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "FLockSetup.h"
#include "FPanelLockSetup.h"

TfmLockConfirm* fmLockConfirm = nullptr;

TfmLockConfirm::TfmLockConfirm(QWidget* parent) : LDialogFrame(TitleBar::NoButtons, parent) {
    setObjectName(QStringLiteral("fmLockConfirm"));
    setWindowTitle(QStringLiteral("Informaion"));  // the design caption, never translated
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    QGroupBox* group = MakeGroupBox("GroupBox1", this);
    outer->addWidget(group);
    auto* inner = new QVBoxLayout(group);
    inner->setContentsMargins(16, 14, 16, 12);
    inner->setSpacing(14);
    auto* message = new QHBoxLayout;
    message->addWidget(MakeInfoSymbol(group));
    lbMessage = new QLabel(group);
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    lbMessage->setMinimumWidth(200);
    lbMessage->setWordWrap(true);
    lbMessage->setAlignment(Qt::AlignCenter);
    message->addWidget(lbMessage, 1);
    inner->addLayout(message);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(18);
    btnOK = MakeButton("btnOK", group);
    btnCancel = MakeButton("btnCancel", group);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    inner->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfmLockConfirm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfmLockConfirm::btnExitClick);
}

void TfmLockConfirm::FormShow() {
    btnOK->setText(LangText("SID_EXIT_OK"));
    btnCancel->setText(LangText("SID_EXIT_CANCEL"));
}

void TfmLockConfirm::btnOKClick() {
    if (fmLockSetup != nullptr) fmLockSetup->SetConfirmResult(1);
    if (fmPanelLockSetup != nullptr) fmPanelLockSetup->SetConfirmResult(1);
    QDialog::accept();
}

void TfmLockConfirm::btnExitClick() {
    reject();
}

void TfmLockConfirm::reject() {
    if (fmLockSetup != nullptr) fmLockSetup->SetConfirmResult(0);
    if (fmPanelLockSetup != nullptr) fmPanelLockSetup->SetConfirmResult(0);
    QDialog::reject();
}
