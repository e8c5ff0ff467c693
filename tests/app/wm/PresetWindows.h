#pragma once
// The preset lists and their name dialog on the session's window manager:
// where the manager stacks them, which one holds the keys, and real clicks
// on their parts (XSession.h), for the window-manager tests of the preset
// windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QRegion>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "FRecallPreset.h"
#include "FStoreName.h"
#include "FStorePreset.h"
#include "ProgramRig.h"
#include "XSession.h"

namespace preset_windows {

using apptest::RunUntil;
using testsupport::Session;

// Generous: the manager and the program answer slowly on a loaded machine.
inline constexpr int kLimitMs = 20000;

inline xcb_window_t Id(const QWidget* w) {
    return static_cast<xcb_window_t>(w->winId());
}

// The window's place in the manager's stacking order from the bottom; -1
// while the manager does not manage it.
inline int Level(xcb_window_t id) {
    const std::vector<xcb_window_t> order = Session().Stacking();
    const auto at = std::find(order.begin(), order.end(), id);
    return at == order.end() ? -1 : static_cast<int>(at - order.begin());
}
inline int Level(const QWidget* w) {
    return Level(Id(w));
}

// The stacking order by window name, bottom first, for a failure's message.
inline std::string StackingNames() {
    std::string names;
    for (xcb_window_t id : Session().Stacking()) {
        QString name = "?";
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->internalWinId() == id) name = t->objectName();
        names += name.toStdString() + " ";
    }
    return names;
}

inline LPresetList* List(bool recall) {
    return recall ? static_cast<LPresetList*>(fmRecallPreset)
                  : static_cast<LPresetList*>(fmStorePreset);
}

// Once the manager has handled the click and the program has answered, the
// name dialog stands above its list.
inline bool NameDialogAbove(const QWidget* list) {
    return RunUntil(
        [&] {
            return Session().ManagerCaughtUp() && Level(list) >= 0 &&
                   Level(fmStoreName) > Level(list);
        },
        kLimitMs);
}

// The window holds the keys, for the manager and for the program.
inline bool HasTheKeys(QWidget* window) {
    return RunUntil(
        [&] {
            return Session().ManagerCaughtUp() && Session().ActiveWindow() == Id(window) &&
                   QApplication::activeWindow() == window;
        },
        kLimitMs);
}

inline void ClickAt(QWidget* w, QPoint local) {
    const QPoint at = w->mapToGlobal(local);
    Session().Click(at.x(), at.y());
}

// A click on another program's window, once it is above all of this
// program's. A window mapped within half a second of the user's last key or
// click in this program goes below it (the manager will not let it take the
// keys then), and on a busy machine the test can be that quick: the window
// is then raised as from a task bar. And now and then the manager answers a
// click on a window just mapped by leaving no window active at all (none of
// this program's either); the user clicks again.
inline bool ClickUntilActive(xcb_window_t window, int x, int y) {
    auto onTop = [&] {
        return Session().ManagerCaughtUp() &&
               Level(window) + 1 == static_cast<int>(Session().Stacking().size());
    };
    if (!RunUntil(onTop, 1000)) {
        Session().Raise(window);
        if (!RunUntil(onTop, kLimitMs)) return false;
    }
    for (int click = 0; click < 4; ++click) {
        Session().Click(x, y);
        if (RunUntil(
                [&] { return Session().ManagerCaughtUp() && Session().ActiveWindow() == window; },
                click < 3 ? 2000 : kLimitMs))
            return true;
        // Anything but "none" is a real answer to the click: no second try.
        if (Session().ActiveWindow() != 0) return false;
    }
    return false;
}

// The part of the screen that neither the list nor its name dialog covers.
inline QRegion Uncovered(const QRect& area, const QWidget* list) {
    QRegion free(area);
    free -= list->frameGeometry();
    free -= fmStoreName->frameGeometry();
    return free;
}

// A click on the main window's ground where the preset windows leave it free.
inline void ClickMainWindow(QWidget* main, const QWidget* list) {
    for (const QRect& r : Uncovered(main->geometry(), list))
        if (r.width() > 40 && r.height() > 40) {
            Session().Click(r.center().x(), r.center().y());
            return;
        }
    ADD_FAILURE() << "the preset windows cover the whole main window";
}

inline void ClickMiddle(QWidget* w) {
    ClickAt(w, w->rect().center());
}

// The middle of the window's title bar, which the manager draws.
inline void ClickTitleBar(QWidget* window) {
    int x = 0, y = 0;
    ASSERT_TRUE(Session().TitleBarMiddle(Id(window), x, y)) << "the window has no title bar";
    Session().Click(x, y);
}

// A click on the name cell of a list row, scrolled to the top of the grid
// so that the name dialog does not cover it.
inline void ClickRow(LPresetList* list, int row) {
    QTableWidget* table = list->vledPresetName();
    table->scrollToItem(table->item(row, 1), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    ClickAt(table->viewport(), table->visualItemRect(table->item(row, 1)).center());
}

inline void ClickColumnTitle(LPresetList* list, int column) {
    QHeaderView* header = list->vledPresetName()->horizontalHeader();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    ClickAt(header->viewport(), QPoint(x, header->height() / 2));
}

inline void CloseLists() {
    if (fmStoreName != nullptr) fmStoreName->close();
    for (LPresetList* list : {List(false), List(true)})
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

// Opens the list with its button and runs `inside` while it is shown;
// returns when the list has closed.
inline void WithList(apptest::ProgramRig& rig, bool recall,
                     const std::function<void(LPresetList*)>& inside) {
    LPresetList* list = List(recall);
    bool ran = false;
    ListGuard guard;
    apptest::WhenModal modal([&](QWidget* top) {
        if (top != list) {
            ADD_FAILURE() << "unexpected window " << top->objectName().toStdString();
            top->close();
            return false;
        }
        inside(list);
        ran = true;
        return true;
    });
    apptest::UserClick(rig.Widget(recall ? "bRecall" : "bStore"));  // returns when the list closes
    EXPECT_TRUE(RunUntil([&] { return modal.Done(); }, kLimitMs));
    EXPECT_TRUE(ran);
}

}  // namespace preset_windows
