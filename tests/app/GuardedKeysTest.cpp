// Keys never store, recall or lock on their own: in the shown windows, a key
// acts on the buttons of the window that has it, and the windows whose
// button stores, recalls or locks take Return from their entry box alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QWindow>

#include "FInformation.h"
#include "FLockSetup.h"
#include "FPanelLockSetup.h"
#include "FRecallPreset.h"
#include "FStoreName.h"
#include "FStorePreset.h"
#include "ProgramRig.h"

namespace guarded_keys_test {

using apptest::ProgramRig;
using apptest::RunFor;
using apptest::RunUntil;
using apptest::UserClick;
using apptest::UserKey;
using apptest::UserType;
using apptest::WhenModal;

namespace {

constexpr int kStoreName = 0x26, kStore = 0x21, kRecall = 0x20;
constexpr int kSetLock = 0x2F, kSetUserLock = 0x5C, kEnd = 0x11;

int Count(ProgramRig& rig, std::initializer_list<int> codes) {
    int n = 0;
    for (int code : rig.RequestCodes())
        for (int c : codes) n += code == c;
    return n;
}

// A click on a name cell of a preset list, as the mouse does it.
void ClickRow(LPresetList* list, int row) {
    QTableWidget* table = list->vledPresetName();
    table->scrollToItem(table->item(row, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualItemRect(table->item(row, 1)).center());
}

// Typing any text, beyond the keys QTest knows by name, into the focus.
void TypeText(const QString& text) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no widget takes the keys";
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(focus, &press);
    }
}

// The name dialog opened by a row: shown and holding the keys.
bool NameDialogUp() {
    return RunUntil(
        [] { return fmStoreName->isVisible() && QApplication::activeWindow() == fmStoreName; });
}

// An unexpected window fails the test and is withdrawn, so nothing hangs.
bool Unexpected(QWidget* top) {
    ADD_FAILURE() << "unexpected window " << top->objectName().toStdString();
    QTest::keyClick(top, Qt::Key_Escape);
    return false;
}

// A click on a check box's box, as the mouse does it.
void ClickBox(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
}

// The user clicks a window that lies under another: the window manager
// makes it the active window before the click lands.
void BringToTheKeys(QWidget* window) {
    window->activateWindow();
    EXPECT_TRUE(RunUntil([&] { return QApplication::activeWindow() == window; }, 2000));
}

// A modal window the test opened has the keys once the platform has
// activated it.
void WaitForKeys(QWidget* top) {
    EXPECT_TRUE(RunUntil([&] { return QApplication::activeWindow() == top; }, 2000));
}

// Fails and closes the modal windows still open after `ms`, so that a test
// gone wrong ends rather than waits.
class ModalGuard {
  public:
    explicit ModalGuard(int ms = 20000) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            ADD_FAILURE() << "windows stayed open";
            if (fmStoreName != nullptr) fmStoreName->close();
            while (QWidget* m = QApplication::activeModalWidget()) {
                if (auto* d = qobject_cast<QDialog*>(m))
                    d->done(-5);
                else
                    m->close();
                QCoreApplication::processEvents();
                if (QApplication::activeModalWidget() == m) break;
            }
        });
        timer_.start(ms);
    }

  private:
    QTimer timer_;
};

// Closes whatever the test left of the preset dialogs, so the list's loop ends.
void CloseLists() {
    if (fmStoreName != nullptr) fmStoreName->close();
    if (fmStorePreset != nullptr && fmStorePreset->isVisible()) fmStorePreset->reject();
    if (fmRecallPreset != nullptr && fmRecallPreset->isVisible()) fmRecallPreset->reject();
}

TEST(GuardedKeys, ReturnInAPresetListNeverStoresOrRecalls) {
    struct Row {
        bool recall;
        int row;               // list row chosen
        bool type;             // a name typed into the name dialog first
        bool clickSameRow;     // the click on the list: the chosen row again, else the list's title
        const char* expected;  // what the name dialog holds afterwards
    };
    const Row rows[] = {
        {false, 7, false, true, "Default Preset"}, {false, 7, true, true, "Main"},
        {false, 7, true, false, "Main"},           {true, 3, false, true, "Default Preset"},
        {true, 3, false, false, "Default Preset"},
    };
    ProgramRig rig;
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << (r.recall ? "recall" : "store") << " row " << r.row
                                          << (r.type ? " typed" : "")
                                          << (r.clickSameRow ? " row click" : " title click"));
        rig.ClearRequests();
        LPresetList* list = r.recall ? static_cast<LPresetList*>(fmRecallPreset)
                                     : static_cast<LPresetList*>(fmStorePreset);
        bool checked = false;
        ModalGuard guard;
        WhenModal modal([&](QWidget* top) {
            if (top != list) return Unexpected(top);
            WaitForKeys(top);
            ClickRow(list, r.row);
            EXPECT_TRUE(NameDialogUp());
            if (r.type) {
                EXPECT_EQ(QApplication::focusWidget(), fmStoreName->edName);
                UserType("Main");
            }
            // The user clicks the list, then presses Return there.
            BringToTheKeys(list);
            if (r.clickSameRow)
                ClickRow(list, r.row);
            else
                UserClick(list->lPresetSelect);
            UserKey(Qt::Key_Return);
            RunFor(150);
            EXPECT_EQ(Count(rig, {kStoreName, kStore, kRecall}), 0) << "nobody confirmed";
            EXPECT_TRUE(fmStoreName->isVisible());
            EXPECT_TRUE(list->isVisible());
            EXPECT_EQ(fmStoreName->edName->text(), r.expected);
            // The name dialog is a window of its list, which keeps it above.
            EXPECT_EQ(fmStoreName->windowHandle()->transientParent(), list->windowHandle());
            checked = true;
            CloseLists();
            return true;
        });
        UserClick(rig.Widget(r.recall ? "bRecall" : "bStore"));
        EXPECT_TRUE(RunUntil([&] { return modal.Done(); }));
        EXPECT_TRUE(checked);
        CloseLists();
    }
    // The name dialog's own Return still stores: from its entry.
    rig.ClearRequests();
    ModalGuard guard;
    WhenModal store([&](QWidget* top) {
        if (top != fmStorePreset) return false;  // the store's progress window closes itself
        WaitForKeys(top);
        ClickRow(fmStorePreset, 4);
        EXPECT_TRUE(NameDialogUp());
        UserType("Main");
        UserKey(Qt::Key_Return);
        return true;
    });
    UserClick(rig.Widget("bStore"));
    EXPECT_TRUE(RunUntil([&] { return store.Done() && !fmStorePreset->isVisible(); }));
    EXPECT_TRUE(RunUntil([&] { return Count(rig, {kStore}) == 1; })) << [&] {
        std::string codes;
        for (int c : rig.RequestCodes()) codes += std::to_string(c) + " ";
        return codes + " name: " + fmStorePreset->PresetName(4);
    }();
    EXPECT_EQ(fmStorePreset->PresetName(4), "Main          ");
    CloseLists();
}

// A refused name leaves its dialog in front of the list, holding the typed
// name with the focus in its box; Return there asks again and stores nothing.
TEST(GuardedKeys, ARefusedNameKeepsItsDialogInFrontWithTheTypedName) {
    ProgramRig rig;
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    rig.ClearRequests();
    const QString typed = QString::fromUtf8("Bass \u4f4e");
    std::vector<const QWindow*> messageParents;
    int step = 0;
    ModalGuard guard;
    WhenModal modal([&](QWidget* top) {
        if (top == fmStorePreset && step == 0) {
            step = 1;
            ClickRow(fmStorePreset, 7);
            EXPECT_TRUE(NameDialogUp());
            fmStoreName->edName->selectAll();
            TypeText(typed);
            UserClick(fmStoreName->btnOK);  // the refusal's box runs its loop in here
            WaitForKeys(fmStoreName);
            EXPECT_EQ(QApplication::focusWidget(), fmStoreName->edName);
            EXPECT_EQ(fmStoreName->edName->text(), typed);
            UserKey(Qt::Key_Return);  // the same refusal again
            EXPECT_EQ(Count(rig, {kStoreName, kStore}), 0);
            EXPECT_TRUE(fmStoreName->isVisible());
            EXPECT_EQ(fmStoreName->edName->text(), typed);
            CloseLists();
            return true;
        }
        if (top == fmInformation) {
            WaitForKeys(top);
            EXPECT_TRUE(top->findChild<QLabel*>("lbMessage")->text().contains("U+4F4E"));
            messageParents.push_back(top->windowHandle()->transientParent());
            UserClick(fmInformation->btnOK);
            return false;
        }
        return Unexpected(top);
    });
    UserClick(rig.Widget("bStore"));
    EXPECT_TRUE(RunUntil([&] { return modal.Done(); }));
    ASSERT_EQ(messageParents.size(), 2U);
    for (const QWindow* parent : messageParents)
        EXPECT_EQ(parent, fmStoreName->windowHandle()) << "the message comes from the name dialog";
    CloseLists();
}

// Return in the lock setup's box opens the panel lock, as OK does; in the
// panel lock no key sets the locks, and the lock setup's check box does not
// confirm either.
TEST(GuardedKeys, NoKeySetsThePanelLock) {
    ProgramRig rig;
    rig.Device([](devsim::DeviceSim& d) { d.lockState = 0x01; });  // a machine lock is set
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    rig.ClearRequests();
    std::vector<QString> opened;
    int step = 0;
    ModalGuard guard;
    WhenModal modal([&](QWidget* top) {
        opened.push_back(top->objectName());
        if (top == fmLockSetup && step == 0) {
            step = 1;
            WaitForKeys(top);
            ClickBox(fmLockSetup->cbPanelControl);
            EXPECT_TRUE(fmLockSetup->cbPanelControl->isChecked());
            // Return on the ticked check box: nothing.
            fmLockSetup->cbPanelControl->setFocus();
            UserKey(Qt::Key_Return);
            RunFor(100);
            EXPECT_FALSE(fmPanelLockSetup->isVisible());
            // Return in the password box: OK, which opens the panel lock.
            UserClick(fmLockSetup->edName);
            UserKey(Qt::Key_Return);  // returns when the panel lock closes
            EXPECT_EQ(Count(rig, {kSetLock, kSetUserLock, kEnd}), 0);
            EXPECT_TRUE(fmLockSetup->isVisible());
            BringToTheKeys(fmLockSetup);  // the window manager's part once the panel lock is gone
            UserKey(Qt::Key_Escape);
            return true;
        }
        if (top == fmPanelLockSetup) {
            WaitForKeys(top);
            UserClick(fmPanelLockSetup->edName);
            UserKey(Qt::Key_Return);
            auto* box = fmPanelLockSetup->findChild<QCheckBox*>("cbStore");
            EXPECT_TRUE(box->isChecked());
            box->setFocus();
            UserKey(Qt::Key_Return);
            QTest::keyClick(fmPanelLockSetup, Qt::Key_Space);
            RunFor(150);
            EXPECT_EQ(Count(rig, {kSetLock, kSetUserLock, kEnd}), 0) << "a key set the locks";
            EXPECT_TRUE(fmPanelLockSetup->isVisible());
            UserKey(Qt::Key_Escape);  // Cancel: back to the lock setup
            return false;
        }
        return Unexpected(top);
    });
    rig.Trigger("Lock");
    EXPECT_TRUE(RunUntil([&] { return modal.Done(); }));
    EXPECT_EQ(opened, (std::vector<QString>{"fmLockSetup", "fmPanelLockSetup"}));
    RunFor(400);  // past the disconnect timer, had it started
    EXPECT_EQ(Count(rig, {kSetLock, kSetUserLock, kEnd}), 0);
    EXPECT_TRUE(rig.w->sequences->online);
}

}  // namespace

}  // namespace guarded_keys_test
