// The link selection window on a real main window: opened from the Link item
// of the menu bar, its grid pressed with the mouse, Set; the frames it sends,
// the budget refusal, the page captions and toggles it leaves, and the grid
// the whole refresh presses from the stored masks.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "FLinkSel.h"
#include "FMain.h"
#include "LCmd.h"
#include "LFileUi.h"
#include "LLinkSelDialog.h"
#include "LUnitRecords.h"
#include "LVclControls.h"
#include "MainTestFakes.h"
#include "MainTestLinks.h"
#include "MouseClick.h"
#include "NetLoopbackOnly.h"
#include "TestPump.h"

namespace f_link_sel_test {

namespace {

void Click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    testsupport::MouseClick(w);
}

// An item of the menu bar itself (the top row), by name.
QAction* BarItem(TfmMain& w, const char* name) {
    for (QAction* a : w.menuBar()->actions())
        if (a->objectName() == name) return a;
    return nullptr;
}

struct Frame {
    int code;
    std::vector<int> data;
    bool operator==(const Frame&) const = default;
};

void PrintTo(const Frame& f, std::ostream* os) {
    *os << std::hex << "0x" << f.code << " {";
    for (int d : f.data) *os << " 0x" << d;
    *os << " }";
}

// The frames of the link-change codes (copy, mask, status), in sending order.
std::vector<Frame> LinkFramesOf(maintest::RecordingMedium& medium) {
    std::vector<Frame> out;
    for (const BSTM& f : medium.Frames()) {
        if (f.size() < 9 || (f[5] != 0x2A && f[5] != 0x3B && f[5] != 0x12)) continue;
        Frame fr{f[5], {}};
        for (std::size_t i = 6; i + 3 < f.size(); ++i) fr.data.push_back(f[i]);
        out.push_back(fr);
    }
    return out;
}

struct LinkSel : ::testing::Test {
    maintest::RecordingMedium medium;  // outlives the window and its link
    maintest::FakeInfo info;
    TfmMain w;
    TfmLinkSel* d = nullptr;

    void SetUp() override {
        w.information = &info;
        d = ostrel::CreateLinkSelDialog(w);
    }
    void Online() {
        medium.Attach(w, maintest::RecordingMedium::Kind::Net);
        w.sequences->connected = true;
    }
    void Quietly(const std::function<void()>& f) {
        w.loading = true;
        f();
        w.loading = false;
    }
    // Opens the window from the menu bar; `user` runs while it is shown.
    void Open(const std::function<void()>& user) {
        bool ran = false;
        testsupport::Soon(d, [&] {
            ran = true;
            EXPECT_TRUE(d->isVisible());
            user();
            if (d->isVisible()) d->close();  // a failed step must not hang the test
        });
        QAction* link = BarItem(w, "Link");
        ASSERT_NE(link, nullptr);
        link->trigger();
        EXPECT_TRUE(ran);
        EXPECT_FALSE(d->isVisible());
    }
    void Press(int row, int master) { Click(d->GridButton(row, master)); }
    std::vector<Frame> LinkFrames() { return LinkFramesOf(medium); }
    QString Caption(int channel) { return w.Control<TRzBmpButton>("rzbMenu", channel)->Caption(); }
    TRzBmpButton* Toggle(const QString& name) {
        auto* t = w.Find<TRzBmpButton>(name);
        EXPECT_NE(t, nullptr) << name.toStdString();
        return t;
    }
    // The masters the grid shows, row by row.
    std::vector<int> Masters() {
        std::vector<int> out;
        for (int c = 0; c < 12; ++c) out.push_back(d->PressedMaster(c));
        return out;
    }
    std::vector<int> StoredMasks() {
        std::vector<int> out;
        for (int c = 0; c < 12; ++c) out.push_back(w.GetLinkMask(c));
        return out;
    }
};

const std::vector<int> kOwnMasters{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const std::vector<int> kDefaultMasks{0x1,  0x2,  0x4,  0x8,  0x01, 0x02,
                                     0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

TEST_F(LinkSel, OpensFromTheMenuBarWithTheDesignGridAndTheLanguagesTexts) {
    // The form: a triangle of radio buttons, each carrying its row's name.
    for (const char* n : {"rzbALinkInA", "rzbDLinkInD", "rzb1LinkOut1", "rzb8LinkOut1",
                          "rzb8LinkOut8", "rzgLinlSelInD", "rzgLinkSelOut8", "lbLinkSelOut8"})
        EXPECT_NE(d->findChild<QWidget*>(n), nullptr) << n;
    EXPECT_EQ(d->findChild<QWidget*>("rzbALinkInB"), nullptr);  // above the diagonal
    EXPECT_EQ(d->GridButton(7, 4)->text(), "Out4");
    EXPECT_EQ(d->GridButton(2, 1)->text(), "InC");
    EXPECT_EQ(d->GridButton(11, 4)->objectName(), "rzb8LinkOut1");
    EXPECT_EQ(d->findChild<QLabel*>("lbLinkSelInA")->text(), "InA");
    EXPECT_EQ(d->findChild<QLabel*>("lbLinkSelOut8")->text(), "Out8");
    EXPECT_EQ(Masters(), kOwnMasters);  // the default image: diagonals only
    EXPECT_EQ(d->size(), QSize(987, 344));

    Open([&] {
        EXPECT_EQ(d->windowTitle(), "Link Selection");
        EXPECT_EQ(d->bnSet->text(), "Set");
        EXPECT_EQ(d->bnExit->text(), "Exit");
        EXPECT_EQ(d->selectionChanged, 0);
        Click(d->bnExit);
    });
    w.MenuItem("ChineseSimplified")->trigger();
    EXPECT_EQ(BarItem(w, "Link")->text(), QString::fromUtf8("联动"));
    Open([&] {
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("联动选择"));
        EXPECT_EQ(d->bnSet->text(), QString::fromUtf8("设置"));
        EXPECT_EQ(d->bnExit->text(), QString::fromUtf8("退出"));
        Click(d->bnExit);
    });
    w.MenuItem("English")->trigger();
    EXPECT_EQ(BarItem(w, "Link")->text(), "Link");
}

TEST_F(LinkSel, TheMachineLockDisablesTheItem) {
    w.face->SetMenusLocked(true);
    bool shown = false;
    testsupport::Soon(d, [&] {
        shown = d->isVisible();
        d->close();
    });
    BarItem(w, "Link")->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(BarItem(w, "Link")->isEnabled());
    EXPECT_FALSE(shown);
    w.face->SetMenusLocked(false);
    Open([&] { Click(d->bnExit); });
}

TEST(LinkSelWindow, AWindowMadeAfterRefreshesCatchesUpWithTheStoredGroups) {
    TfmMain main;  // no link window yet: the refresh skips its steps
    main.loading = true;
    main.unitControl->SetLinkMask(4, 0x81);
    main.unitControl->SetLinkMask(11, 0);
    main.loading = false;
    main.UpdateAllFromModel(*main.unitControl);
    EXPECT_EQ(main.Control<TRzBmpButton>("rzbMenu", 11)->Caption(), "Out8");
    BarItem(main, "Link")->trigger();  // nothing to show: nothing happens

    TfmLinkSel* dialog = ostrel::CreateLinkSelDialog(main);
    EXPECT_EQ(dialog->PressedMaster(11), 4);
    EXPECT_EQ(main.Control<TRzBmpButton>("rzbMenu", 11)->Caption(), "8=1");
    EXPECT_TRUE(main.Find<TRzBmpButton>("vrbShow8Gain")->isHidden());
    EXPECT_EQ(ostrel::CreateLinkSelDialog(main), dialog);  // once per main window
    bool ran = false;
    testsupport::Soon(dialog, [&] {
        ran = true;
        Click(dialog->bnExit);
    });
    BarItem(main, "Link")->trigger();
    EXPECT_TRUE(ran);
}

TEST_F(LinkSel, RowsBelowFollowAPressAndExitRestoresTheStoredGroups) {
    Open([&] {
        Press(2, 1);  // InC and InD choose InB
        Press(3, 1);
        EXPECT_EQ(d->selectionChanged, 1);
        Press(1, 0);  // InB joins InA: nobody may keep InB as master
        EXPECT_EQ(d->PressedMaster(1), 0);
        EXPECT_EQ(d->PressedMaster(2), 2);
        EXPECT_EQ(d->PressedMaster(3), 3);
        EXPECT_FALSE(d->GridButton(2, 1)->isEnabled());
        EXPECT_FALSE(d->GridButton(3, 1)->isEnabled());
        EXPECT_TRUE(d->GridButton(3, 2)->isEnabled());
        Press(3, 1);  // disabled: the press does nothing
        EXPECT_EQ(d->PressedMaster(3), 3);
        Press(1, 1);  // InB its own master again
        EXPECT_TRUE(d->GridButton(2, 1)->isEnabled());
        EXPECT_TRUE(d->GridButton(3, 1)->isEnabled());
        Press(1, 1);  // a pressed radio button stays pressed
        EXPECT_EQ(d->PressedMaster(1), 1);
        // Out3 joins Out1 while Out5 had chosen Out3 and Out8 Out4.
        Press(8, 6);
        Press(11, 7);
        Press(6, 4);
        EXPECT_EQ(d->PressedMaster(8), 8);
        EXPECT_EQ(d->PressedMaster(11), 7);
        Click(d->bnExit);
    });
    EXPECT_EQ(Masters(), kOwnMasters);
    EXPECT_TRUE(d->GridButton(8, 6)->isEnabled());
    EXPECT_EQ(StoredMasks(), kDefaultMasks);
}

TEST_F(LinkSel, TheCloseBoxKeepsThePressesForTheNextShowing) {
    Open([&] {
        Press(1, 0);
        d->close();  // the window's close box
    });
    EXPECT_EQ(d->PressedMaster(1), 0);
    EXPECT_EQ(w.GetLinkMask(0), 0x1);
    Open([&] {
        EXPECT_EQ(d->PressedMaster(1), 0);
        Click(d->bnSet);
    });
    EXPECT_EQ(w.GetLinkMask(0), 0x3);
    EXPECT_EQ(w.GetLinkMask(1), 0x0);
}

TEST_F(LinkSel, OnlineSetSendsCopiesThenMasksThenTheStatusRequest) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> presses;  // row, master
        std::vector<Frame> frames;
        std::vector<std::pair<int, const char*>> captions;
    };
    const Case cases[] = {
        {"InB joins InA",
         {{1, 0}},
         {{0x2A, {0, 1}}, {0x3B, {0, 0x03}}, {0x3B, {1, 0x00}}, {0x12, {}}},
         {{1, "B=A"}, {0, "InA"}, {2, "InC"}}},
        {"Out8 joins Out1, Out2 to Out7 alone",
         {{11, 4}},
         {{0x2A, {4, 11}}, {0x3B, {4, 0x81}}, {0x3B, {11, 0x00}}, {0x12, {}}},
         {{11, "8=1"}, {4, "Out1"}, {10, "Out7"}}},
        {"InC and InD join InB, Out3 joins Out2",
         {{2, 1}, {3, 1}, {6, 5}},
         {{0x2A, {1, 2}},
          {0x2A, {1, 3}},
          {0x3B, {1, 0x0E}},
          {0x3B, {2, 0x00}},
          {0x3B, {3, 0x00}},
          {0x2A, {5, 6}},
          {0x3B, {5, 0x06}},
          {0x3B, {6, 0x00}},
          {0x12, {}}},
         {{2, "C=B"}, {3, "D=B"}, {6, "3=2"}, {1, "InB"}}},
    };
    for (const Case& c : cases) {
        maintest::RecordingMedium caseMedium;
        TfmMain main;
        TfmLinkSel* dialog = ostrel::CreateLinkSelDialog(main);
        caseMedium.Attach(main, maintest::RecordingMedium::Kind::Net);
        main.sequences->connected = true;
        main.tmInLevelDet.start();
        Click(main.Find<TRzBmpButton>("rzbMenuInA"));
        ASSERT_EQ(main.currentPage, 0);
        Quietly([&] { main.unitControl->SetGain(0, 100); });

        bool ran = false;
        testsupport::Soon(dialog, [&] {
            ran = true;
            for (auto [row, master] : c.presses) Click(dialog->GridButton(row, master));
            Click(dialog->bnSet);
        });
        BarItem(main, "Link")->trigger();
        ASSERT_TRUE(ran) << c.what;

        EXPECT_EQ(LinkFramesOf(caseMedium), c.frames) << c.what;
        for (auto [channel, caption] : c.captions)
            EXPECT_EQ(main.Control<TRzBmpButton>("rzbMenu", channel)->Caption(), caption)
                << c.what << " " << channel;
        EXPECT_EQ(main.sequences->sequenceState, SequenceState::ChangeSent) << c.what;
        EXPECT_FALSE(main.tmInLevelDet.isActive()) << c.what;
        EXPECT_EQ(main.currentPage, 14) << c.what;  // the Gain page
        EXPECT_TRUE(main.Find<TRzBmpButton>("rzbMenuGain")->Down()) << c.what;
        // The device copies; the model learns it from the re-read.
        EXPECT_EQ(main.unitControl->GetGain(1), 280) << c.what;
        main.sequences->connected = false;
    }
}

TEST_F(LinkSel, SetWithTheStoredSelectionChangesNothing) {
    Online();
    Click(w.Find<TRzBmpButton>("rzbMenuOut2"));
    Open([&] {
        Press(1, 0);
        Press(1, 1);  // and back
        Click(d->bnSet);
    });
    EXPECT_TRUE(LinkFrames().empty());
    EXPECT_EQ(w.currentPage, 5);
    EXPECT_EQ(w.sequences->sequenceState, SequenceState::Idle);
    w.sequences->connected = false;
}

TEST_F(LinkSel, OfflineJoinAndLeaveShowInTheWindow) {
    auto& u = *w.unitControl;
    Quietly([&] {
        u.SetGain(0, 100);
        u.SetDelay(0, 960);
        u.SetGain(1, 200);
    });
    const char* toggles[] = {"vrbShowBGain", "vrbShowBInA", "vrbShowBInC", "vrbShowBInD"};
    for (const char* t : toggles) Toggle(t)->SetDown(true);

    Open([&] {
        Press(1, 0);
        Click(d->bnSet);
    });
    EXPECT_EQ(w.GetLinkMask(0), 0x3);
    EXPECT_EQ(w.GetLinkMask(1), 0x0);
    EXPECT_EQ(u.GetGain(1), 100);  // InB took InA's settings
    EXPECT_EQ(u.GetDelay(1), 960);
    EXPECT_EQ(w.Control<TAdvTrackBar>("isGain", 1)->Position(), 100 - 280);
    EXPECT_EQ(Caption(1), "B=A");
    for (const char* t : toggles) {
        EXPECT_TRUE(Toggle(t)->isHidden()) << t;
        EXPECT_FALSE(Toggle(t)->Down()) << t;
    }
    EXPECT_FALSE(w.curvePending.OverviewPending(1));
    EXPECT_FALSE(Toggle("vrbShowAInB")->isHidden());  // the master keeps its own
    // A gain change on the master now reaches the member.
    auto* box = w.Control<TCurvyEdit>("cvdGain", 0);
    box->setText("-3");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    EXPECT_EQ(u.GetGain(1), u.GetGain(0));
    const int linkedGain = u.GetGain(1);

    Open([&] {
        Press(1, 1);  // InB leaves
        Click(d->bnSet);
    });
    EXPECT_EQ(w.GetLinkMask(0), 0x1);
    EXPECT_EQ(w.GetLinkMask(1), 0x2);
    EXPECT_EQ(u.GetGain(1), linkedGain);  // keeps what it had
    EXPECT_EQ(Caption(1), "InB");
    for (const char* t : toggles) {
        EXPECT_FALSE(Toggle(t)->isHidden()) << t;
        EXPECT_FALSE(Toggle(t)->Down()) << t;
    }
    EXPECT_TRUE(medium.Frames().empty());  // no link: nothing sent
}

TEST_F(LinkSel, AMemberMovingToAnotherMasterTakesOnlyItsSettings) {
    // {InB, InC} stored; InC moves to InA. InA's column is applied first,
    // while InB's mask still holds InC: the copy of InA onto InC must not
    // reach InB through it.
    auto& u = *w.unitControl;
    Quietly([&] {
        u.SetLinkMask(1, 0x6);
        u.SetLinkMask(2, 0);
        u.SetGain(1, 100);
        u.SetGain(2, 100);
        u.SetGain(0, 222);
    });
    w.UpdateAllFromModel(u);
    EXPECT_EQ(d->PressedMaster(2), 1);
    EXPECT_EQ(Caption(2), "C=B");
    Open([&] {
        Press(2, 0);
        Click(d->bnSet);
    });
    EXPECT_EQ(StoredMasks()[0], 0x5);
    EXPECT_EQ(StoredMasks()[1], 0x2);
    EXPECT_EQ(StoredMasks()[2], 0x0);
    EXPECT_EQ(u.GetGain(2), 222);
    EXPECT_EQ(u.GetGain(1), 100);
    EXPECT_EQ(Caption(2), "C=A");
    EXPECT_EQ(Caption(1), "InB");
}

TEST_F(LinkSel, TheFirBudgetOfTheSelection) {
    auto& u = *w.unitControl;
    // InA runs 2048 taps; every other channel none.
    Quietly([&] {
        u.SetInputFirBypass(0, 0);
        u.SetInputFirTaps(0, 2048);
        for (int c = 1; c < 4; ++c) u.SetInputFirBypass(c, 1);
        for (int c = 4; c < 12; ++c) {
            FIR_PARAM fir = u.GetFirParam(c);
            fir.mode = 0;
            fir.firType = 0;
            u.SetFirParam(c, fir);
        }
    });
    w.UpdateAllFromModel(u);
    ASSERT_EQ(w.firTapsInUse, 2048);

    // 2048 x 2 + 1 = 4097: refused, the grid back to the stored groups.
    Quietly([&] {
        u.SetInputFirBypass(2, 0);
        u.SetInputFirTaps(2, 1);
    });
    w.UpdateAllFromModel(u);
    Open([&] {
        Press(1, 0);
        Click(d->bnSet);
        EXPECT_EQ(d->linkedFirTaps, 4097);
        EXPECT_TRUE(d->isVisible());  // stays open
        EXPECT_EQ(d->PressedMaster(1), 1);
        Click(d->bnExit);
    });
    EXPECT_EQ(info.shown, std::vector<std::string>{"SID_INFO_ERROR_FIR_TAPS"});
    EXPECT_EQ(StoredMasks(), kDefaultMasks);
    EXPECT_EQ(u.GetInputFirBypass(1), true);

    // Exactly 4096 passes.
    Quietly([&] { u.SetInputFirBypass(2, 1); });
    w.UpdateAllFromModel(u);
    info.shown.clear();
    Open([&] {
        Press(1, 0);
        Click(d->bnSet);
        EXPECT_EQ(d->linkedFirTaps, 4096);
    });
    EXPECT_TRUE(info.shown.empty());
    EXPECT_EQ(w.GetLinkMask(0), 0x3);
    EXPECT_FALSE(u.GetInputFirBypass(1));  // InB took InA's FIR
    EXPECT_EQ(w.firTapsInUse, 4096);
}

TEST_F(LinkSel, ACopyTheRunningBudgetRefusesStillStoresTheMasks) {
    auto& u = *w.unitControl;
    Quietly([&] {
        u.SetInputFirBypass(0, 0);
        u.SetInputFirTaps(0, 1000);
        u.SetInputFirBypass(1, 1);
        u.SetGain(1, 77);
    });
    w.UpdateAllFromModel(u);
    w.firTapsInUse = 3500;  // counted elsewhere: the copy's 1000 more do not fit
    Open([&] {
        Press(1, 0);
        Click(d->bnSet);
    });
    EXPECT_EQ(info.shown, std::vector<std::string>{"SID_INFO_ERROR_FIR_TAPS"});
    EXPECT_EQ(u.GetGain(1), 77);
    EXPECT_EQ(w.GetLinkMask(0), 0x3);
    EXPECT_EQ(w.GetLinkMask(1), 0x0);
}

// A preset file whose masks hold groups, saved from one window and opened in
// another: the refresh presses the grid and shows captions and toggles.
TEST_F(LinkSel, ARefreshFromAPresetWithGroupsShowsThem) {
    struct Dialogs : ostrel::LFileDialogs {
        std::optional<std::string> ChooseSaveFile(ostrel::PcFileKind) override { return path; }
        std::optional<std::string> ChooseOpenFile(ostrel::PcFileKind) override { return path; }
        bool ConfirmOverwrite(const std::string&) override { return true; }
        std::string path;
    } files;
    files.path = (std::filesystem::temp_directory_path() /
                  ("ostrel-linksel-" + std::to_string(::getpid()) + ".prs"))
                     .string();
    {
        TfmMain source;
        source.fileDialogs = &files;
        source.loading = true;
        auto& u = *source.unitControl;
        u.SetLinkMask(0, 0x3);  // {InA, InB}
        u.SetLinkMask(1, 0);
        u.SetLinkMask(4, 0x85);  // {Out1, Out3, Out8}
        u.SetLinkMask(6, 0);
        u.SetLinkMask(11, 0);
        u.SetLinkMask(5, 0x12);  // {Out2, Out5}
        u.SetLinkMask(8, 0);
        source.loading = false;
        ASSERT_TRUE(source.SavePresetFile());
    }
    w.fileDialogs = &files;
    Click(w.Find<TRzBmpButton>("rzbMenuInC"));
    w.OpenClick();
    std::filesystem::remove(files.path);

    EXPECT_EQ(Masters(), (std::vector<int>{0, 0, 2, 3, 4, 5, 4, 7, 5, 9, 10, 4}));
    EXPECT_FALSE(d->GridButton(2, 1)->isEnabled());  // InB is a member
    EXPECT_FALSE(d->GridButton(9, 6)->isEnabled());  // Out3 too
    EXPECT_TRUE(d->GridButton(9, 5)->isEnabled());
    const std::pair<int, const char*> captions[] = {{0, "InA"},  {1, "B=A"},  {2, "InC"},
                                                    {5, "Out2"}, {6, "3=1"},  {8, "5=2"},
                                                    {11, "8=1"}, {10, "Out7"}};
    for (auto [c, text] : captions) EXPECT_EQ(Caption(c), text) << c;
    for (const char* t : {"vrbShowBGain", "vrbShowBInC", "vrbShow3Gain", "vrbShow3Out1",
                          "vrbShow8Out2", "vrbShow5Out4"})
        EXPECT_TRUE(Toggle(t)->isHidden()) << t;
    for (const char* t : {"vrbShowAGain", "vrbShowCInA", "vrbShow1Gain", "vrbShow2Out3"})
        EXPECT_FALSE(Toggle(t)->isHidden()) << t;
    // A member's curve is not on the overview.
    EXPECT_FALSE(w.curvePending.OverviewPending(6));
    if (!Toggle("vrbShow2Gain")->Down()) {
        EXPECT_TRUE(w.curvePending.OverviewPending(5));  // off: stays pending
    }

    // Set with what the grid shows: nothing to do, the page stays.
    Click(w.Find<TRzBmpButton>("rzbMenuInC"));
    const auto masks = StoredMasks();
    Open([&] { Click(d->bnSet); });
    EXPECT_EQ(StoredMasks(), masks);
    EXPECT_EQ(w.currentPage, 2);
}

TEST_F(LinkSel, TheRefreshPressesInconsistentMasksSafely) {
    auto& u = *w.unitControl;
    // A stale press left by the close box in row InC.
    Open([&] {
        Press(2, 0);
        d->close();
    });
    Quietly([&] {
        u.SetLinkMask(1, 0x3);  // InB with a bit below its own: ignored
        u.SetLinkMask(2, 0);    // InC: nobody holds it
    });
    w.UpdateAllFromModel(u);
    EXPECT_EQ(d->PressedMaster(0), 0);
    EXPECT_EQ(d->PressedMaster(1), 1);
    EXPECT_EQ(d->PressedMaster(2), 2);  // alone, as the group lookup has it
    EXPECT_EQ(Caption(2), "InC");
    EXPECT_FALSE(Toggle("vrbShowCGain")->isHidden());
    EXPECT_EQ(w.GetLinkGroupMask(2), 0x4);
    // Set repairs InC's own mask.
    Open([&] { Click(d->bnSet); });
    EXPECT_EQ(w.GetLinkMask(2), 0x4);
}

// Renders the window with some groups to $OSTREL_RENDER_DIR/link_selection.png
// (skipped without it).
TEST_F(LinkSel, RenderToPng) {
    const QString dir = qEnvironmentVariable("OSTREL_RENDER_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set OSTREL_RENDER_DIR to render";
    Open([&] {
        Press(1, 0);
        Press(3, 2);
        Press(6, 4);
        Press(11, 4);
        Press(9, 8);
        QApplication::processEvents();
        EXPECT_TRUE(d->grab().save(dir + "/link_selection.png"));
        QImage shot = w.grab().toImage();
        EXPECT_TRUE(shot.save(dir + "/link_selection_main_before.png"));
        Click(d->bnSet);
    });
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(dir + "/link_selection_main.png"));
}

}  // namespace

}  // namespace f_link_sel_test
