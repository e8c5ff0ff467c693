#pragma once
// What the user does in the program's windows, as more than one test of the
// whole program does it (value boxes, the preset lists, bounded waits), and
// how those tests put FIR data into the simulated device.

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "DeviceSim.h"
#include "FNetworkSetup.h"
#include "JourneyDevice.h"
#include "ProgramRig.h"

namespace apptest {

// Types into a value box as the user does: click, select all, type, Enter.
inline void TypeInto(QWidget* box, const QString& text) {
    ASSERT_NE(box, nullptr);
    UserClick(box);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// The device's address typed into the network setup (the menu's Setting
// ID/IP), box by box, then Set.
inline void TypeTheDeviceAddress(ProgramRig& rig, const QString& address) {
    const QStringList octets = address.split('.');
    ASSERT_EQ(octets.size(), 4) << address.toStdString();
    WhenModal setup([&](QWidget* top) {
        if (top != fmNetworkSetup) return false;
        for (std::size_t i = 0; i < 4; ++i) TypeInto(fmNetworkSetup->edIp[i], octets[qsizetype(i)]);
        UserClick(fmNetworkSetup->bnSet);
        return true;
    });
    rig.Trigger("NetworkSetup");
    ASSERT_TRUE(RunUntil([&] { return setup.Done(); }, 3000));
}

// Every wait of a step is bounded: past its limit the open modal windows are
// closed (their loops end, the click that opened them returns) and the test
// fails instead of hanging.
class Watchdog {
  public:
    explicit Watchdog(int ms) {
        timer_.setSingleShot(false);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (!fired_) ADD_FAILURE() << "a modal window stayed open";
            fired_ = true;
            timer_.setInterval(200);
            // A dialog's loop ends with its rejection (the progress window
            // refuses to close).
            for (QWidget* t : QApplication::topLevelWidgets()) {
                if (!t->isVisible() || !t->isModal()) continue;
                if (auto* d = qobject_cast<QDialog*>(t))
                    d->reject();
                else
                    t->close();
            }
        });
        timer_.start(ms);
    }

  private:
    QTimer timer_;
    bool fired_ = false;
};

// A row of a preset list, clicked where the user sees it.
inline void ClickListRow(QWidget* list, int row) {
    auto* table = list->findChild<QTableWidget*>("vledPresetName");
    ASSERT_NE(table, nullptr);
    QTableWidgetItem* item = table->item(row, 1);
    ASSERT_NE(item, nullptr);
    table->scrollToItem(item);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualItemRect(item).center());
}

// The chain behind Store and Recall: the list is modal and runs its own loop
// (the button's click waits in it); a click on a row shows the name dialog
// as a plain window of the list, so the list stays the modal window on top
// while the name is typed. OK closes both and starts the sequence, whose
// progress window runs a loop of its own inside OK's click, inside the list's
// loop: the answer below is still running then, and it returns once the
// progress window has closed. `name` empty: the name is left as shown.
inline void PresetThroughLists(ProgramRig& rig, const char* button, const char* list, int row,
                               const QString& name, int limitMs = 30000) {
    Watchdog dog(limitMs);
    bool rowClicked = false;
    WhenModal answer([&](QWidget* top) {
        if (top->objectName() == "fmProcess") return false;  // the sequence runs
        if (top->objectName() != list) return false;
        auto* nameDialog = top->findChild<QWidget*>("fmStoreName");
        if (!rowClicked) {
            rowClicked = true;
            ClickListRow(top, row);
            return false;
        }
        if (nameDialog == nullptr || !nameDialog->isVisible()) return false;
        auto* edName = nameDialog->findChild<QLineEdit*>("edName");
        if (!name.isEmpty()) {
            TypeInto(edName, name);  // Enter is OK
        } else {
            UserClick(nameDialog->findChild<QPushButton*>("btnOK"));
        }
        return true;
    });
    UserClick(rig.Widget(button));  // returns when the list has closed
    EXPECT_TRUE(RunUntil([&] { return answer.Done(); }, 5000));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A file dialog answered as the user answers it: the name typed into its
// name box, then its accept button.
inline void AnswerFileDialog(QWidget* top, const QString& path) {
    auto* edit = top->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    UserClick(edit);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, path);
    // The name box's completer may offer a name: Escape takes the offer away.
    if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
    auto* box = top->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) {
            UserClick(b);
            return;
        }
    ADD_FAILURE() << "the file dialog has no accept button";
}

// A menu item whose sequence ends in a file dialog (after its progress
// window, if any).
inline void FileThroughMenu(ProgramRig& rig, const QString& item, const QString& path) {
    Watchdog dog(30000);
    WhenModal answer([&](QWidget* top) {
        if (qobject_cast<QFileDialog*>(top) == nullptr) return false;
        AnswerFileDialog(top, path);
        return true;
    });
    rig.Trigger(item);
    EXPECT_TRUE(RunUntil([&] { return answer.Done(); }, 30000)) << item.toStdString();
}

// How those tests put FIR data into the simulated device (shared with the
// command line's journeys).
using journey::PutCoefficients;
using journey::SetInputTaps;
using journey::SetOutputTaps;

}  // namespace apptest
