/*
 * Unlock prompt with fixed geometry. OK hands the typed password to dialogHost, wipes the bytes,
 * marks the answer as waiting and starts tmCheck. SetAnswer fills the answer in, and each 100 ms
 * tick reads it. A wrong password shows an error and resets the entry. Answers 1 and 2 set the
 * menu lock state and start tmCmd, whose tick resumes the host and accepts. With no answer after
 * kMaxTicks the unlock is cancelled and the dialog rejects. Cancel, Escape and closing go through
 * reject, which cancels the unlock, while CloseQuietly only stops the timers.
 */
#include "FLockPassWord.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "LDialogHost.h"
#include "LLockCommon.h"
#include "LPassword.h"

TfmLockPassWord* fmLockPassWord = nullptr;

using namespace ostrel;

TfmLockPassWord::TfmLockPassWord(QWidget* parent) : LDialogFrame(TitleBar::NoButtons, parent) {
    setObjectName(QStringLiteral("fmLockPassWord"));
    setFixedSize(300, 170);
    QGroupBox* group = MakeGroupBox("GroupBox1", this);
    group->setGeometry(6, 6, 288, 158);
    lblLockPassword = new QLabel(group);
    lblLockPassword->setObjectName(QStringLiteral("lblLockPassword"));
    lblLockPassword->setAlignment(Qt::AlignCenter);
    lblLockPassword->setGeometry(14, 14, 260, 20);
    edName = new QLineEdit(group);
    edName->setObjectName(QStringLiteral("edName"));
    lock::SetupPasswordEdit(edName, true);
    edName->setGeometry(94, 54, 100, 26);
    btnOK = MakeButton("RzBmpButton1", group);
    bnCancel = MakeButton("bnCancel", group);
    btnOK->setGeometry(54, 104, 70, 30);
    bnCancel->setGeometry(164, 104, 70, 30);
    tmCheck.setInterval(100);
    tmCmd.setInterval(100);
    connect(&tmCheck, &QTimer::timeout, this, &TfmLockPassWord::tmCheckTimer);
    connect(&tmCmd, &QTimer::timeout, this, &TfmLockPassWord::tmCmdTimer);
    connect(btnOK, &QPushButton::clicked, this, &TfmLockPassWord::RzBmpButton1Click);
    connect(bnCancel, &QPushButton::clicked, this, &TfmLockPassWord::bnCancelClick);
    // Return in the entry submits the password, as the frame's keys do
    // nowhere else in this window.
    ConfirmOnlyFrom(edName);
    // The default message box, used unless something else is put in showMessage.
    showMessage = [this](const QString& text) {
        // An information box as the others: no title-bar buttons, OK is the way out.
        QMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::Ok, this);
        box.setWindowFlags(FrameFlags(TitleBar::NoButtons));  // the box adds a close box of its own
        box.setObjectName(QStringLiteral("fmLockMessage"));
        box.exec();
    };
}

void TfmLockPassWord::FormShow() {
    setWindowTitle(LangText("SID_UNLOCK_TITLE"));
    lblLockPassword->setText(LangText("SID_UNLOCK_PASSWORD"));
    btnOK->setText(LangText("SID_EXIT_OK"));
    bnCancel->setText(LangText("SID_EXIT_CANCEL"));
    ResetEntry();
}

void TfmLockPassWord::ResetEntry() {
    // The placeholder is selected, so the first key typed replaces it.
    edName->setText(QStringLiteral("****"));
    edName->setFocus();
    edName->selectAll();
}

void TfmLockPassWord::hideEvent(QHideEvent* event) {
    edName->clear();  // the typed password is not kept
    LDialogFrame::hideEvent(event);
}

void TfmLockPassWord::RzBmpButton1Click() {
    // An entry that fails the check sends nothing and leaves the timers and the answer as they
    // were.
    if (!lock::BoxHoldsAPassword(edName)) return;
    auto password = lock::PasswordBytes(edName->text());
    if (dialogHost != nullptr) dialogHost->SubmitUnlockPassword(password);
    WipeSecret(password);
    // Both are reset for every submission, so an answer left from an earlier try is not read and
    // the full wait starts again.
    checkTicks = 0;
    answer = kWaiting;
    tmCheck.start();
}

void TfmLockPassWord::tmCheckTimer() {
    ++checkTicks;
    // The timer stops on every tick and restarts only while waiting, so polling ends after any
    // answer; a wrong password waits for the next OK.
    tmCheck.stop();
    switch (answer) {
        case 0:
            showMessage(QStringLiteral("Password Error!!"));
            ResetEntry();
            break;
        case 1:
            tmCmd.start();
            // tmCmd is already running, so the accept follows 100 ms after the menus and lock mask
            // change.
            if (ostrel::dialogHost != nullptr) {
                ostrel::dialogHost->SetMenusLocked(false);
                ostrel::dialogHost->SetLockMask(0);
            }
            break;
        case 2:
            tmCmd.start();
            if (ostrel::dialogHost != nullptr) {
                ostrel::dialogHost->SetMenusLocked(true);
                ostrel::dialogHost->ShowGainPage();
            }
            break;
        case kWaiting:
            // checkTicks is raised before this test, so tick 31 is the first to pass 30, about 3.1
            // s after OK.
            if (checkTicks > kMaxTicks) {
                // The connection ends as on Cancel before the box tells why
                // (above the dialog): the end it brings then tells nothing
                // more, so the user meets one message for one failure.
                tmCmd.stop();
                if (dialogHost != nullptr) dialogHost->CancelUnlock();
                showMessage(QStringLiteral("Check Time Out!"));
                // QDialog::reject rather than this class's reject, because CancelUnlock was just
                // called and must not be sent twice.
                QDialog::reject();
            } else {
                tmCheck.start();
            }
            break;
        default:
            break;
    }
}

void TfmLockPassWord::tmCmdTimer() {
    tmCmd.stop();
    if (dialogHost != nullptr) dialogHost->ResumeAfterUnlock();
    // Accepting goes through QDialog directly, so reject's CancelUnlock is not reached.
    QDialog::accept();
}

void TfmLockPassWord::bnCancelClick() {
    reject();
}

void TfmLockPassWord::CloseQuietly() {
    tmCheck.stop();
    tmCmd.stop();
    // QDialog::reject skips the override, so the host is not asked to cancel an unlock that is
    // already over; a hidden dialog is left alone.
    if (isVisible()) QDialog::reject();
}

// Both timers stop first, so no pending tick can accept or show a message after the cancel.
void TfmLockPassWord::reject() {
    tmCheck.stop();
    tmCmd.stop();
    if (dialogHost != nullptr) dialogHost->CancelUnlock();
    QDialog::reject();
}
