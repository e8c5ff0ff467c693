// The preset lists and their name dialog against the simulated device: the
// connection fills the lists, a store and a recall chosen in them reach the
// device.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <cstring>
#include <functional>

#include "E2eRig.h"
#include "FRecallPreset.h"
#include "FStoreName.h"
#include "FStorePreset.h"
#include "LCmd.h"
#include "LPresetDialogs.h"
#include "LUnitRecords.h"
#include "TestPump.h"

namespace preset_dialogs_test {

using namespace testsupport;

using e2e::Rig;

namespace {

// The dialogs exist for the rig's main window while the test runs.
struct DialogsFor {
    // Sets the global main window before creating the dialogs, which look it up. The destructor
    // destroys the dialogs first and clears the pointer last, so no dialog outlives the window it
    // was made for.
    explicit DialogsFor(TfmMain& w) {
        fmMain = &w;
        ostrel::CreatePresetDialogs();
    }
    ~DialogsFor() {
        ostrel::DestroyPresetDialogs();
        fmMain = nullptr;
    }
};

// Text() holds fixed-width lines of kLineSize characters, each ending in "\r\n", so row 2 starts
// at 2 * kLineSize.
std::string Line(const LPresetList& list, int row) {
    return list.Text().substr(std::size_t(row) * LPresetList::kLineSize, LPresetList::kLineSize);
}

// `answer` runs inside the modal loop `open` starts.
void RunModal(const std::function<void()>& open, const std::function<void()>& answer) {
    // Queued before open(), so answer runs from the event loop of the modal dialog that open()
    // enters. The guard fires 3 s later, records a failure and closes every dialog so a stuck one
    // cannot hang the test. As a local, the guard is gone once open() returns.
    testsupport::Soon(answer);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        ADD_FAILURE() << "a dialog stayed open";
        if (fmStoreName) fmStoreName->close();
        if (fmStorePreset) fmStorePreset->done(-5);
        if (fmRecallPreset) fmRecallPreset->done(-5);
    });
    guard.start(3000);
    open();
}

void ChooseRow(LPresetList* list, int row) {
    // Emits the table's click signal for column 1 directly, as a mouse click on that row would.
    emit list->vledPresetName()->cellClicked(row, 1);
}

void Type(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        // Key code 0 with the character as the event text, so the edit inserts it as typed input.
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &key);
    }
}

}  // namespace

TEST(PresetDialogsE2e, ConnectionFillsTheListsAndTheyStoreAndRecall) {
    Rig rig;
    DialogsFor dialogs(rig.w);
    rig.Device([](devsim::DeviceSim& d) {
        auto& slot = d.presets[2];
        slot.present = true;
        // Slot index 2 is preset 3. The 14-byte name field is zero-padded, and the lists show it
        // padded with spaces.
        std::memcpy(slot.image.data() + unit::kPresetName, "Night\0\0\0\0\0\0\0\0\0", 14);
    });
    ASSERT_TRUE(rig.ConnectAndRead());
    EXPECT_EQ(Line(*fmStorePreset, 2), "     U03=  Night         \r\n");
    // The recall list has the factory entry F00 at row 0. Preset 3 therefore sits on row 3 there,
    // but on row 2 of the store list.
    EXPECT_EQ(Line(*fmRecallPreset, 3), "     U03=  Night         \r\n");
    EXPECT_EQ(Line(*fmRecallPreset, 0), "     F00=  Default Preset\r\n");

    rig.ClearRequests();
    RunModal([&] { rig.w.bStoreClick(); },
             [&] {
                 // Row 4 of the store list is preset 5. Choosing it opens the name dialog, and
                 // Enter in its edit accepts "Evening".
                 ChooseRow(fmStorePreset, 4);
                 Type(fmStoreName->edName, "Evening");
                 QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::NoModifier);
                 QApplication::sendEvent(fmStoreName->edName, &enter);
             });
    ASSERT_TRUE(PumpUntil([&] {
        return rig.w.sequences->sequenceState == SequenceState::Idle && rig.Requests().size() >= 3;
    }));
    const auto requests = rig.Requests();
    // The name goes first (0x26, 14 bytes from byte 6, space-padded), then 0x21 with the one-based
    // preset number 5.
    EXPECT_EQ(requests[0][5], 0x26);
    EXPECT_EQ(std::string(requests[0].begin() + 6, requests[0].begin() + 20), "Evening       ");
    EXPECT_EQ(requests[1][5], 0x21);
    EXPECT_EQ(requests[1][6], 5);
    rig.Device([](devsim::DeviceSim& d) {
        EXPECT_TRUE(d.presets[4].present);
        EXPECT_EQ(std::string(d.presets[4].image.begin() + unit::kPresetName,
                              d.presets[4].image.begin() + unit::kPresetName + 14),
                  "Evening       ");
    });
    EXPECT_EQ(Line(*fmStorePreset, 4), "     U05=  Evening       \r\n");
    EXPECT_EQ(Line(*fmRecallPreset, 5), "     U05=  Evening       \r\n");

    rig.ClearRequests();
    RunModal([&] { rig.w.bRecallClick(); },
             [&] {
                 ChooseRow(fmRecallPreset, 3);
                 // The name dialog opens filled with the chosen preset's name, without its
                 // padding.
                 EXPECT_EQ(fmStoreName->edName->text(), "Night");
                 fmStoreName->btnOK->click();
             });
    ASSERT_TRUE(PumpUntil([&] { return !rig.Requests().empty(); }));
    EXPECT_EQ(rig.Requests().front()[5], 0x20);
    EXPECT_EQ(rig.Requests().front()[6], 3);
    EXPECT_EQ(rig.w.sequences->currentPreset, 3);
    // Not asserted: it only lets the recall sequence finish before the rig is torn down.
    PumpUntil([&] { return rig.w.sequences->sequenceState == SequenceState::Idle; });
}

}  // namespace preset_dialogs_test
