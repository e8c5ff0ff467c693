// Focus and wheel in the small windows, opened from the menu as the user
// opens them: the main window's rule holds there too. The wheel turns a
// drop-down or slider only while it has the focus, and a number half typed
// in Setting ID/IP stays as it is while another window or a popup has the
// focus; moving on to another box applies it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <vector>

#include "FNetworkSetup.h"
#include "LVclControls.h"
#include "NetLoopbackOnly.h"
#include "ProgramRig.h"

namespace dialog_focus_wheel_test {

using apptest::ProgramRig;
using apptest::RunUntil;
using apptest::WhenModal;

namespace {

// Opens the window of a menu item and hands it to `user`, which acts in it;
// the window is closed with Escape afterwards.
void InWindow(ProgramRig& rig, const QString& item, const std::function<void(QWidget*)>& user) {
    WhenModal modal([&](QWidget* top) {
        user(top);
        QTest::keyClick(top, Qt::Key_Escape);
        return true;
    });
    rig.MenuItem(item)->setVisible(true);  // a hidden item as a build that shows it
    rig.Trigger(item);
    ASSERT_TRUE(RunUntil([&] { return modal.Done(); })) << item.toStdString();
    ASSERT_EQ(QApplication::activeModalWidget(), nullptr) << item.toStdString();
}

// One notch down over the middle of the control, as the platform delivers it:
// to the widget drawn there, and on to its parents when that one leaves it.
void WheelOver(QWidget* control) {
    QWidget* window = control->window();
    const QPoint at = control->mapTo(window, control->rect().center());
    QWidget* under = window->childAt(at);
    ASSERT_EQ(under, control) << control->objectName().toStdString() << " is covered";
    const QPointF local(control->rect().center());
    QWheelEvent e(local, control->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&e);
    qApp->notify(under, &e);
}

int Position(QWidget* control) {
    if (auto* slider = qobject_cast<TAdvTrackBar*>(control)) return slider->Position();
    return qobject_cast<QComboBox*>(control)->currentIndex();
}

// The data bytes of a request.
std::vector<int> Data(const BSTM& frame) {
    std::vector<int> data;
    for (std::size_t i = 6; i + 3 < frame.size(); ++i) data.push_back(frame[i]);
    return data;
}

TEST(SmallWindows, TheWheelTurnsOnlyTheControlWithTheFocus) {
    ProgramRig rig;
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    struct Row {
        const char* item;
        const char* control;
        int code;  // the request a turn sends (0: none)
        // The data bytes that request starts with, for the position turned to.
        std::function<std::vector<int>(int)> data;
    };
    const Row rows[] = {
        {"InOutSelect", "cbInCDSel", 0x5E,
         [](int i) {
             return std::vector<int>{0, 1, i};
         }},
        {"InOutSelect", "cbDanteOut34", 0x5E,
         [](int i) {
             return std::vector<int>{2, 1, i};
         }},
        {"SourceSelect", "cbOut5", 0x5D,
         [](int i) {
             return std::vector<int>{8, i};
         }},
        {"TestTone", "cbSineFreq", 0x39,
         [](int i) {
             return std::vector<int>{3, i};
         }},
        {"TestTone", "isToneGain", 0, nullptr},
        {"Copy", "cbInDestination", 0, nullptr},
        {"Copy", "cbOutSource", 0, nullptr},
        {"Rs232Code", "cbId", 0, nullptr},  // its type list has the focus at first
    };
    for (const Row& row : rows) {
        const std::string what = std::string(row.control) + " of " + row.item;
        SCOPED_TRACE(what);
        InWindow(rig, row.item, [&](QWidget* top) {
            QWidget* control = top->findChild<QWidget*>(row.control);
            ASSERT_NE(control, nullptr);
            ASSERT_FALSE(control->hasFocus());
            rig.ClearRequests();
            const int before = Position(control);
            WheelOver(control);
            EXPECT_EQ(Position(control), before);
            EXPECT_FALSE(control->hasFocus());  // the wheel gives no focus

            control->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(control->hasFocus());
            WheelOver(control);
            const int after = Position(control);
            EXPECT_NE(after, before);
            if (row.code == 0) return;
            // The turn's request arrives; one of the unfocused notch would
            // have come before it.
            const std::vector<int> expected = row.data(after);
            auto sent = [&] {
                std::vector<std::vector<int>> out;
                for (const BSTM& r : rig.Requests())
                    if (r.size() > 5 && r[5] == row.code) out.push_back(Data(r));
                return out;
            };
            ASSERT_TRUE(RunUntil([&] {
                const auto s = sent();
                return !s.empty() && std::equal(expected.begin(), expected.end(), s.back().begin());
            }));
            for (const std::vector<int>& d : sent())
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), d.begin()))
                    << "a request of another position";
        });
    }
}

// Setting ID/IP: a number typed in two goes around a visit to another window
// or to the box's own menu. Nothing applies meanwhile (no clamp, no
// selection); Tab or a third digit moves on and applies it.
TEST(SmallWindows, AHalfTypedNumberWaitsUntilTheFocusMovesToAnotherBox) {
    ProgramRig rig;
    enum class Away { OtherWindow, Popup };
    struct Case {
        const char* box;
        const char* first;
        Away away;
        const char* then;
        const char* shown;  // the box before it is left
        bool tab;           // Tab leaves it; else the keys did
        const char* left;   // the box once left
        const char* focus;  // the box that has the keys then
    };
    const Case cases[] = {
        {"edId", "30", Away::OtherWindow, "0", "300", true, "250", "edIp1"},
        {"edId", "0", Away::Popup, "", "0", true, "1", "edIp1"},
        {"edIp4", "25", Away::Popup, "9", "259", true, "255", "edId"},
        // A third digit completes the octet and moves on to the next box.
        {"edIp2", "25", Away::OtherWindow, "9", "", false, "255", "edIp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        InWindow(rig, "NetworkSetup", [&](QWidget* top) {
            auto* box = top->findChild<LNumberBox*>(c.box);
            ASSERT_NE(box, nullptr);
            box->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(RunUntil([&] { return QApplication::focusWidget() == box; }));
            QTest::keyClicks(box, c.first);

            if (c.away == Away::OtherWindow) {
                QWidget other(top, Qt::Window);  // not shut out by the modal window
                other.show();
                other.activateWindow();
                ASSERT_TRUE(RunUntil([&] { return QApplication::activeWindow() == &other; }));
                EXPECT_EQ(box->text().toStdString(), c.first);
                top->activateWindow();
            } else {
                const QPoint at = box->rect().center();
                QContextMenuEvent click(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
                QApplication::sendEvent(box, &click);
                QWidget* menu = QApplication::activePopupWidget();
                ASSERT_NE(menu, nullptr);
                EXPECT_EQ(box->text().toStdString(), c.first);
                QTest::keyClick(menu, Qt::Key_Escape);
            }
            ASSERT_TRUE(RunUntil([&] { return QApplication::focusWidget() == box; }));
            EXPECT_EQ(box->text().toStdString(), c.first);
            EXPECT_EQ(box->selectedText().toStdString(), "");

            QTest::keyClicks(box, c.then);
            if (c.tab) {
                EXPECT_EQ(box->text().toStdString(), c.shown);
                QTest::keyClick(box, Qt::Key_Tab);
            }
            EXPECT_EQ(box->text().toStdString(), c.left);
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), c.focus);
        });
    }
    // Closing the window ends the visit: opened again, the first box takes
    // the keys afresh, its old number selected.
    for (int opening = 0; opening < 2; ++opening) {
        InWindow(rig, "NetworkSetup", [&](QWidget* top) {
            auto* first = top->findChild<LNumberBox*>("edIp1");
            ASSERT_TRUE(RunUntil([&] { return QApplication::focusWidget() == first; }));
            EXPECT_EQ(first->selectedText(), first->text()) << opening;
            if (opening == 0) QTest::keyClicks(first, "10");  // Escape follows at once
        });
    }
}

}  // namespace

}  // namespace dialog_focus_wheel_test
