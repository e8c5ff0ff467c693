/*
 * Asks how a lock is used, with three buttons in a group column whose captions come from language
 * keys on each show. One Time hides the LockMode menu item, sends the set-lock command with the
 * stored one-time code and flag 0, wipes the code bytes and accepts. Permanent only accepts, and
 * Cancel rejects, so the caller tells these two apart by the dialog's result alone.
 */
#include "FLockMode.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "LCmd.h"
#include "LDialogHost.h"
#include "LLockCommon.h"
#include "LPassword.h"

TfmLockMode* fmLockMode = nullptr;

using namespace ostrel;

TfmLockMode::TfmLockMode(QWidget* parent) : LDialogFrame(TitleBar::NoButtons, parent) {
    setObjectName(QStringLiteral("fmLockMode"));
    QGroupBox* group = nullptr;
    QVBoxLayout* inner = BuildGroupColumn(group, {16, 14, 16, 12}, 14);
    lbExit = AddMessageRow(inner, group, "lbExit");
    lbExit->setMinimumWidth(200);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    btnOneTime = MakeButton("btnOneTime", group);
    btnPermanent = MakeButton("btnPermanent", group);
    btnCancel = MakeButton("btnCancel", group);
    // Each button is at least 110 pixels wide, whatever caption FormShow puts in it.
    for (QPushButton* b : {btnOneTime, btnPermanent, btnCancel}) b->setMinimumWidth(110);
    buttons->addWidget(btnOneTime);
    buttons->addWidget(btnPermanent);
    buttons->addWidget(btnCancel);
    inner->addLayout(buttons);
    connect(btnOneTime, &QPushButton::clicked, this, &TfmLockMode::btnOneTimeClick);
    connect(btnPermanent, &QPushButton::clicked, this, &TfmLockMode::btnPermanentClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfmLockMode::btnCancelClick);
}

void TfmLockMode::FormShow() {
    setWindowTitle(LangText("SID_LOCK_MODE_SETUP"));
    lbExit->setText(LangText("SID_LOCK_MODE"));
    btnOneTime->setText(LangText("SID_LOCK_ONE_TIME"));
    btnPermanent->setText(LangText("SID_LOCK_PERMANENT"));
    btnCancel->setText(LangText("SID_EXIT_CANCEL"));
}

void TfmLockMode::btnOneTimeClick() {
    if (ostrel::dialogHost != nullptr) ostrel::dialogHost->HideMenuItem("LockMode");
    auto code = lock::PasswordBytes(lock::ReadLockDefaults().oneTimeCode);
    // Last argument 0, the same value the lock setup's Delete sends, while its OK sends 1 to set a
    // lock.
    lock::Send(CM_MCS_SET_LOCK(lock::DeviceId(), code, 0), true);
    WipeSecret(code);
    accept();
}

// Nothing is sent here: the accepted result is all the caller gets.
void TfmLockMode::btnPermanentClick() {
    accept();
}

void TfmLockMode::btnCancelClick() {
    reject();
}
