// The device preset dialogs (store list, recall list, name dialog) and the
// channel name dialogs, driven through their widgets with a main window that
// records the packets it is given instead of sending them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "FChNameList.h"
#include "FChannelName.h"
#include "FFactory.h"
#include "FInformation.h"
#include "FMain.h"
#include "FRecallPreset.h"
#include "FStoreName.h"
#include "FStorePreset.h"
#include "LCmd.h"
#include "LNameCodec.h"
#include "LSimpleDialogs.h"
#include "LUnitPackets.h"
#include "MainTestFakes.h"
#include "NetLoopbackOnly.h"
#include "TestPump.h"

namespace f_preset_dialogs_test {

namespace {

// Stands in for the main window, but keeps each frame built from the packet and frame mode instead
// of sending it. The tests compare these frames with LCmd::BuildFrame of the packet they expect.
class RecordingMain : public TfmMain {
  public:
    void SendCmd(const LCmd& packet, bool, std::uint8_t frameMode) override {
        sent.push_back(LCmd::BuildFrame(packet, frameMode));
    }
    std::vector<BSTM> sent;
};

// Cuts row row's line out of the list's text. Every line is kLineSize characters long, 27 in the
// tests below.
std::string Line(const LPresetList& list, int row) {
    return list.Text().substr(std::size_t(row) * LPresetList::kLineSize, LPresetList::kLineSize);
}

// Copies at most the array's size of characters. Longer text is cut, and the rest of the array
// stays zero.
unit::PresetName PresetBytes(const std::string& s) {
    unit::PresetName b{};
    for (std::size_t i = 0; i < b.size() && i < s.size(); ++i) b[i] = std::uint8_t(s[i]);
    return b;
}

// The channel's name bytes in the model.
unit::Name ModelName(const TfmMain& w, int channel) {
    return w.unitControl->GetChannelName(channel);
}

// Same as PresetBytes, but for a channel name. "Subwoofer" comes out as the eight bytes
// "Subwoofe".
unit::Name NameBytes(const std::string& s) {
    unit::Name b{};
    for (std::size_t i = 0; i < b.size() && i < s.size(); ++i) b[i] = std::uint8_t(s[i]);
    return b;
}

// A press and a release at the same point, sent straight to the widget. This is enough for the
// labels and grid cells that act on a click.
void Click(QWidget* widget, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Clicks the name cell of list row `row` (0 = first row below the title).
void ClickRow(LPresetList* list, int row) {
    // The grid is scrolled first, so the cell's rectangle lies inside the viewport and the click
    // hits it. Column 1 holds the names.
    QTableWidget* grid = list->vledPresetName();
    grid->scrollToItem(grid->item(row, 1));
    Click(grid->viewport(), grid->visualItemRect(grid->item(row, 1)).center());
}

// Unlike the setup test's Type, this does not empty the box first. Characters replace the
// selection or go in at the cursor.
void Type(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &key);
    }
}

// Return carries "\r" as text, like a real key press.
void PressEnter(QWidget* widget) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(widget, &key);
}

// The global fmMain points at the recording window, and the shared simple dialogs are created for
// each test. Device ID 3 is the first argument of every expected packet below.
class PresetDialogs : public ::testing::Test {
  protected:
    PresetDialogs() {
        fmMain = &main;
        ostrel::CreateSimpleDialogs();
        main.progress = &progress;
        main.SetDeviceId(3);
    }
    ~PresetDialogs() override {
        // Some tests switch the global name code page to cp936, so it is set back here to keep
        // later tests unaffected.
        ostrel::SetNameCodePage(ostrel::NameCodePage::cp1252);  // as the run started
        // The preset load count timer is stopped so it cannot fire after this window is gone.
        main.SequenceTimer(ostrel::SeqTimer::PresetLoadCount).stop();
        ostrel::DestroySimpleDialogs();
        fmMain = nullptr;
    }

    // Runs `open` (which shows a dialog modally); `answer` runs inside its
    // loop. A stuck dialog is closed after a while so that the test fails
    // instead of hanging.
    static void RunModal(const std::function<void()>& open, const std::function<void()>& answer) {
        // The answer is queued before open, so it runs once the modal loop started by open is
        // running.
        testsupport::Soon(answer);
        QTimer guard;
        guard.setSingleShot(true);
        // The guard ends every open QDialog with result -5, and closes fmStoreName separately. The
        // timer lives on the stack, so once open returns it is destroyed and can no longer fire.
        QObject::connect(&guard, &QTimer::timeout, [] {
            ADD_FAILURE() << "a dialog stayed open";
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w)) d->done(-5);
            if (fmStoreName) fmStoreName->close();
        });
        guard.start(30000);  // long enough for a loaded machine
        open();
    }

    RecordingMain main;
    maintest::FakeProgress progress;
};

}  // namespace

// The store list holds U01 to U30. The recall list puts F00 before them, giving 31 rows. Each line
// is 5 blanks, the key, "=", 2 blanks, a 14-character name and "\r\n": 5+3+1+2+14+2 = 27.
TEST_F(PresetDialogs, ListsHoldThirtyNamesAndTheRecallListStartsWithTheFactoryPreset) {
    ASSERT_EQ(main.storePresetList, fmStorePreset);
    ASSERT_EQ(main.recallPresetList, fmRecallPreset);
    EXPECT_EQ(fmStorePreset->vledPresetName()->rowCount(), 30);
    EXPECT_EQ(fmRecallPreset->vledPresetName()->rowCount(), 31);
    EXPECT_EQ(fmStorePreset->Text().size(), 30u * 27);
    EXPECT_EQ(fmRecallPreset->Text().size(), 31u * 27);
    EXPECT_EQ(Line(*fmStorePreset, 0), "     U01=  Default Preset\r\n");
    EXPECT_EQ(Line(*fmStorePreset, 29), "     U30=  Default Preset\r\n");
    EXPECT_EQ(Line(*fmRecallPreset, 0), "     F00=  Default Preset\r\n");
    EXPECT_EQ(Line(*fmRecallPreset, 30), "     U30=  Default Preset\r\n");
    EXPECT_EQ(fmRecallPreset->vledPresetName()->item(0, 0)->text(), "     F00");

    // The connection fills both lists through the model: preset 3's name.
    std::vector<std::uint8_t> reply{2};
    // The reply is a leading byte 2 followed by 14 name bytes. Preset 3 is row 2 in the store list
    // and row 3 in the recall list, whose row 0 is F00.
    for (char c : std::string("Live\0\0\0\0\0\0\0\0\0\0", 14)) reply.push_back(std::uint8_t(c));
    main.unitControl->SetPresetListName(3, reply);
    EXPECT_EQ(Line(*fmStorePreset, 2), "     U03=  Live          \r\n");
    EXPECT_EQ(Line(*fmRecallPreset, 3), "     U03=  Live          \r\n");
    EXPECT_EQ(fmRecallPreset->vledPresetName()->item(3, 1)->text(), "  Live          ");
    // Resetting the lists puts Default Preset back in every row.
    main.unitControl->ResetPresetLists();
    EXPECT_EQ(Line(*fmRecallPreset, 3), "     U03=  Default Preset\r\n");

    // Rows beyond the list, F00, short, long and NUL-holding names: every
    // line keeps 27 characters and no other line changes.
    const std::string recallBefore = fmRecallPreset->Text(), storeBefore = fmStorePreset->Text();
    // Row 0 of the recall list (F00) cannot be renamed, and rows outside either list are ignored.
    // Neither text changes at all.
    fmRecallPreset->SetPresetName(0, "Overwritten!!!");
    fmRecallPreset->SetPresetName(31, "Beyond        ");
    fmRecallPreset->SetPresetName(-1, "Before        ");
    fmStorePreset->SetPresetName(30, "Beyond        ");
    EXPECT_EQ(fmRecallPreset->Text(), recallBefore);
    EXPECT_EQ(fmStorePreset->Text(), storeBefore);
    // A short name is padded with blanks to 14 characters, a long one is cut at 14, and a NUL is
    // shown as a blank.
    fmStorePreset->SetPresetName(5, "Short");
    fmStorePreset->SetPresetName(6, "A name far longer than fourteen");
    fmStorePreset->SetPresetName(7, std::string("Nul\0in", 6));
    EXPECT_EQ(Line(*fmStorePreset, 5), "     U06=  Short         \r\n");
    EXPECT_EQ(Line(*fmStorePreset, 6), "     U07=  A name far lon\r\n");
    EXPECT_EQ(Line(*fmStorePreset, 7), "     U08=  Nul in        \r\n");
    EXPECT_EQ(fmStorePreset->Text().size(), 30u * 27);
}

// The grid is built only when its list is first shown. Names that arrive earlier are kept and
// appear in the grid once it exists.
TEST_F(PresetDialogs, NamesThatCameBeforeTheListFirstShowsAreInItsGrid) {
    // The device's names come with the connection, before anyone opens a
    // list; the grid is built when its list first shows and holds them.
    main.sequences->connected = true;
    EXPECT_FALSE(fmRecallPreset->HasPresetGrid());
    EXPECT_FALSE(fmStorePreset->HasPresetGrid());
    std::vector<std::uint8_t> reply{2};
    for (char c : std::string("Early\0\0\0\0\0\0\0\0\0", 14)) reply.push_back(std::uint8_t(c));
    main.unitControl->SetPresetListName(3, reply);
    fmRecallPreset->SetPresetName(30, "Last one");

    struct Shown {
        bool visible = false;
        int rows = 0;
        QStringList keys, names;
        int gridTop = 0, gridBottom = 0;
    } shown;
    // The Recall button opens the list modally. The answer looks up the grid by name, copies what
    // it shows and cancels.
    RunModal([&] { main.Find<QPushButton>("bRecall")->click(); },
             [&] {
                 auto* grid = fmRecallPreset->findChild<QTableWidget*>("vledPresetName");
                 if (grid != nullptr) {
                     shown.visible = grid->isVisible();
                     shown.rows = grid->rowCount();
                     // Rows 0, 3, 4 and 30 show F00, U03, U04 and U30. Each name cell has two
                     // leading blanks before the padded name.
                     for (int row : {0, 3, 4, 30}) {
                         shown.keys << grid->item(row, 0)->text();
                         shown.names << grid->item(row, 1)->text();
                     }
                     shown.gridTop = grid->geometry().top();
                     shown.gridBottom = grid->geometry().bottom();
                 }
                 fmRecallPreset->bnCancel->click();
             });
    EXPECT_TRUE(shown.visible);
    EXPECT_EQ(shown.rows, 31);
    EXPECT_EQ(shown.keys, QStringList({"     F00", "     U03", "     U04", "     U30"}));
    EXPECT_EQ(shown.names, QStringList({"  Default Preset", "  Early         ", "  Default Preset",
                                        "  Last one      "}));
    // Between the caption and the Cancel button.
    EXPECT_GT(shown.gridTop, fmRecallPreset->lPresetSelect->geometry().bottom());
    EXPECT_LT(shown.gridBottom, fmRecallPreset->bnCancel->geometry().top());
    // The other list is still waiting; asked for, it shows the same name.
    EXPECT_FALSE(fmStorePreset->HasPresetGrid());
    // Calling vledPresetName on the store list builds its grid on demand, with the early name in
    // row 2.
    EXPECT_EQ(fmStorePreset->vledPresetName()->item(2, 1)->text(), "  Early         ");
}

// Row 4 of the store list is U05. The name dialog opens with the current name without its padding
// and with all of it selected. Typing replaces it, and Enter acts as OK. The box then shows the
// name padded to 14 characters, and storeMode is 1 for storing.
TEST_F(PresetDialogs, StoreRowFiveTypedNameStoresThroughTheMainWindow) {
    main.sequences->connected = true;
    bool nameShown = false, editable = false;
    QString title, shownName;
    // The main window's Store button opens the list.
    RunModal([&] { main.Find<QPushButton>("bStore")->click(); },
             [&] {
                 EXPECT_EQ(fmStorePreset->windowTitle(), "Store Preset");
                 EXPECT_EQ(fmStorePreset->lPresetSelect->text(), "Store Preset");
                 EXPECT_EQ(fmStorePreset->bnCancel->text(), "Cancel");
                 ClickRow(fmStorePreset, 4);
                 nameShown = fmStoreName->isVisible();
                 editable = fmStoreName->edName->isEnabled();
                 title = fmStoreName->lTitle->text();
                 shownName = fmStoreName->edName->text();
                 Type(fmStoreName->edName, "Main");  // the whole name is selected: replaced
                 PressEnter(fmStoreName->edName);
             });
    EXPECT_TRUE(nameShown);
    EXPECT_TRUE(editable);
    EXPECT_EQ(title, "U05 : ");
    EXPECT_EQ(shownName, "Default Preset");
    EXPECT_EQ(fmStoreName->presetIndex, 4);
    EXPECT_EQ(fmStoreName->storeMode, 1);
    EXPECT_EQ(fmStoreName->edName->text(), "Main          ");
    EXPECT_FALSE(fmStoreName->isVisible());
    EXPECT_FALSE(fmStorePreset->isVisible());

    ASSERT_EQ(main.sent.size(), 1u);  // the rest follows the device's acknowledgements
    EXPECT_EQ(main.sent[0],
              LCmd::BuildFrame(CM_MCS_PRESETNAME(3, PresetBytes("Main          ")), 1));
    // Byte 5 of the frame is checked on its own as well as through the whole frame.
    EXPECT_EQ(main.sent[0][5], 0x26);
    EXPECT_EQ(progress.modalShows, 1);
    // currentPreset counts from 1 for user presets: row 4 stored U05, so it reads 5.
    EXPECT_EQ(main.sequences->currentPreset, 5);
    EXPECT_EQ(Line(*fmStorePreset, 4), "     U05=  Main          \r\n");
    EXPECT_EQ(Line(*fmRecallPreset, 5), "     U05=  Main          \r\n");
}

// F00 cannot be renamed, so the name box is closed and storeMode is 0. OK sends a recall command
// for number 0 and closes the list.
TEST_F(PresetDialogs, RecallFactoryPresetShowsF00AndRecallsNumberZero) {
    main.sequences->connected = true;
    bool editable = true;
    QString title;
    RunModal([&] { main.Find<QPushButton>("bRecall")->click(); },
             [&] {
                 EXPECT_EQ(fmRecallPreset->windowTitle(), "Recall Preset");
                 ClickRow(fmRecallPreset, 0);
                 editable = fmStoreName->edName->isEnabled();
                 title = fmStoreName->lTitle->text();
                 fmStoreName->btnOK->click();
             });
    EXPECT_FALSE(editable);
    EXPECT_EQ(title, "F00 : ");
    EXPECT_EQ(fmStoreName->storeMode, 0);
    EXPECT_FALSE(fmRecallPreset->isVisible());
    ASSERT_EQ(main.sent.size(), 1u);
    EXPECT_EQ(main.sent[0], LCmd::BuildFrame(CM_MCS_CMD(3, mcs::RecallPreset, 0), 1));
    EXPECT_EQ(main.sequences->currentPreset, 0);

    // A user preset: recall row 12 is U12.
    main.sent.clear();
    // Recall row 12 is U12, because F00 takes row 0, so the recall command carries 12.
    RunModal([&] { main.bRecallClick(); },
             [&] {
                 ClickRow(fmRecallPreset, 12);
                 title = fmStoreName->lTitle->text();
                 fmStoreName->btnOK->click();
             });
    EXPECT_EQ(title, "U12 : ");
    ASSERT_EQ(main.sent.size(), 1u);
    EXPECT_EQ(main.sent[0], LCmd::BuildFrame(CM_MCS_CMD(3, mcs::RecallPreset, 12), 1));
}

TEST_F(PresetDialogs, NameLengthAndTrailingBlanks) {
    // The cell index passed to vledPresetNameSelectCell is one above the SetPresetName index: cell
    // 2 shows what was set for preset 1. The name box drops the trailing blanks.
    fmStorePreset->SetPresetName(1, "Abcdef        ");
    fmStorePreset->vledPresetNameSelectCell(2);
    EXPECT_EQ(fmStoreName->edName->text(), "Abcdef");
    fmStorePreset->vledPresetNameSelectCell(1);
    EXPECT_EQ(fmStoreName->edName->text(), "Default Preset");
    // SetName drops trailing blanks and carriage returns alike.
    fmStoreName->SetName("50% \r\r  ");
    EXPECT_EQ(fmStoreName->edName->text(), "50%");

    // The entry takes 14 characters at most; offline OK still closes and
    // names the rows, and sends nothing.
    struct Case {
        QString typed;
        std::string stored;
    } const cases[] = {{"", "              "},
                       {"Fourteen chars", "Fourteen chars"},
                       {"Sixteen letters!", "Sixteen letter"},
                       // Names travel in the code page of the run, here Windows-1252.
                       {QString::fromUtf8("Chör €"), "Ch\xF6r \x80        "}};
    for (const Case& c : cases) {
        // The list is used offline here. OK closes it and renames the row in both lists, with no
        // packet sent and no progress shown.
        RunModal([&] { main.bStoreClick(); },
                 [&] {
                     ClickRow(fmStorePreset, 9);
                     fmStoreName->edName->selectAll();
                     fmStoreName->edName->del();
                     Type(fmStoreName->edName, c.typed);
                     fmStoreName->btnOK->click();
                 });
        EXPECT_FALSE(fmStorePreset->isVisible());
        EXPECT_EQ(Line(*fmStorePreset, 9), "     U10=  " + c.stored + "\r\n") << c.stored;
        EXPECT_EQ(Line(*fmRecallPreset, 10), "     U10=  " + c.stored + "\r\n") << c.stored;
    }
    EXPECT_TRUE(main.sent.empty());
    EXPECT_EQ(progress.modalShows, 0);
}

TEST_F(PresetDialogs, ChineseNamesAreStoredAndSentInGbk) {
    // A Chinese system (GBK) with the window in Chinese.
    ostrel::SetNameCodePage(ostrel::NameCodePage::cp936);
    main.MenuItem("ChineseSimplified")->trigger();
    main.sequences->connected = true;
    // Eight double-byte characters need 16 bytes: the name keeps the seven
    // that fit 14; with a leading letter six fit, and a blank pads byte 14
    // (the box shows the padded name, as it does in English).
    struct Case {
        const char* typed;
        const char* shown;
        std::string stored;
    } const cases[] = {
        {"低音炮左右低音炮", "低音炮左右低音",
         "\xB5\xCD\xD2\xF4\xC5\xDA\xD7\xF3\xD3\xD2\xB5\xCD\xD2\xF4"},
        {"A低音炮左右低音", "A低音炮左右低 ", "A\xB5\xCD\xD2\xF4\xC5\xDA\xD7\xF3\xD3\xD2\xB5\xCD "},
        {"主音箱A", "主音箱A       ",
         "\xD6\xF7\xD2\xF4\xCF\xE4"
         "A       "},
    };
    // Each case stores row 3, which is U04. It checks the padded text the box shows after OK, the
    // stored bytes, the one packet sent, and the name read back in the list.
    for (const Case& c : cases) {
        main.sent.clear();
        QString shown, row;
        RunModal([&] { main.bStoreClick(); },
                 [&] {
                     ClickRow(fmStorePreset, 3);
                     fmStoreName->edName->selectAll();
                     fmStoreName->edName->del();
                     Type(fmStoreName->edName, QString::fromUtf8(c.typed));
                     fmStoreName->btnOK->click();
                     shown = fmStoreName->edName->text();
                 });
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
        EXPECT_EQ(Line(*fmStorePreset, 3), "     U04=  " + c.stored + "\r\n");
        ASSERT_EQ(main.sent.size(), 1u);
        EXPECT_EQ(main.sent[0], LCmd::BuildFrame(CM_MCS_PRESETNAME(3, PresetBytes(c.stored)), 1));
        // The list shows the name in Chinese again.
        EXPECT_EQ(fmStorePreset->vledPresetName()->item(3, 1)->text().trimmed(),
                  QString::fromUtf8(c.shown).trimmed());
    }
    // The window in English reads the same bytes as the same name.
    main.MenuItem("English")->trigger();
    QString listed, entry;
    RunModal([&] { main.bStoreClick(); },
             [&] {
                 listed = fmStorePreset->vledPresetName()->item(3, 1)->text().trimmed();
                 ClickRow(fmStorePreset, 3);
                 entry = fmStoreName->edName->text();
                 fmStoreName->bnCancel->click();
                 fmStorePreset->bnCancel->click();
             });
    EXPECT_EQ(listed, QString::fromUtf8("主音箱A"));
    EXPECT_EQ(entry, QString::fromUtf8("主音箱A"));
}

// Cancel in the name dialog goes back to the still-open list. Cancel in the list then closes it,
// with the text and the sent packets unchanged.
TEST_F(PresetDialogs, CancelReturnsToTheListAndChangesNothing) {
    main.sequences->connected = true;
    const std::string before = fmStorePreset->Text();
    bool listAfterNameCancel = false;
    RunModal([&] { main.bStoreClick(); },
             [&] {
                 ClickRow(fmStorePreset, 2);
                 Type(fmStoreName->edName, "Gone");
                 fmStoreName->bnCancel->click();
                 listAfterNameCancel = fmStorePreset->isVisible() && !fmStoreName->isVisible();
                 fmStorePreset->bnCancel->click();
             });
    EXPECT_TRUE(listAfterNameCancel);
    EXPECT_FALSE(fmStorePreset->isVisible());
    EXPECT_EQ(fmStorePreset->Text(), before);
    EXPECT_TRUE(main.sent.empty());
}

// A second row click while the name dialog is open points that dialog at the new row. Row 7 is U07
// in the recall list (F00 is row 0) and U08 in the store list. Cancelling the list also closes the
// name dialog.
TEST_F(PresetDialogs, AnotherRowRetargetsTheOpenNameDialogWhichClosesWithTheList) {
    main.sequences->connected = true;
    for (const bool recall : {true, false}) {
        SCOPED_TRACE(recall ? "recall list" : "store list");
        LPresetList* list = recall ? static_cast<LPresetList*>(fmRecallPreset)
                                   : static_cast<LPresetList*>(fmStorePreset);
        QString title;
        RunModal([&] { recall ? main.bRecallClick() : main.bStoreClick(); },
                 [&] {
                     ClickRow(list, 3);
                     ClickRow(list, 7);
                     title = fmStoreName->lTitle->text();
                     list->bnCancel->click();
                 });
        EXPECT_EQ(title, recall ? "U07 : " : "U08 : ");
        EXPECT_FALSE(fmStoreName->isVisible());
        // Its OK, however reached, no longer acts for the closed list.
        fmStoreName->btnOK->click();
        EXPECT_TRUE(main.sent.empty());
    }
}

TEST_F(PresetDialogs, FactoryConfirmationStaysWithTheFactoryDialog) {
    main.sequences->connected = true;
    int started = 0;
    // The factory reset is replaced with a counter, so the test can count that the dialog's OK
    // starts it exactly once and sends no packet itself.
    fmFactory->startFactoryDefault = [&] { ++started; };
    RunModal([&] { main.FactoryDefaultClick(); }, [] { fmFactory->btnOK->click(); });
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(main.sent.empty());
}

// ---- Channel names ----

TEST_F(PresetDialogs, ChineseChannelNamesTravelInGbkBothWays) {
    ostrel::SetNameCodePage(ostrel::NameCodePage::cp936);
    main.MenuItem("ChineseSimplified")->trigger();
    QLabel* label = main.Control<QLabel>("lbMatrixChName", 5);
    ASSERT_NE(label, nullptr);
    // Five double-byte characters: four fit the 8 bytes, cut between two.
    RunModal([&] { Click(label, QPoint(2, 2)); },
             [&] {
                 fmChannelName->edName->clear();
                 Type(fmChannelName->edName, QString::fromUtf8("低音炮左右"));
                 PressEnter(fmChannelName->edName);
             });
    const unit::Name gbk = {0xB5, 0xCD, 0xD2, 0xF4, 0xC5, 0xDA, 0xD7, 0xF3};
    ASSERT_EQ(main.sent.size(), 1u);
    EXPECT_EQ(main.sent[0], LCmd::BuildFrame(CM_MCS_CHANNEL_NAME(3, 5, gbk), 1));
    EXPECT_EQ(ModelName(main, 5), gbk);
    EXPECT_EQ(label->text(), QString::fromUtf8("低音炮左"));
    EXPECT_EQ(main.Control<QWidget>("rzbMenu", 5)->toolTip(), QString::fromUtf8("低音炮左"));

    // A name from the device shows in Chinese in the list; in English the
    // same bytes still read as the same name.
    main.SetLoading(true);
    main.unitControl->SetChannelName(1, unit::Name{'L', 0xD7, 0xF3, 0, 0, 0, 0, 0});
    main.SetLoading(false);
    QString shown;
    RunModal([&] { main.MenuItem("ChNameList")->trigger(); },
             [&] {
                 shown = fmChNameList->Box(1)->text();
                 fmChNameList->btnCancel->click();
             });
    EXPECT_EQ(shown, QString::fromUtf8("L左"));
    // After switching to English the label, the tooltip and the list still decode the stored bytes
    // with cp936.
    main.MenuItem("English")->trigger();
    EXPECT_EQ(label->text(), QString::fromUtf8("低音炮左"));
    EXPECT_EQ(main.Control<QWidget>("rzbMenu", 5)->toolTip(), QString::fromUtf8("低音炮左"));
    RunModal([&] { main.MenuItem("ChNameList")->trigger(); },
             [&] {
                 shown = fmChNameList->Box(1)->text();
                 fmChNameList->btnCancel->click();
             });
    EXPECT_EQ(shown, QString::fromUtf8("L左"));
}

TEST_F(PresetDialogs, ACharacterTheCodePageLacksIsRefusedByName) {
    // Windows-1252 has no place for a Chinese character: the dialog names it,
    // sends nothing and stays open for the user to mend the name.
    main.sequences->connected = true;
    // The information dialog is modal, so its answer is queued before the action that opens it.
    // The answer copies the message and presses OK.
    const auto answerInfo = [](QString& message) {
        testsupport::Soon(fmInformation, [&message] {
            message = fmInformation->lbMessage->text();
            fmInformation->btnOK->click();
        });
    };
    QString channelMessage;
    bool stillOpen = false;
    QLabel* label = main.Control<QLabel>("lbMatrixChName", 2);
    RunModal([&] { Click(label, QPoint(2, 2)); },
             [&] {
                 fmChannelName->edName->clear();
                 Type(fmChannelName->edName, QString::fromUtf8("Sub 低音"));
                 answerInfo(channelMessage);
                 PressEnter(fmChannelName->edName);
                 stillOpen = fmChannelName->isVisible();
                 fmChannelName->bnCancel->click();
             });
    EXPECT_TRUE(stillOpen);
    // The message names the character, its code point and the code page, and the channel dialog
    // stays open.
    EXPECT_EQ(channelMessage, QString::fromUtf8("The character \"低\" (U+4F4E) cannot be stored on "
                                                "the processor (code page 1252) !!"));

    const std::string before = fmStorePreset->Text();
    QString storeMessage;
    RunModal([&] { main.bStoreClick(); },
             [&] {
                 ClickRow(fmStorePreset, 5);
                 Type(fmStoreName->edName, QString::fromUtf8("Ωmega"));
                 answerInfo(storeMessage);
                 fmStoreName->btnOK->click();
                 stillOpen = fmStoreName->isVisible() && fmStorePreset->isVisible();
                 fmStoreName->bnCancel->click();
                 fmStorePreset->bnCancel->click();
             });
    EXPECT_TRUE(stillOpen);
    // The store name dialog refuses "Ω" the same way. Both dialogs stay open, and the list text is
    // unchanged.
    EXPECT_TRUE(storeMessage.contains(QString::fromUtf8("\"Ω\" (U+03A9)")));
    EXPECT_EQ(fmStorePreset->Text(), before);
    EXPECT_TRUE(main.sent.empty());
}

// The list shows the names the model holds, Kick and Sub. Set sends a packet only for a box whose
// text differs from the model's name.
TEST_F(PresetDialogs, ChannelNameListSendsOnlyTheChangedNames) {
    main.SetLoading(true);
    main.unitControl->SetChannelName(0, NameBytes("Kick"));
    main.unitControl->SetChannelName(6, NameBytes("Sub"));
    main.SetLoading(false);

    // Unchanged: nothing is sent.
    QString shown0, shown6;
    RunModal([&] { main.MenuItem("ChNameList")->trigger(); },
             [&] {
                 shown0 = fmChNameList->Box(0)->text();
                 shown6 = fmChNameList->Box(6)->text();
                 fmChNameList->btnOK->click();
             });
    EXPECT_EQ(shown0, "Kick");
    EXPECT_EQ(shown6, "Sub");
    EXPECT_EQ(fmChNameList->windowTitle(), "Channel Name");
    EXPECT_EQ(fmChNameList->btnOK->text(), "Set");
    EXPECT_EQ(fmChNameList->btnCancel->text(), "Exit");
    EXPECT_TRUE(main.sent.empty());

    // Out3 (channel 6) changed to a whole 8-character name: one packet.
    RunModal([&] { main.ChNameListClick(); },
             [&] {
                 QLineEdit* box = fmChNameList->Box(6);
                 box->selectAll();
                 // The box takes 8 characters, so the ninth is dropped, and the matrix label and
                 // tooltip follow the new name.
                 Type(box, "Subwoofer");  // the ninth letter does not fit
                 fmChNameList->btnOK->click();
             });
    ASSERT_EQ(main.sent.size(), 1u);
    EXPECT_EQ(main.sent[0], LCmd::BuildFrame(CM_MCS_CHANNEL_NAME(3, 6, NameBytes("Subwoofe")), 1));
    EXPECT_EQ(ModelName(main, 6), NameBytes("Subwoofe"));
    EXPECT_EQ(main.Control<QLabel>("lbMatrixChName", 6)->text(), "Subwoofe");
    EXPECT_EQ(main.Control<QWidget>("rzbMenu", 6)->toolTip(), "Subwoofe");

    // An emptied box gives an empty name (8 NUL bytes).
    main.sent.clear();
    RunModal([&] { main.ChNameListClick(); },
             [&] {
                 // A cleared box is sent as 8 NUL bytes, and the label and tooltip become empty.
                 fmChNameList->Box(0)->clear();
                 fmChNameList->btnOK->click();
             });
    ASSERT_EQ(main.sent.size(), 1u);
    EXPECT_EQ(main.sent[0], LCmd::BuildFrame(CM_MCS_CHANNEL_NAME(3, 0, unit::Name{}), 1));
    EXPECT_EQ(main.Control<QLabel>("lbMatrixChName", 0)->text(), "");
    EXPECT_EQ(main.Control<QWidget>("rzbMenu", 0)->toolTip(), "");

    // Exit keeps every name and sends nothing.
    main.sent.clear();
    const unit::Name inB = ModelName(main, 1);
    RunModal([&] { main.ChNameListClick(); },
             [&] {
                 // Exit drops the typed text and leaves the model's name as it was.
                 fmChNameList->Box(1)->setText("Snare");
                 fmChNameList->btnCancel->click();
             });
    EXPECT_TRUE(main.sent.empty());
    EXPECT_EQ(ModelName(main, 1), inB);
}

TEST_F(PresetDialogs, MatrixLabelClickOpensTheSingleNameDialog) {
    main.SetLoading(true);
    // During loading, SetChannelName only updates the model and the labels.
    main.SetChannelName(2, "Vox");
    main.SetLoading(false);
    EXPECT_TRUE(main.sent.empty());  // loading: the model and labels only
    QLabel* label = main.Control<QLabel>("lbMatrixChName", 2);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Vox");

    // Confirmed unchanged with Enter: applied and sent all the same.
    QString channelText, nameText;
    // The dialog is opened by clicking a matrix label. Index 2 is shown as InC, index 8 as Out5
    // and index 11 as Out8.
    RunModal([&] { Click(label, QPoint(2, 2)); },
             [&] {
                 channelText = fmChannelName->lbChannel->text();
                 nameText = fmChannelName->edName->text();
                 // Enter sends the name even when it was not changed.
                 PressEnter(fmChannelName->edName);
             });
    EXPECT_EQ(channelText, "InC :");
    EXPECT_EQ(nameText, "Vox");
    EXPECT_EQ(fmChannelName->windowTitle(), "Channel Name");
    ASSERT_EQ(main.sent.size(), 1u);
    EXPECT_EQ(main.sent[0], LCmd::BuildFrame(CM_MCS_CHANNEL_NAME(3, 2, NameBytes("Vox")), 1));

    // An output label; a caption with trailing blanks and carriage returns.
    QLabel* out5 = main.Control<QLabel>("lbMatrixChName", 8);
    // The dialog takes the label's caption without its trailing blanks and carriage returns, and
    // OK writes the cleaned name to the label and the model.
    out5->setText("Fill \r\r");
    main.sent.clear();
    RunModal([&] { Click(out5, QPoint(2, 2)); },
             [&] {
                 channelText = fmChannelName->lbChannel->text();
                 nameText = fmChannelName->edName->text();
                 fmChannelName->btnOK->click();
             });
    EXPECT_EQ(channelText, "Out5 :");
    EXPECT_EQ(nameText, "Fill");
    ASSERT_EQ(main.sent.size(), 1u);
    EXPECT_EQ(ModelName(main, 8), NameBytes("Fill"));
    EXPECT_EQ(out5->text(), "Fill");

    // Cancel changes nothing.
    main.sent.clear();
    RunModal([&] { Click(out5, QPoint(2, 2)); },
             [&] {
                 Type(fmChannelName->edName, "Other");
                 fmChannelName->bnCancel->click();
             });
    EXPECT_TRUE(main.sent.empty());
    EXPECT_EQ(ModelName(main, 8), NameBytes("Fill"));

    // A whole 8-character name stays whole; the box takes no more.
    fmChannelName->SetChannel(11);
    EXPECT_EQ(fmChannelName->lbChannel->text(), "Out8 :");
    // SetName keeps only the first 8 characters. btnOKClick then applies and sends exactly as the
    // OK button does.
    fmChannelName->SetName("Overhead and more");
    EXPECT_EQ(fmChannelName->edName->text(), "Overhead");
    main.sent.clear();
    fmChannelName->btnOKClick();
    EXPECT_EQ(ModelName(main, 11), NameBytes("Overhead"));
    ASSERT_EQ(main.sent.size(), 1u);
}

// Renders the five dialogs in both languages (OSTREL_RENDER_DIR keeps the sheet).
TEST_F(PresetDialogs, RenderBothLanguages) {
    // The list of all channel names is made when its menu item first shows it.
    EXPECT_EQ(fmChNameList, nullptr);
    RunModal([&] { main.MenuItem("ChNameList")->trigger(); },
             [&] { fmChNameList->btnCancel->click(); });
    // Gives the dialogs sample content: a named first preset and the name dialog in store mode.
    fmStorePreset->SetPresetName(0, "Main          ");
    fmStoreName->SetName("Main");
    fmStoreName->lTitle->setText("U01 : ");
    fmStoreName->SetStoreMode(1);
    std::vector<QImage> shots;
    int width = 0, height = 0;
    for (const char* language : {"English", "ChineseGB"}) {
        // Setting languageName directly changes the language for the shots below, without going
        // through the menu.
        main.languageName = language;
        for (QDialog* d : std::initializer_list<QDialog*>{
                 fmStorePreset, fmRecallPreset, fmStoreName, fmChNameList, fmChannelName}) {
            d->show();
            QApplication::processEvents();
            shots.push_back(d->grab().toImage());
            EXPECT_FALSE(shots.back().isNull());
            d->hide();
            width = std::max(width, shots.back().width());
            height = std::max(height, shots.back().height());
        }
    }
    // The ten shots are laid out five to a row, one row per language. Each cell is as large as the
    // largest shot plus a 10-pixel gap.
    QImage sheet((width + 10) * 5, (height + 10) * 2, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (std::size_t i = 0; i < shots.size(); ++i)
        painter.drawImage(int(i % 5) * (width + 10), int(i / 5) * (height + 10), shots[i]);
    painter.end();
    // The sheet is saved only when OSTREL_RENDER_DIR is set. Otherwise the test only checks that
    // every shot was taken.
    if (const char* dir = std::getenv("OSTREL_RENDER_DIR")) {
        EXPECT_TRUE(sheet.save(QDir(dir).filePath("preset-dialogs.png")));
    }
}

}  // namespace f_preset_dialogs_test
