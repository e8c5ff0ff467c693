/*
 * Sets or deletes the administrator lock. FormShow lays the window out by lockState: with a lock
 * held it shows Delete and the panel-control box, which follows PanelSet, and without one it hides
 * both and moves the entry and buttons down. The entry starts with the stored administrator
 * password. OK either opens the panel-lock dialog when the box is ticked, or after confirmation
 * sends the set-lock command and the end command, then starts tmClose, whose tick starts the
 * disconnect. Delete, after confirmation, clears both the administrator and user locks. The
 * confirmation box reports back through SetConfirmResult before askConfirmation returns.
 */
#include "FLockSetup.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "LCmd.h"
#include "LLockCommon.h"
#include "LPassword.h"

TfmLockSetup* fmLockSetup = nullptr;

using namespace ostrel;

TfmLockSetup::TfmLockSetup(QWidget* parent) : LDialogFrame(TitleBar::NoButtons, parent) {
    setObjectName(QStringLiteral("fmLockSetup"));
    setFixedSize(300, 190);
    QGroupBox* group = MakeGroupBox("GroupBox1", this);
    group->setGeometry(6, 6, 288, 178);
    // Positions below are those of the client area.
    auto place = [](QWidget* w, int left, int top, int width, int height) {
        // Subtracts the group box's offset of 6: client position (20, 20) becomes (14, 14) inside
        // the group.
        w->setGeometry(left - 6, top - 6, width, height);
    };
    lblLockPassword = new QLabel(group);
    lblLockPassword->setObjectName(QStringLiteral("lblLockPassword"));
    lblLockPassword->setAlignment(Qt::AlignCenter);
    place(lblLockPassword, 20, 20, 260, 20);
    edName = new QLineEdit(group);
    edName->setObjectName(QStringLiteral("edName"));
    lock::SetupPasswordEdit(edName, false);
    cbPanelControl = new QCheckBox(group);
    cbPanelControl->setObjectName(QStringLiteral("cbPanelControl"));
    place(cbPanelControl, 30, 145, 250, 22);
    // Three buttons of 70 pixels side by side in a 300-pixel dialog, as in the
    // panel lock: narrow side padding, so that the captions fit.
    btnOK = MakeNarrowButton("btnOK", group);
    btnDelete = MakeNarrowButton("btnDelete", group);
    btnExit = MakeNarrowButton("btnExit", group);
    // Only Delete has a fixed place; OK, Cancel and the entry move with the lock state in
    // FormShow.
    place(btnDelete, 115, 105, 70, 30);
    tmClose.setInterval(100);
    connect(&tmClose, &QTimer::timeout, this, &TfmLockSetup::tmCloseTimer);
    connect(btnOK, &QPushButton::clicked, this, &TfmLockSetup::btnOKClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfmLockSetup::btnDeleteClick);
    connect(btnExit, &QPushButton::clicked, this, &TfmLockSetup::btnExitClick);
    // OK locks the device: Return presses it from the entry alone.
    ConfirmOnlyFrom(edName);
}

QString TfmLockSetup::AdminPasswordText() const {
    return edName->text();
}

void TfmLockSetup::FormShow() {
    setWindowTitle(LangText("SID_LOCK_TITLE"));
    lblLockPassword->setText(LangText("SID_ADMINISTRATOR_PASSWORD"));
    cbPanelControl->setText(LangText("SID_PANEL_CONTROL"));
    btnOK->setText(LangText("SID_EXIT_OK"));
    btnDelete->setText(LangText("SID_DELETE"));
    btnExit->setText(LangText("SID_EXIT_CANCEL"));
    auto place = [](QWidget* w, int left, int top, int width, int height) {
        w->setGeometry(left - 6, top - 6, width, height);
    };
    // With a lock held, OK at 30, Delete at 115 and Cancel at 200 leave 15 pixels between the
    // 70-pixel buttons (30+70+15 = 115, 115+70+15 = 200).
    if (lockState != 0) {
        place(edName, 100, 65, 100, 26);
        place(btnOK, 30, 105, 70, 30);
        place(btnExit, 200, 105, 70, 30);
        btnDelete->show();
        cbPanelControl->show();
        cbPanelControl->setChecked(lockState & lockbits::PanelSet);
    } else {
        place(edName, 100, 75, 100, 26);
        place(btnOK, 60, 125, 70, 30);
        place(btnExit, 180, 125, 70, 30);
        btnDelete->hide();
        cbPanelControl->hide();
        cbPanelControl->setChecked(false);
    }
    // Filled from the stored defaults on every show and selected, so typing replaces it.
    edName->setText(lock::ReadLockDefaults().adminPassword);
    edName->setFocus();
    edName->selectAll();
}

void TfmLockSetup::hideEvent(QHideEvent* event) {
    // The typed password is not kept once the dialog is gone.
    edName->clear();
    LDialogFrame::hideEvent(event);
}

bool TfmLockSetup::Confirm(const char* sidKey) {
    // With no confirmation box wired, the question counts as Cancel.
    if (!askConfirmation) return false;
    askConfirmation(LangText(sidKey));
    // A yes is cleared back to 0, so the next question needs its own answer.
    if (confirmResult == 0) return false;
    confirmResult = 0;
    return true;
}

void TfmLockSetup::btnOKClick() {
    if (!lock::BoxHoldsAPassword(edName)) return;
    // With the box ticked, nothing is sent and this dialog stays open under the panel-lock dialog.
    if (cbPanelControl->isChecked()) {
        // The panel-lock dialog's OK sends both locks and closes this dialog.
        if (showPanelLock) showPanelLock();
        return;
    }
    if (!Confirm("SID_LOCK_CONFIRM")) return;
    auto password = lock::PasswordBytes(edName->text());
    lock::Send(CM_MCS_SET_LOCK(lock::DeviceId(), password, 1), true);
    WipeSecret(password);
    lock::SendEndCommand();
    tmClose.start();
    // Closing does not stop tmClose, so the disconnect starts 100 ms after the end command.
    close();
}

void TfmLockSetup::tmCloseTimer() {
    tmClose.stop();
    lock::StartDisconnect();
    close();
}

void TfmLockSetup::btnDeleteClick() {
    if (!lock::BoxHoldsAPassword(edName)) return;
    if (!Confirm("SID_DELETE_CONFIRM")) return;
    auto password = lock::PasswordBytes(edName->text());
    // The administrator lock goes with flag 0, then the user lock with value-initialized password
    // and flag bytes and flag 0, so neither lock is left.
    lock::Send(CM_MCS_SET_LOCK(lock::DeviceId(), password, 0), true);
    WipeSecret(password);
    const PasswordCode noPassword{};
    const std::array<std::uint8_t, 3> noFlags{};
    lock::Send(CM_MCS_SET_USER_LOCK(lock::DeviceId(), noPassword, noFlags, 0), true);
    // lockState 0 makes the next FormShow use the layout without Delete and the panel box.
    if (clearPanelLockFlags) clearPanelLockFlags();
    lockState = 0;
    cbPanelControl->setChecked(false);
    close();
}

void TfmLockSetup::btnExitClick() {
    close();
}
