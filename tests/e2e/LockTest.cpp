// The lock dialogs against the simulated device: setting the locks, the
// unlock prompt of a locked device, and the panel-lock restrictions after a
// connection with the user password.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "E2eRig.h"
#include "FLockConfirm.h"
#include "FLockPassWord.h"
#include "FLockSetup.h"
#include "FPanelLockSetup.h"
#include "LLockDialogSet.h"
#include "NetLoopbackOnly.h"
#include "TestPump.h"

namespace lock_test {

using namespace testsupport;

namespace {

using Pw = std::array<std::uint8_t, 4>;

void Type(QWidget* w, const QString& text) {
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
    }
}

// The rig with the real lock dialogs in place of the fakes.
struct LockRig {
    e2e::Rig rig;
    std::vector<QString> messages;
    // Runs every 10 ms while the test waits; the dialogs are modal, so the
    // test answers them from here.
    std::function<void()> driver;
    QTimer tick;

    LockRig() {
        fmMain = &rig.w;
        ostrel::CreateLockDialogs();
        fmLockPassWord->showMessage = [this](const QString& t) { messages.push_back(t); };
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [this] {
            if (driver) driver();
        });
        tick.start();
    }
    ~LockRig() {
        tick.stop();
        // Close any dialog a failed test left open.
        for (QDialog* d : std::initializer_list<QDialog*>{fmLockConfirm, fmPanelLockSetup,
                                                          fmLockSetup, fmLockPassWord})
            if (d->isVisible()) d->done(0);
        ostrel::DestroyLockDialogs();
        fmMain = nullptr;
    }
    // Answers the unlock prompt with `password` when it is up and waits.
    void Submit(const QString& password) {
        fmLockPassWord->edName->selectAll();
        Type(fmLockPassWord->edName, password);
        fmLockPassWord->btnOK->click();
    }
    int Count(int code) {
        auto codes = rig.RequestCodes();
        return int(std::count(codes.begin(), codes.end(), code));
    }
    void LockDevice(const Pw& admin, std::uint8_t mask) {
        rig.Device([&](devsim::DeviceSim& d) {
            d.lockMask = mask;
            d.lockState |= 0x01;
            d.adminPassword = admin;
        });
    }
};

TEST(Lock, AWrongPasswordIsRefusedAndTheRightOneResumesTheRead) {
    LockRig t;
    t.LockDevice({'1', '2', '3', '4'}, 0x01);
    int step = 0;
    t.driver = [&] {
        if (step == 0 && fmLockPassWord->isVisible()) {
            step = 1;
            t.Submit("9999");
        } else if (step == 1 && t.messages.size() == 1) {
            step = 2;
            t.Submit("1234");
        }
    };
    t.rig.w.ConnectNet();
    ASSERT_TRUE(PumpUntil([&] { return t.rig.face.refreshes == 1; }, 8s));
    EXPECT_EQ(t.messages, std::vector<QString>{"Password Error!!"});
    EXPECT_EQ(t.Count(0x2D), 2);
    EXPECT_FALSE(fmLockPassWord->isVisible());
    EXPECT_EQ(t.rig.w.sequences->lockMask, 0);
    EXPECT_FALSE(t.rig.face.menusLocked);
    EXPECT_TRUE(t.rig.w.sequences->online);
    // The submission carries the typed characters after a zero byte.
    for (const BSTM& r : t.rig.Requests())
        if (r.size() > 5 && r[5] == 0x2D) {
            EXPECT_EQ(r[6], 0);
        }
}

TEST(Lock, CancelInTheUnlockPromptDisconnects) {
    LockRig t;
    t.LockDevice({'1', '2', '3', '4'}, 0x01);
    t.driver = [&] {
        if (fmLockPassWord->isVisible()) fmLockPassWord->bnCancel->click();
    };
    t.rig.w.ConnectNet();
    ASSERT_TRUE(PumpUntil([&] { return t.Count(0x11) == 1; }, 5s));
    ASSERT_TRUE(PumpUntil([&] { return t.rig.w.netLink() == nullptr; }, 3s));
    EXPECT_EQ(t.rig.face.refreshes, 0);
    EXPECT_EQ(t.Count(0x22), 0);
    EXPECT_FALSE(t.rig.w.sequences->connected);
}

TEST(Lock, SettingTheLocksAndComingBackWithTheUserPassword) {
    LockRig t;
    ASSERT_TRUE(t.rig.ConnectAndRead());

    // Lock > Lock: the machine lock with 4321, confirmed; the connection ends.
    int step = 0;
    t.driver = [&] {
        if (step == 0 && fmLockSetup->isVisible()) {
            step = 1;
            EXPECT_FALSE(fmLockSetup->btnDelete->isVisible());
            fmLockSetup->edName->selectAll();
            Type(fmLockSetup->edName, "4321");
            testsupport::Soon([] { fmLockConfirm->btnOK->click(); });
            fmLockSetup->btnOK->click();
        }
    };
    t.rig.w.MenuItem("Lock")->trigger();
    ASSERT_TRUE(PumpUntil([&] { return t.rig.w.netLink() == nullptr; }, 3s));
    t.rig.Device([](devsim::DeviceSim& d) {
        EXPECT_EQ(d.adminPassword, (Pw{'4', '3', '2', '1'}));
        EXPECT_EQ(d.lockState, 0x01);
        d.lockMask = 0x01;  // in force from the next connection on
    });

    // Back in with the administrator password, then the panel lock with the
    // default user password and the flags of a new lock.
    step = 0;
    t.driver = [&] {
        if (step == 0 && fmLockPassWord->isVisible()) {
            step = 1;
            t.Submit("4321");
        }
    };
    const int refreshes = t.rig.face.refreshes;
    t.rig.w.ConnectNet();
    ASSERT_TRUE(PumpUntil([&] { return t.rig.face.refreshes > refreshes; }, 8s));
    ASSERT_TRUE(PumpUntil([&] { return !t.rig.w.netLink()->IsBusy(); }));
    step = 0;
    t.driver = [&] {
        if (step == 0 && fmLockSetup->isVisible()) {
            step = 1;
            EXPECT_TRUE(fmLockSetup->btnDelete->isVisible());
            fmLockSetup->edName->selectAll();
            Type(fmLockSetup->edName, "4321");
            fmLockSetup->cbPanelControl->setChecked(true);
            // The panel-lock dialog opens modally inside this call, where
            // this driver does not run again: answer it from a timer.
            testsupport::Soon([] { fmPanelLockSetup->btnOK->click(); });
            fmLockSetup->btnOK->click();
        }
    };
    t.rig.w.MenuItem("Lock")->trigger();
    ASSERT_TRUE(PumpUntil([&] { return t.rig.w.netLink() == nullptr; }, 3s));
    t.rig.Device([](devsim::DeviceSim& d) {
        EXPECT_EQ(d.userPassword, (Pw{'8', '0', '2', '9'}));
        EXPECT_EQ(d.panelFlags, (std::array<std::uint8_t, 3>{0x3E, 0x16, 0x01}));
        EXPECT_EQ(d.lockState, 0x03);
        d.lockMask = 0x03;
    });

    // The user password: restricted access, the menus and the panel locked.
    step = 0;
    t.driver = [&] {
        if (step == 0 && fmLockPassWord->isVisible()) {
            step = 1;
            t.Submit("8029");
        }
    };
    const int again = t.rig.face.refreshes;
    t.rig.w.ConnectNet();
    ASSERT_TRUE(PumpUntil([&] { return t.rig.face.refreshes > again; }, 8s));
    EXPECT_TRUE(t.rig.face.menusLocked);
    EXPECT_EQ(t.rig.w.sequences->lockMask, 0x03);
    EXPECT_EQ(fmPanelLockSetup->GetLockFlags(0), 0x3E);
    t.rig.w.ApplyLockRestrictions();  // the fake face stands in for the refresh
    auto enabled = [&](const char* n) { return t.rig.w.Find<QWidget>(n)->isEnabled(); };
    EXPECT_TRUE(enabled("isGainInA"));
    EXPECT_FALSE(enabled("isDelayInA"));
    EXPECT_FALSE(enabled("rzbMenuInA"));
    EXPECT_FALSE(enabled("rzbMenuMatrix"));
    EXPECT_FALSE(enabled("bStore"));
    EXPECT_TRUE(enabled("bRecall"));
    EXPECT_TRUE(enabled("rzbMenuGain"));
}

}  // namespace

}  // namespace lock_test
