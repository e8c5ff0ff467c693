// The preset name dialog under a window manager that raises a clicked modal
// window: while the dialog is open, no click on its list (the title bar, a
// column title, the list's own ground or caption, a row) buries it, and
// choosing the row it already shows brings it forward with the keys. Read in
// the manager's stacking order and given as real pointer and key input, which
// the manager sees as a user's.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <functional>
#include <string>

#include "FRecallPreset.h"
#include "FStoreName.h"
#include "FStorePreset.h"
#include "ProgramRig.h"
#include "XSession.h"

namespace preset_name_stacking_test {

using apptest::ProgramRig;
using apptest::RunUntil;
using apptest::UserClick;
using apptest::WhenModal;
using testsupport::Session;

namespace {

// Generous: the manager and the program answer slowly on a loaded machine.
constexpr int kLimitMs = 20000;

xcb_window_t Id(const QWidget* w) {
    return static_cast<xcb_window_t>(w->winId());
}

// The window's place in the manager's stacking order from the bottom; -1
// while the manager does not manage it.
int Level(const QWidget* w) {
    const std::vector<xcb_window_t> order = Session().Stacking();
    const auto at = std::find(order.begin(), order.end(), Id(w));
    return at == order.end() ? -1 : static_cast<int>(at - order.begin());
}

// The stacking order by window name, bottom first, for a failure's message.
std::string StackingNames() {
    std::string names;
    for (xcb_window_t id : Session().Stacking()) {
        QString name = "?";
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->internalWinId() == id) name = t->objectName();
        names += name.toStdString() + " ";
    }
    return names;
}

// Once the manager has handled the click and the program has answered, the
// name dialog stands above its list.
bool NameDialogAbove(const QWidget* list) {
    return RunUntil(
        [&] {
            return Session().ManagerCaughtUp() && Level(list) >= 0 &&
                   Level(fmStoreName) > Level(list);
        },
        kLimitMs);
}

// The window holds the keys, for the manager and for the program.
bool HasTheKeys(QWidget* window) {
    return RunUntil(
        [&] {
            return Session().ManagerCaughtUp() && Session().ActiveWindow() == Id(window) &&
                   QApplication::activeWindow() == window;
        },
        kLimitMs);
}

void ClickAt(QWidget* w, QPoint local) {
    const QPoint at = w->mapToGlobal(local);
    Session().Click(at.x(), at.y());
}

void ClickMiddle(QWidget* w) {
    ClickAt(w, w->rect().center());
}

// The middle of the window's title bar, which the manager draws.
void ClickTitleBar(QWidget* window) {
    int x = 0, y = 0;
    ASSERT_TRUE(Session().TitleBarMiddle(Id(window), x, y)) << "the window has no title bar";
    Session().Click(x, y);
}

// A click on the name cell of a list row, scrolled to the top of the grid
// so that the name dialog does not cover it.
void ClickRow(LPresetList* list, int row) {
    QTableWidget* table = list->vledPresetName;
    table->scrollToItem(table->item(row, 1), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    ClickAt(table->viewport(), table->visualItemRect(table->item(row, 1)).center());
}

void ClickColumnTitle(LPresetList* list, int column) {
    QHeaderView* header = list->vledPresetName->horizontalHeader();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    ClickAt(header->viewport(), QPoint(x, header->height() / 2));
}

void CloseLists() {
    if (fmStoreName != nullptr) fmStoreName->close();
    for (LPresetList* list :
         {static_cast<LPresetList*>(fmStorePreset), static_cast<LPresetList*>(fmRecallPreset)})
        if (list != nullptr && list->isVisible()) list->reject();
}

// Fails and closes the preset windows still open after the limit, so that a
// test gone wrong ends rather than waits.
class ListGuard {
  public:
    ListGuard() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            ADD_FAILURE() << "the preset windows stayed open";
            CloseLists();
        });
        timer_.start(240000);
    }

  private:
    QTimer timer_;
};

TEST(PresetNameStacking, NoClickOnItsListBuriesTheNameDialog) {
    ProgramRig rig;
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    for (const bool recall : {false, true}) {
        SCOPED_TRACE(recall ? "recall list" : "store list");
        LPresetList* list = recall ? static_cast<LPresetList*>(fmRecallPreset)
                                   : static_cast<LPresetList*>(fmStorePreset);
        const int u08 = recall ? 8 : 7;  // the recall list starts with F00
        bool checked = false;
        ListGuard guard;
        WhenModal modal([&](QWidget* top) {
            if (top != list) {
                ADD_FAILURE() << "unexpected window " << top->objectName().toStdString();
                top->close();
                return false;
            }
            EXPECT_TRUE(HasTheKeys(list));
            ClickRow(list, u08);
            EXPECT_TRUE(RunUntil([] { return fmStoreName->isVisible(); }, kLimitMs));
            EXPECT_TRUE(HasTheKeys(fmStoreName));
            EXPECT_EQ(fmStoreName->lTitle->text(), "U08 : ");
            EXPECT_TRUE(NameDialogAbove(list)) << StackingNames();
            QString name = fmStoreName->edName->text();
            if (!recall) {
                Session().Type("Main1");  // replaces the selected name
                EXPECT_TRUE(RunUntil([] { return fmStoreName->edName->text() == "Main1"; }));
                name = "Main1";
            }

            const std::pair<const char*, std::function<void()>> clicks[] = {
                {"the title bar", [&] { ClickTitleBar(list); }},
                {"the Number title", [&] { ClickColumnTitle(list, 0); }},
                {"the Name title", [&] { ClickColumnTitle(list, 1); }},
                {"the list's ground", [&] { ClickAt(list, QPoint(4, 4)); }},
                {"the list's caption", [&] { ClickMiddle(list->lPresetSelect); }},
            };
            for (const auto& [what, click] : clicks) {
                SCOPED_TRACE(what);
                // The keys in the name dialog, then a click on the list.
                ClickMiddle(fmStoreName->lblPresetName);
                EXPECT_TRUE(HasTheKeys(fmStoreName));
                click();
                EXPECT_TRUE(NameDialogAbove(list)) << StackingNames();
                EXPECT_TRUE(fmStoreName->isVisible());
                EXPECT_EQ(fmStoreName->edName->text(), name);
            }

            // The row the dialog shows, chosen again from the list that has
            // the keys: the dialog comes forward with them.
            {
                SCOPED_TRACE("the same row");
                ClickAt(list, QPoint(4, 4));
                EXPECT_TRUE(HasTheKeys(list));
                ClickRow(list, u08);
                EXPECT_TRUE(NameDialogAbove(list)) << StackingNames();
                EXPECT_TRUE(HasTheKeys(fmStoreName));
                EXPECT_EQ(fmStoreName->edName->text(), name);
                if (!recall) {
                    EXPECT_EQ(QApplication::focusWidget(), fmStoreName->edName);
                    Session().Type("Bass");  // the whole name is selected, as on activation
                    EXPECT_TRUE(RunUntil([] { return fmStoreName->edName->text() == "Bass"; }));
                }
            }
            // Another row: the dialog serves it, still in front.
            {
                SCOPED_TRACE("another row");
                ClickRow(list, u08 + 2);
                EXPECT_TRUE(RunUntil([] { return fmStoreName->lTitle->text() == "U10 : "; }));
                EXPECT_TRUE(NameDialogAbove(list)) << StackingNames();
            }
            checked = true;
            CloseLists();
            return true;
        });
        UserClick(rig.Widget(recall ? "bRecall" : "bStore"));  // returns when the list closes
        EXPECT_TRUE(RunUntil([&] { return modal.Done(); }, kLimitMs));
        EXPECT_TRUE(checked);
        CloseLists();
    }
}

}  // namespace

}  // namespace preset_name_stacking_test
