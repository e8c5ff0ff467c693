#pragma once
// Driving the small windows as a user does: menu items found in the real menu
// bar, picks in drop-down lists by mouse, keys and wheel, clicks on buttons.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <functional>

#include "ExpectedModal.h"
#include "TestPump.h"

namespace signaltest {

// The item of the main window's menu bar (or of one of its menus) by name.
inline QAction* MenuBarItem(QMainWindow& main, const QString& name) {
    std::function<QAction*(const QList<QAction*>&)> search =
        [&](const QList<QAction*>& actions) -> QAction* {
        for (QAction* a : actions) {
            if (a->objectName() == name) return a;
            if (a->menu() != nullptr)
                if (QAction* found = search(a->menu()->actions())) return found;
        }
        return nullptr;
    };
    return search(main.menuBar()->actions());
}

// Triggers the menu item, which opens a window modally; `user` acts in it
// while it is up and must close it. A window left open fails the test.
inline void WithModal(QMainWindow& main, const QString& item,
                      const std::function<void(QDialog*)>& user) {
    QAction* action = MenuBarItem(main, item);
    ASSERT_NE(action, nullptr) << item.toStdString();
    ASSERT_TRUE(action->isVisible() && action->isEnabled()) << item.toStdString();
    bool ran = false;
    const testsupport::ExpectedModal expected([](const QWidget*) { return true; });
    testsupport::Soon([&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ran = true;
        if (dialog == nullptr) {
            ADD_FAILURE() << "no window opened";
            return;
        }
        user(dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the window stayed open";
            dialog->reject();
        }
    });
    action->trigger();
    EXPECT_TRUE(ran);
}

inline void Click(QWidget* w, QPoint at) {
    const QPointF p(at);
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

inline void Click(QWidget* w) {
    Click(w, w->rect().center());
}

inline void Key(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// Opens the list's popup and clicks the item with the mouse.
inline void Pick(QComboBox* list, int index) {
    ASSERT_NE(list, nullptr);
    ASSERT_LT(index, list->count());
    list->showPopup();
    QAbstractItemView* view = list->view();
    const QModelIndex item = view->model()->index(index, list->modelColumn());
    view->scrollTo(item, QAbstractItemView::PositionAtCenter);
    // The part of the item inside the popup (the last one may lie partly below).
    const QRect r = view->visualRect(item).intersected(view->viewport()->rect());
    ASSERT_TRUE(r.isValid());
    Click(view->viewport(), r.center());
    // The popup goes as it closes on a busy machine: until it has, it would
    // take the next click anywhere for its own.
    testsupport::PumpUntil([] { return QApplication::activePopupWidget() == nullptr; });
    EXPECT_FALSE(view->isVisible()) << "the popup stayed open";
}

inline void Pick(QComboBox* list, const QString& text) {
    ASSERT_NE(list, nullptr);
    const int index = list->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    Pick(list, index);
}

// One notch of the mouse wheel over the list: down moves to the next item.
inline void Wheel(QComboBox* list, int notches) {
    const QPointF at(list->rect().center());
    QWheelEvent wheel(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &wheel);
}

}  // namespace signaltest
