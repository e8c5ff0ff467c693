// The control code reference: opened from the Help menu in the language's
// copy, picked in its lists as a user does, read from its code box.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <string>
#include <vector>

#include "FMain.h"
#include "FRs232Cmd.h"
#include "FRs232CmdEnglish.h"
#include "LRs232CodeTables.h"
#include "LSignalDialogs.h"
#include "NetLoopbackOnly.h"
#include "SignalWidgets.h"
#include "TestPump.h"

namespace rs232_code_test {

using namespace signaltest;
using ostrel::rs232::VolumeText;

namespace {

// One pick: "cbType", "cbId", or "1".."3" for the list in front in that
// value row (the one the user sees), and the item's text.
struct Pick {
    const char* list;
    const char* item;
};

// name labels failures through SCOPED_TRACE; picks run in order on one form, so later picks see
// what earlier ones left; code is the expected text of the read-only code box afterwards.
struct Case {
    const char* name;
    std::vector<Pick> picks;
    const char* code;
};

// A one-character name is read as a digit, so "2" becomes FrontList(2), whichever list that row
// has in front for the current type; anything longer is looked up by object name and comes back
// null if no child has that name.
QComboBox* Target(LRs232CodeForm* form, const std::string& list) {
    if (list.size() == 1) return form->FrontList(list[0] - '0');
    return form->findChild<QComboBox*>(QString::fromStdString(list));
}

// The ASSERT inside returns from this helper only: a missing list records a failure and skips the
// remaining picks, while the calling lambda goes on to its own checks.
void PickAll(LRs232CodeForm* form, const std::vector<Pick>& picks) {
    for (const Pick& p : picks) {
        QComboBox* list = Target(form, p.list);
        ASSERT_NE(list, nullptr) << p.list;
        signaltest::Pick(list, QString::fromUtf8(p.item));
    }
}

// The windows exist for this main window while the test runs.
struct WindowsFor {
    // The global main window is set before the dialogs are made, and the destructor undoes both in
    // the opposite order, so the dialogs never outlive the pointer.
    explicit WindowsFor(TfmMain& w) {
        fmMain = &w;
        ostrel::CreateSignalDialogs();
    }
    ~WindowsFor() {
        ostrel::DestroySignalDialogs();
        fmMain = nullptr;
    }
};

// w is declared first, so it is built before windows and destroyed after it; the dialogs are gone
// before the main window they point at.
struct Reference : ::testing::Test {
    TfmMain w;
    WindowsFor windows{w};
};

}  // namespace

// Codes read 7B7D, id, type, three value bytes, 7D7B, with values as list positions: "matrix"
// gives Output8 as 07, Input4 as 03 and On as 01; volume fills two bytes, so +12.0 dB (item 400)
// is 0190 and +0.0 dB (item 280) is 0118. Cases with no cbType pick run on the starting type,
// whose byte is 41.
TEST(ReferenceCodes, PicksComposeTheCode) {
    const Case cases[] = {
        {"id 250", {{"cbId", "250"}}, "7B7DFA410000007D7B"},
        {"input volume",
         {{"cbType", "Input Volume Control"}, {"1", "Input3"}, {"2", "+12.0dB"}},
         "7B7D01440201907D7B"},
        {"0 dB",
         {{"cbType", "Input Volume Control"}, {"1", "Input3"}, {"2", "+0.0dB"}},
         "7B7D01440201187D7B"},
        {"-60 dB",
         {{"cbType", "Output Volume Control"}, {"2", "+0.0dB"}, {"2", "-60.0dB"}},
         "7B7D01450000007D7B"},
        {"user preset",
         {{"cbType", "Load Preset Control"}, {"1", "User"}, {"2", "U20"}},
         "7B7D01430113007D7B"},
        {"back to factory",
         {{"cbType", "Load Preset Control"}, {"1", "User"}, {"2", "U20"}, {"1", "Factory"}},
         "7B7D01430000007D7B"},
        {"matrix",
         {{"cbType", "Matrix Control"}, {"1", "Output8"}, {"2", "Input4"}, {"3", "On"}},
         "7B7D014E0703017D7B"},
        {"gain of an output",
         {{"cbType", "Gain Control"}, {"1", "Output"}, {"2", "Output5"}, {"3", "Decrease"}},
         "7B7D01410104017D7B"},
        {"input again resets values 2 and 3",
         {{"1", "Output"}, {"2", "Output5"}, {"3", "Decrease"}, {"1", "Input"}},
         "7B7D01410000007D7B"},
        {"mute",
         {{"cbType", "Mute Control"}, {"2", "Input2"}, {"3", "Mute"}, {"cbId", "16"}},
         "7B7D10420001017D7B"},
        {"type change keeps the id",
         {{"cbId", "7"},
          {"cbType", "Matrix Control"},
          {"1", "Output3"},
          {"3", "On"},
          {"cbType", "Get Mute"}},
         "7B7D07490000007D7B"},
        {"get now preset", {{"cbType", "Get Now Preset"}}, "7B7D014A0000007D7B"},
        {"get full matrix", {{"cbType", "Get Full Matrix"}}, "7B7D01610000007D7B"},
        {"get now level", {{"cbType", "Get Now Level "}, {"1", "Output"}}, "7B7D014D0100007D7B"},
        {"volume step",
         {{"cbType", "Volume Step Control"}, {"3", "Decrease"}},
         "7B7D01540000017D7B"},
    };
    TfmMain main;
    WindowsFor windows(main);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case: it keeps its state between showings.
        delete fmRs232CmdEnglish;
        fmRs232CmdEnglish = nullptr;
        // With the English pointer null again, opening the reference builds a new English copy, so
        // no case sees picks left by the one before.
        ostrel::CreateSignalDialogs();
        WithModal(main, "Rs232Code", [&](QDialog* d) {
            ASSERT_EQ(d, fmRs232CmdEnglish);
            // Every fresh copy starts at id 1, type byte 41 and zero values; the "id 250" case
            // changes only the id byte, to FA.
            EXPECT_EQ(fmRs232CmdEnglish->Code().toStdString(), "7B7D01410000007D7B");
            PickAll(fmRs232CmdEnglish, c.picks);
            EXPECT_EQ(fmRs232CmdEnglish->edRemoteCtrl->text().toStdString(), c.code);
            d->close();
        });
    }
}

// Going through the whole type table by index, each row's front list must be the one the table
// names, reset to its first item, with the matrix group hidden whatever the type.
TEST_F(Reference, EachTypeBringsItsRowsToTheFront) {
    WithModal(w, "Rs232Code", [&](QDialog* d) {
        auto* form = fmRs232CmdEnglish;
        EXPECT_EQ(d->windowTitle(), "RS232 Remote Control Code");
        EXPECT_EQ(form->cbType->count(), 13);
        EXPECT_EQ(form->cbId->count(), 250);
        EXPECT_TRUE(form->edRemoteCtrl->isReadOnly());
        EXPECT_EQ(form->edRemoteCtrl->focusPolicy(), Qt::NoFocus);
        for (std::size_t t = 0; t < ostrel::rs232::kCodeTypes.size(); ++t) {
            const auto& type = ostrel::rs232::kCodeTypes[t];
            signaltest::Pick(form->cbType, static_cast<int>(t));
            const char* rows[] = {type.row1, type.row2, type.row3};
            for (int r = 1; r <= 3; ++r) {
                QComboBox* front = form->FrontList(r);
                ASSERT_NE(front, nullptr) << type.english << r;
                EXPECT_EQ(front->objectName(), rows[r - 1]) << type.english << r;
                // Every value list a type can show is back at its first item.
                EXPECT_EQ(front->currentIndex(), front->count() > 0 ? 0 : -1);
                EXPECT_EQ(front->focusPolicy(), Qt::StrongFocus);
            }
            EXPECT_TRUE(form->gbMatrix->isHidden());
        }
        // The empty lists of the query types offer nothing to choose.
        signaltest::Pick(form->cbType, "Get Full Matrix");
        for (int r = 1; r <= 3; ++r) EXPECT_EQ(form->FrontList(r)->count(), 0);
        d->close();
    });
}

// The list spans -60.0 to +12.0 dB: half-decibel steps up to item 80 (-20.0 dB), then tenths, so
// item 280 is 0 dB; between -9.9 and -0.1 a space stands where the tens digit would be.
TEST_F(Reference, TheVolumeListByWheelAndKeys) {
    WithModal(w, "Rs232Code", [&](QDialog* d) {
        auto* form = fmRs232CmdEnglish;
        signaltest::Pick(form->cbType, "Output Volume Control");
        QComboBox* volume = form->FrontList(2);
        ASSERT_EQ(volume->objectName(), "cb2Volume");
        ASSERT_EQ(volume->count(), 401);
        const std::vector<std::pair<int, const char*>> texts = {
            {0, "-60.0dB"},   {1, "-59.5dB"},   {80, "-20.0dB"}, {81, "-19.9dB"}, {180, "-10.0dB"},
            {181, "- 9.9dB"}, {279, "- 0.1dB"}, {280, "+0.0dB"}, {281, "+0.1dB"}, {400, "+12.0dB"}};
        for (auto [i, text] : texts) {
            EXPECT_EQ(volume->itemText(i), text) << i;
            EXPECT_EQ(VolumeText(i), text) << i;
        }
        // The wheel turns only the list with the focus, which needs the
        // window active (at this point of the offscreen run none is).
        d->activateWindow();
        volume->setFocus();
        // The ASSERT ends the lambda if focus never comes, so the wheel and keys below are not
        // aimed at a list that lacks it.
        ASSERT_TRUE(testsupport::PumpUntil([&] { return volume->hasFocus(); }));
        // One notch moves from item 0 to item 1, which turns the two volume bytes into 0001.
        Wheel(volume, 1);
        EXPECT_EQ(volume->currentText(), "-59.5dB");
        EXPECT_EQ(form->Code().toStdString(), "7B7D01450000017D7B");
        Key(volume, Qt::Key_End);
        // End goes to item 400, 0x0190; Up then steps back to item 399, 0x018F.
        EXPECT_EQ(form->Code().toStdString(), "7B7D01450001907D7B");
        Key(volume, Qt::Key_Up);
        EXPECT_EQ(form->Code().toStdString(), "7B7D014500018F7D7B");
        signaltest::Pick(form->FrontList(1), "Output8");
        // Picking the output sets value byte one to 07 and leaves the volume where the keys put
        // it.
        EXPECT_EQ(form->Code().toStdString(), "7B7D014507018F7D7B");
        d->close();
    });
}

TEST_F(Reference, TheChineseCopyForOtherLanguages) {
    // The language setting decides which copy the same menu item opens: the Chinese copy here, the
    // English one after switching back.
    MenuBarItem(w, "ChineseSimplified")->trigger();
    WithModal(w, "Rs232Code", [&](QDialog* d) {
        ASSERT_EQ(d, fmRs232Cmd);
        auto* form = fmRs232Cmd;
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("232通讯协议代码"));
        EXPECT_EQ(form->gbCommand->title(), QString::fromUtf8(" 命令 "));
        EXPECT_EQ(form->lbInformation->text(),
                  QString::fromUtf8("TCP/IP端口号: 9761 特波率 : 115200 间隔 : 100ms"));
        EXPECT_EQ(form->cbType->itemText(8), QString::fromUtf8("读取电平值"));
        PickAll(form, {{"cbType", "输入音量控制"}, {"1", "输入通道3"}, {"2", "+12.0dB"}});
        // The same picks made in Chinese give the same code as in English.
        EXPECT_EQ(form->Code().toStdString(), "7B7D01440201907D7B");
        PickAll(form, {{"cbType", "增益控制"}, {"3", "递減"}});
        // Switching to Gain Control clears the earlier values; Decrease sets only the last byte,
        // to 01.
        EXPECT_EQ(form->Code().toStdString(), "7B7D01410000017D7B");
        d->close();
    });
    // The copies are independent, and each keeps its code between showings.
    MenuBarItem(w, "English")->trigger();
    WithModal(w, "Rs232Code", [&](QDialog* d) {
        EXPECT_EQ(d, fmRs232CmdEnglish);
        // The English copy, untouched in this test, still shows the starting code.
        EXPECT_EQ(fmRs232CmdEnglish->Code().toStdString(), "7B7D01410000007D7B");
        EXPECT_EQ(fmRs232CmdEnglish->lbInformation->text(),
                  "TCP/IP Port : 9761 Baudrate : 115200 Interval : 100ms");
        d->close();
    });
    MenuBarItem(w, "ChineseSimplified")->trigger();
    WithModal(w, "Rs232Code", [&](QDialog* d) {
        EXPECT_EQ(fmRs232Cmd->Code().toStdString(), "7B7D01410000017D7B");
        d->close();
    });
}

TEST_F(Reference, TheInputMaskBoxesWriteValuesTwoAndThree) {
    // No type shows them; their handler is kept with the form.
    WithModal(w, "Rs232Code", [&](QDialog* d) {
        auto* form = fmRs232CmdEnglish;
        form->ckb2In[0]->click();
        form->ckb2In[7]->click();
        // Box 0 and box 7 land as 0x01 and 0x80 in the last value byte, 0x81 together; unchecking
        // box 0 leaves 0x80.
        EXPECT_EQ(form->Code().toStdString(), "7B7D01410000817D7B");
        form->ckb2In[0]->click();
        EXPECT_EQ(form->Code().toStdString(), "7B7D01410000807D7B");
        d->close();
    });
}

// Both pointers are null here even though the fixture has already created the signal dialogs, so
// creating those dialogs makes neither copy.
TEST_F(Reference, EachCopyIsMadeWhenFirstShownAndKept) {
    // Neither copy exists before its menu item asks for it; once made, it
    // stays, state and all.
    ASSERT_EQ(fmRs232CmdEnglish, nullptr);
    ASSERT_EQ(fmRs232Cmd, nullptr);
    LRs232CodeForm* first = nullptr;
    WithModal(w, "Rs232Code", [&](QDialog* d) {
        first = fmRs232CmdEnglish;
        EXPECT_EQ(d, first);
        // Id 16 becomes byte 10, which the second showing reads back from the same object.
        PickAll(fmRs232CmdEnglish, {{"cbId", "16"}});
        d->close();
    });
    // Opening the English copy does not make the Chinese one.
    EXPECT_EQ(fmRs232Cmd, nullptr);
    WithModal(w, "Rs232Code", [&](QDialog* d) {
        EXPECT_EQ(d, first);
        EXPECT_EQ(fmRs232CmdEnglish->Code().toStdString(), "7B7D10410000007D7B");
        d->close();
    });
}

}  // namespace rs232_code_test
