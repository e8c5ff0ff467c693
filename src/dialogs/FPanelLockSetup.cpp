/*
 * Edits the user panel lock: a password and twelve rows, each with a check box and a status
 * picture, one per flag bit from kRows. The three flag bytes kept here are both the processor's
 * last report (SetLockFlags) and what the boxes last collected. FormShow places the buttons by
 * PanelSet in lockState, ticks the boxes from the kept flags and, for a new lock, ticks a default
 * set. OK sends the administrator lock with the password from the lock setup dialog, then the user
 * lock with the collected flags, ends the connection and closes both dialogs. Delete, after
 * confirmation, removes only the user lock.
 */
#include "FPanelLockSetup.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "LCmd.h"
#include "LLockCommon.h"
#include "LPassword.h"

TfmPanelLockSetup* fmPanelLockSetup = nullptr;

using namespace ostrel;

// Flag bytes 0..2 of the user lock (0x5C) and of the unit status (bytes 6..8).
// Byte 1 bit 0x08 is not used.
const std::array<TfmPanelLockSetup::Row, 12> TfmPanelLockSetup::kRows{{
    {0, lockbits::InGain, "Input Gain/Phase", "cbInGain", "imInGain"},
    {0, lockbits::InGate, "Input Gate", "cbInGate", "imInGate"},
    {0, lockbits::InPeq, "Input PEQ&&HP/LP", "cbInPeq", "imInPeq"},
    {0, lockbits::InComp, "Input Compressor", "cbInGeq", "imInGeq"},
    {0, lockbits::InDelay, "Input Delay", "cbInDelay", "imInDelay"},
    {0, lockbits::Matrix, "Matrix/Routimg", "cbMatrix", "imMatrix"},
    {1, lockbits::OutGain, "Output Gain/Phase", "cbOutGain", "imOutGain"},
    {1, lockbits::OutPeq, "Output PEQ&&Xover", "cbOutPeq", "imOutPeq"},
    {1, lockbits::OutLimit, "Output Limiter", "cbOutComp", "imOutComp"},
    {1, lockbits::OutDelay, "Output Delay", "cbOutDelay", "imOutDelay"},
    {2, lockbits::Store, "Preset Store", "cbStore", "imStore"},
    {2, lockbits::Recall, "Preset Recall", "cbRecall", "imRecall"},
}};

namespace {
// 20×20 padlock: red with the shackle centred over the body when locked, green with the shackle
// moved right when open. Arc angles are in sixteenths of a degree, so 180*16 draws the upper half
// circle.
QPixmap PadlockPicture(bool locked) {
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = locked ? QColor(0xc0, 0x30, 0x30) : QColor(0x30, 0x90, 0x30);
    p.setPen(QPen(colour, 2));
    if (locked)
        p.drawArc(QRectF(5, 2, 10, 10), 0, 180 * 16);
    else
        p.drawArc(QRectF(9, 1, 10, 10), 0, 180 * 16);
    p.fillRect(QRectF(3, 8, 14, 10), colour);
    return pixmap;
}
}  // namespace

TfmPanelLockSetup::TfmPanelLockSetup(QWidget* parent) : LDialogFrame(TitleBar::NoButtons, parent) {
    setObjectName(QStringLiteral("fmPanelLockSetup"));
    setFixedSize(309, 459);
    QGroupBox* group = MakeGroupBox("GroupBox1", this);
    group->setGeometry(6, 6, 460, 447);  // reaches past the client area: the status column
    auto place = [](QWidget* w, int left, int top, int width, int height) {
        w->setGeometry(left - 6, top - 6, width, height);
    };
    lblLockPassword = new QLabel(QStringLiteral("User Password :"), group);
    lblLockPassword->setObjectName(QStringLiteral("lblLockPassword"));
    place(lblLockPassword, 30, 22, 110, 24);
    edName = new QLineEdit(group);
    edName->setObjectName(QStringLiteral("edName"));
    lock::SetupPasswordEdit(edName, false);
    place(edName, 150, 20, 100, 26);
    lbLock = new QLabel(group);
    lbLock->setObjectName(QStringLiteral("lbLock"));
    place(lbLock, 230, 58, 60, 20);
    lbState = new QLabel(group);
    lbState->setObjectName(QStringLiteral("lbState"));
    place(lbState, 381, 58, 60, 20);
    imLock = new QLabel(group);
    imLock->setObjectName(QStringLiteral("imLock"));
    imLock->setPixmap(PadlockPicture(true));
    imLock->hide();
    imUnLock = new QLabel(group);
    imUnLock->setObjectName(QStringLiteral("imUnLock"));
    imUnLock->setPixmap(PadlockPicture(false));
    imUnLock->hide();
    // Rows are 27 pixels apart from 84, so the last row (index 11) sits at 84 + 11 × 27 = 381.
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        const Row& row = kRows[i];
        const int top = 84 + int(i) * 27;
        // The table's "&&" becomes one "&": "Input PEQ&&HP/LP" reads "Input PEQ&HP/LP".
        auto* label = new QLabel(QString::fromLatin1(row.caption).replace("&&", "&"), group);
        // The label takes the box name without its two-letter prefix: "cbInGain" gives "lbInGain".
        label->setObjectName(QStringLiteral("lb") + QLatin1String(row.checkBox + 2));
        place(label, 30, top, 190, 22);
        auto* box = new QCheckBox(group);
        box->setObjectName(QLatin1String(row.checkBox));
        place(box, 245, top, 22, 22);
        auto* picture = new QLabel(group);
        picture->setObjectName(QLatin1String(row.picture));
        place(picture, 390, top, 20, 20);
        // Index i of both arrays is row i of kRows, which CollectLockFlags and FormShow depend on.
        checkBoxes[i] = box;
        pictures[i] = picture;
    }
    // Three buttons of 70 pixels in a row: OK at 30, Delete at 115, Cancel at 200.
    btnOK = MakeNarrowButton("btnOK", group);
    btnDelete = MakeNarrowButton("btnDelete", group);
    btnExit = MakeNarrowButton("btnExit", group);
    // OK and Cancel are placed in FormShow, where their positions depend on whether a user lock is
    // set.
    place(btnDelete, 115, 410, 70, 30);
    // OK sets both locks and ends the connection: no key presses it, Return
    // in the password box included.
    ConfirmOnlyFrom(nullptr);
    connect(btnOK, &QPushButton::clicked, this, &TfmPanelLockSetup::btnOKClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfmPanelLockSetup::btnDeleteClick);
    connect(btnExit, &QPushButton::clicked, this, &TfmPanelLockSetup::btnExitClick);
}

std::uint8_t TfmPanelLockSetup::GetLockFlags(int index) const {
    // An index outside 0..2 gives 0 rather than reading past the array.
    return index >= 0 && index < 3 ? lockFlags[std::size_t(index)] : 0;
}

void TfmPanelLockSetup::SetLockFlags(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) {
    lockFlags = {b0, b1, b2};
}

void TfmPanelLockSetup::CollectLockFlags() {
    // Starting from zero lets an unticked box clear its bit.
    lockFlags = {};
    for (std::size_t i = 0; i < kRows.size(); ++i)
        if (checkBoxes[i]->isChecked()) lockFlags[std::size_t(kRows[i].byte)] |= kRows[i].bit;
}

void TfmPanelLockSetup::FormShow() {
    setWindowTitle(LangText("SID_PANEL_LOCK_TITLE"));
    lbLock->setText(LangText("SID_LOCK_SETTING"));
    lbState->setText(LangText("SID_LOCK_STATE"));
    btnOK->setText(LangText("SID_EXIT_OK"));
    btnDelete->setText(LangText("SID_DELETE"));
    btnExit->setText(LangText("SID_EXIT_CANCEL"));
    edName->setText(lock::ReadLockDefaults().userPassword);
    // Top 404 is Delete's 410 less the group offset of 6, so all three buttons share one row.
    auto place = [](QWidget* w, int left) { w->setGeometry(left - 6, 404, 70, 30); };
    const bool userLock = (lockState & lockbits::PanelSet) != 0;
    // Same layout as the lock setup: 30/115/200 with Delete, 60 and 180 without it.
    place(btnOK, userLock ? 30 : 60);
    place(btnExit, userLock ? 200 : 180);
    btnDelete->setVisible(userLock);
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        const bool locked = (lockFlags[std::size_t(kRows[i].byte)] & kRows[i].bit) != 0;
        checkBoxes[i]->setChecked(locked);
        // imLock and imUnLock stay hidden and only lend their pixmaps to the rows.
        pictures[i]->setPixmap((locked ? imLock : imUnLock)->pixmap());
    }
    // The defaults tick boxes after the pictures are set, so the pictures still show the kept
    // flags.
    if (!userLock) {
        // A new lock starts with everything but the gains and the recall locked.
        for (const char* name : {"cbInGate", "cbInPeq", "cbInGeq", "cbInDelay", "cbMatrix",
                                 "cbOutPeq", "cbOutComp", "cbOutDelay", "cbStore"})
            for (QCheckBox* box : checkBoxes)
                if (box->objectName() == QLatin1String(name)) box->setChecked(true);
    }
}

void TfmPanelLockSetup::hideEvent(QHideEvent* event) {
    edName->clear();  // the typed password is not kept
    LDialogFrame::hideEvent(event);
}

void TfmPanelLockSetup::btnOKClick() {
    if (!lock::BoxHoldsAPassword(edName)) return;
    CollectLockFlags();
    // The administrator lock is sent before the user lock, and both go before the end command and
    // the disconnect.
    auto admin = lock::PasswordBytes(adminPassword ? adminPassword() : QString());
    lock::Send(CM_MCS_SET_LOCK(lock::DeviceId(), admin, 1), true);
    WipeSecret(admin);
    auto user = lock::PasswordBytes(edName->text());
    lock::Send(CM_MCS_SET_USER_LOCK(lock::DeviceId(), user, lockFlags, 1), true);
    WipeSecret(user);
    lock::SendEndCommand();
    lock::StartDisconnect();
    // The lock setup dialog closes too, so neither window stays open once the disconnect has
    // started.
    if (closeLockSetup) closeLockSetup();
    close();
}

void TfmPanelLockSetup::btnDeleteClick() {
    // With no confirmation box wired, nothing is deleted.
    if (!askConfirmation) return;
    askConfirmation(LangText("SID_DELETE_CONFIRM"));
    if (confirmResult == 0) return;
    confirmResult = 0;
    lockFlags = {};
    // Only the user lock is sent here; unlike the lock setup's Delete, the administrator lock is
    // not sent again.
    lockState = 1;
    const PasswordCode noPassword{};
    lock::Send(CM_MCS_SET_USER_LOCK(lock::DeviceId(), noPassword, lockFlags, 0), true);
    close();
}

void TfmPanelLockSetup::btnExitClick() {
    close();
}
