// Every item of the main menu, found in the real menu bar and triggered as a
// user triggers it, with its effect: the window that opens (and whether it is
// modal), the first request the device receives, the tick that moves, and the
// machine-lock guard. One row per item; an item without a row fails.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <set>
#include <vector>

#include "NetLoopbackOnly.h"
#include "ProgramRig.h"

namespace menu_table_test {

using apptest::ProgramRig;
using apptest::RunUntil;
using apptest::WhenModal;

namespace {

struct MenuRow {
    const char* item;
    bool online;              // triggered while connected to the device
    const char* opens;        // the modal window that must open ("": none); answered by Escape
    const char* information;  // or the text the information box must show
    int firstRequest;         // the first request the device must receive (-1: none)
    // The machine lock (panel lock in force) disables the item.
    bool lockable;
    std::function<void(ProgramRig&)> check = {};  // further effect, after the answer
};

// Kept hidden and without a command, as in the original.
const std::set<QString> kNoCommand = {"ChineseTraditional"};
// Enabled while there is a step to undo or redo, whatever the lock.
const std::set<QString> kFollowHistory = {"Undo", "Redo"};

// Every modal window as it is shown. A transfer's progress window can open
// and close between two looks at the top window (an in-memory device answers
// a one-preset upload in a few milliseconds), so it is caught at its show.
class ShownModals : public QObject {
  public:
    ShownModals() { qApp->installEventFilter(this); }
    ~ShownModals() override { qApp->removeEventFilter(this); }
    bool Saw(const QString& name) const {
        return std::find(names_.begin(), names_.end(), name) != names_.end();
    }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && w->isWindow() && w->isModal()) names_.push_back(w->objectName());
        }
        return false;
    }

  private:
    std::vector<QString> names_;
};

bool Checked(ProgramRig& rig, const char* item) {
    return rig.MenuItem(item)->isChecked();
}

void ExpectInterface(ProgramRig& rig, const char* item, const char* partner, const char* panel,
                     bool shown) {
    EXPECT_TRUE(Checked(rig, item));
    EXPECT_FALSE(Checked(rig, partner));
    EXPECT_EQ(!rig.Widget(panel)->isHidden(), shown);
}

void ExpectShownNotModal(const char* name) {
    QWidget* window = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->objectName() == name) window = t;
    ASSERT_NE(window, nullptr) << name;
    EXPECT_TRUE(window->isVisible()) << name;
    EXPECT_FALSE(window->isModal()) << name;
}

const MenuRow kRows[] = {
    {"Open", false, "QFileDialog", "", -1, true},  // cancelled: nothing changes
    {"Save", false, "QFileDialog", "", -1, true},
    // Off a channel page there are no bands to take the filters.
    {"PeqImport", false, "", "Show the page of the channel the filters are for first !!", -1,
     false},
    {"Upload", false, "", "You Must Connect First !!", -1, true},
    {"Upload", true, "fmProcess", "", 0x19, true},
    {"Download", false, "", "You Must Connect First !!", -1, true},
    {"Download", true, "QFileDialog", "", -1, true},
    {"FactoryDefault", false, "", "You Must Connect First !!", -1, false},
    {"FactoryDefault", true, "fmFactory", "", -1, false},
    {"Exit", false, "fmExit", "", -1, false},
    // Nothing done yet: nothing to undo or redo, nothing sent.
    {"Undo", false, "", "", -1, false},
    {"Redo", false, "", "", -1, false},
    {"Link", false, "fmLinkSel", "", -1, true},
    {"Copy", false, "fmCopy", "", -1, true},
    {"InOutSelect", false, "fmInOutSelect", "", -1, true},
    {"TestTone", false, "fmTest", "", -1, true},
    {"SourceSelect", false, "fmSourceSelect", "", -1, true},
    {"Rs232Code", false, "fmRs232CmdEnglish", "", -1, false},
    {"Lock", false, "fmLockSetup", "", -1, true},
    {"LockSetup", false, "fmLockSetup", "", -1, false},
    {"LockMode", false, "fmLockMode", "", -1, false},
    {"SettingID", false, "", "", -1, false},
    {"NetworkSetup", false, "fmNetworkSetup", "", -1, true},
    {"ChNameList", false, "fmChNameList", "", -1, true},
    {"InAnalog", false, "", "", -1, false,
     [](ProgramRig& r) { ExpectInterface(r, "InAnalog", "InDigital", "plAesIn1", false); }},
    {"InDigital", false, "", "", -1, false,
     [](ProgramRig& r) { ExpectInterface(r, "InDigital", "InAnalog", "plAesIn1", true); }},
    {"OutAnalog", false, "", "", -1, false,
     [](ProgramRig& r) { ExpectInterface(r, "OutAnalog", "OutDigital", "plAesOut1", false); }},
    {"OutDigital", false, "", "", -1, false,
     [](ProgramRig& r) { ExpectInterface(r, "OutDigital", "OutAnalog", "plAesOut1", true); }},
    {"ChineseSimplified", false, "", "", -1, false,
     [](ProgramRig& r) {
         EXPECT_TRUE(Checked(r, "ChineseSimplified"));
         EXPECT_FALSE(Checked(r, "English"));
         EXPECT_EQ(r.w->languageName, "ChineseGB");
     }},
    {"English", false, "", "", -1, false,
     [](ProgramRig& r) {
         EXPECT_TRUE(Checked(r, "English"));
         EXPECT_EQ(r.w->languageName, "English");
     }},
    {"MemoShow", false, "", "", -1, false, [](ProgramRig&) { ExpectShownNotModal("fmMemo"); }},
    {"HidData", false, "", "", -1, false, [](ProgramRig&) { ExpectShownNotModal("fmHidData"); }},
    {"BlockDiagram", false, "", "", -1, false},
    {"About", false, "fmAbout", "", -1, false},
    {"PeqImportHelp", false, "PeqImportHelpBox", "", -1, false},
    {"Connected", true, "", "", 0x11, false,
     [](ProgramRig& r) {
         // Disconnect: the link goes 300 ms after the end command.
         EXPECT_TRUE(RunUntil([&] { return r.w->netLink() == nullptr; }));
         EXPECT_FALSE(r.w->sequences->online);
     }},
    {"ConnectHelp", false, "", "", -1, false},
};

// Runs one row on a fresh program: the item triggered, the modal windows
// answered (the one expected by Escape, an information box by its OK).
void RunRow(const MenuRow& row) {
    SCOPED_TRACE(std::string(row.item) + (row.online ? " online" : " offline"));
    ProgramRig rig;
    if (row.item == std::string("Upload") && row.online) {
        rig.Device([](devsim::DeviceSim& d) { d.presets[1].present = true; });
    }
    if (row.online) {
        ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    }
    rig.ClearRequests();

    QString opened, info;
    bool modal = false;
    ShownModals shown;
    WhenModal answer([&](QWidget* top) {
        if (top->objectName() == "fmInformation") {
            info = top->findChild<QLabel*>("lbMessage")->text();
            apptest::UserClick(top->findChild<QPushButton*>("btnOK"));
            return true;
        }
        if (top->objectName() == "fmProcess") {
            // A transfer's progress; the transfer ends in its file dialog.
            if (opened.isEmpty()) {
                opened = top->objectName();
                modal = top->isModal();
            }
            return false;
        }
        if (qobject_cast<QFileDialog*>(top) != nullptr &&
            (!opened.isEmpty() || shown.Saw("fmProcess"))) {
            if (opened.isEmpty()) opened = "fmProcess", modal = true;  // shown modal
            QTest::keyClick(top, Qt::Key_Escape);
            return true;
        }
        opened = top->objectName();
        modal = top->isModal();
        QTest::keyClick(top, Qt::Key_Escape);
        return true;
    });
    // A hidden item is reached once a build shows it: shown here, it is
    // picked like any other (Qt does not trigger a hidden item).
    rig.MenuItem(row.item)->setVisible(true);
    rig.Trigger(row.item);
    // A window the row expects may be slow to come on a loaded machine; a
    // row that expects none looks for a stray one a little while.
    const bool expectsWindow = *row.opens || *row.information;
    RunUntil([&] { return answer.Done(); }, expectsWindow ? 10000 : 500);
    EXPECT_EQ(opened.toStdString(), row.opens);
    if (*row.opens) {
        EXPECT_TRUE(modal) << row.opens << " is not modal";
    }
    EXPECT_EQ(info.toStdString(), row.information);
    if (row.firstRequest >= 0) {
        ASSERT_TRUE(RunUntil([&] { return !rig.AskedCodes().empty(); }));
        EXPECT_EQ(rig.AskedCodes().front(), row.firstRequest);
    } else if (!row.online) {
        apptest::RunFor(50);
        EXPECT_TRUE(rig.Requests().empty());
    }
    if (row.check) row.check(rig);
}

}  // namespace

TEST(MenuTable, EveryItemOfTheMenuBarHasARowOrAwaitsItsWindow) {
    ProgramRig rig;
    std::set<QString> rows;
    for (const MenuRow& r : kRows) rows.insert(r.item);
    for (QAction* a : rig.AllMenuItems()) {
        const QString name = a->objectName();
        if (a->isSeparator() || a->menu() != nullptr) continue;
        if (kNoCommand.count(name)) continue;
        // Its row triggers it and checks what it does.
        EXPECT_TRUE(rows.count(name)) << name.toStdString() << " has no row";
    }
}

TEST(MenuTable, EachItemDoesItsJob) {
    for (const MenuRow& row : kRows) RunRow(row);
}

TEST(MenuTable, TheMachineLockDisablesItsTwelveItemsAndNoOthers) {
    ProgramRig rig;
    rig.Device([](devsim::DeviceSim& d) {
        d.lockMask = 0x02;  // the panel lock in force
        d.lockState = 0x02;
    });
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    std::set<QString> lockable;
    for (const MenuRow& r : kRows)
        if (r.lockable) lockable.insert(r.item);
    EXPECT_EQ(lockable.size(), 12u);
    for (QAction* a : rig.AllMenuItems()) {
        if (a->isSeparator() || !a->isVisible()) continue;  // hidden items are disabled anyway
        if (kFollowHistory.count(a->objectName())) {
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();  // a fresh read
            continue;
        }
        EXPECT_EQ(a->isEnabled(), !lockable.count(a->objectName()))
            << a->objectName().toStdString();
    }
    // A locked item, picked anyway, does nothing.
    rig.ClearRequests();
    WhenModal never([](QWidget*) {
        ADD_FAILURE() << "a locked item opened a window";
        return true;
    });
    rig.Trigger("Upload");
    rig.Trigger("Copy");
    apptest::RunFor(100);
    EXPECT_TRUE(rig.AskedCodes().empty());
}

}  // namespace menu_table_test
