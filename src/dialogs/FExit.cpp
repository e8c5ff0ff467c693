#include "FExit.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "FMain.h"
#include "LCmd.h"

TfmExit* fmExit = nullptr;

TfmExit::TfmExit(QWidget* parent) : LDialogFrame(TitleBar::NoButtons, parent) {
    setObjectName(QStringLiteral("fmExit"));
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
    lbExit = new QLabel(QStringLiteral("Are you sure to quit ?"), group);
    lbExit->setObjectName(QStringLiteral("lbExit"));
    lbExit->setMinimumWidth(171);
    lbExit->setAlignment(Qt::AlignCenter);
    message->addWidget(lbExit, 1);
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
    if (fmMain == nullptr) return;
    fmMain->SendCmd(CM_MCS_CMD(fmMain->GetDeviceId(), mcs::EndConnection), true, 1);
    fmMain->SetExitConfirmed(true);
    // The main window's close handler finds the flag set and lets it close.
    // This dialog is a window of its own, so the program is ended explicitly
    // (a no-op outside the application's event loop).
    if (fmMain->close()) QCoreApplication::quit();
}

void TfmExit::btnExitClick() {
    QDialog::reject();
    if (fmMain != nullptr) fmMain->SetExitConfirmed(false);
}
