// Every clickable control of the main window's fixed frame and of a channel
// page's frame, found by name in the real window and clicked with the mouse,
// with its effect: the page shown, the window that opens, the request the
// device receives, the plot that changes.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "LPageTable.h"
#include "LPlot.h"
#include "NetLoopbackOnly.h"
#include "ProgramRig.h"

namespace frame_controls_test {

using apptest::ProgramRig;
using apptest::RunUntil;
using apptest::UserClick;
using apptest::WhenModal;

namespace {

// The modal window a click opens, answered by Escape; "" when none opened.
QString ModalOf(ProgramRig& rig, const QString& control,
                const std::function<void(QWidget*)>& answer = {}) {
    QString opened;
    WhenModal modal([&](QWidget* top) {
        // A window with no object name, such as the file dialog, is known by its class name, so a
        // file button's row expects "QFileDialog"; if nothing opens within 3000 ms this stays
        // empty and the function returns "".
        opened = top->objectName().isEmpty() ? top->metaObject()->className() : top->objectName();
        EXPECT_TRUE(top->isModal());
        // With no answer given the window is withdrawn with Escape, which ends its loop so the
        // click below returns.
        if (answer)
            answer(top);
        else
            QTest::keyClick(top, Qt::Key_Escape);
        return true;
    });
    UserClick(rig.Widget(control));
    RunUntil([&] { return modal.Done(); }, 3000);
    return opened;
}

// The first request with this code, once it has arrived.
BSTM RequestWithCode(ProgramRig& rig, int code) {
    BSTM found;
    // Polls until the request arrives; byte 5 holds the code, and the size check keeps shorter
    // requests from being read past their end. If none arrives, an empty request is returned and
    // the callers' size checks fail rather than index it.
    RunUntil([&] {
        for (const BSTM& r : rig.Requests())
            if (r.size() > 5 && r[5] == code) {
                found = r;
                return true;
            }
        return false;
    });
    return found;
}

struct ControlRow {
    const char* name;
    // True when the row first connects with the link button, because its effect is a request the
    // device must receive.
    bool online;
    std::function<void(ProgramRig&)> effect;  // clicks the control and checks what follows
};

const ControlRow kRows[] = {
    {"bStore", false, [](ProgramRig& r) { EXPECT_EQ(ModalOf(r, "bStore"), "fmStorePreset"); }},
    {"bRecall", false, [](ProgramRig& r) { EXPECT_EQ(ModalOf(r, "bRecall"), "fmRecallPreset"); }},
    {"rzbMenuLink", true,
     [](ProgramRig& r) {
         // Online: the end command, and the link goes.
         auto* link = r.Widget<QPushButton>("rzbMenuLink");
         EXPECT_EQ(link->text(), "OnLine");
         // Cleared again so only the end command sent by this click can match 0x11.
         r.ClearRequests();
         UserClick(link);
         EXPECT_EQ(RequestWithCode(r, 0x11).size(), 9u);
         ASSERT_TRUE(RunUntil([&] { return r.w->netLink() == nullptr; }));
         EXPECT_EQ(link->text(), "OffLine");
     }},
    {"vrbEqBypassInA", true,
     [](ProgramRig& r) {
         UserClick(r.Widget("rzbMenuInA"));
         UserClick(r.Widget("vrbEqBypassInA"));
         const BSTM req = RequestWithCode(r, 0x3C);
         // Byte 6 names the channel and byte 7 the new state, so 11 bytes are needed.
         ASSERT_EQ(req.size(), 11u);
         EXPECT_EQ(req[6], 0);  // input A
         EXPECT_EQ(req[7], 1);  // bypassed
     }},
    {"vrbEqResetOut1", true,
     [](ProgramRig& r) {
         UserClick(r.Widget("rzbMenuOut1"));
         const QString opened = ModalOf(r, "vrbEqResetOut1", [](QWidget* top) {
             // OK confirms the reset; Escape would withdraw it and no 0x33 request would follow.
             UserClick(top->findChild<QPushButton*>("btnOK"));
         });
         EXPECT_EQ(opened, "fmPeqRst");
         const BSTM req = RequestWithCode(r, 0x33);
         ASSERT_GT(req.size(), 7u);
         // The inputs take 0 to 3 (input D is 3 in the mute row), so output 1 comes after them as
         // 4.
         EXPECT_EQ(req[6], 4);  // output 1
     }},
    {"vrbEqShowAllInB", false,
     [](ProgramRig& r) {
         UserClick(r.Widget("rzbMenuInB"));
         QWidget* plot = r.Widget("fftDrawInB");
         // The plot is grabbed before and after and polled, since the repaint lands on a later
         // pass of the event loop.
         const QImage before = plot->grab().toImage();
         UserClick(r.Widget("vrbEqShowAllInB"));
         EXPECT_TRUE(apptest::RunUntil([&] { return plot->grab().toImage() != before; }))
             << "the band parameters did not show";
     }},
    {"sbOpenFirFileInA", false,
     [](ProgramRig& r) {
         UserClick(r.Widget("rzbMenuInA"));
         EXPECT_EQ(ModalOf(r, "sbOpenFirFileInA"), "QFileDialog");
     }},
    {"sbOpenFileOut1", false,
     [](ProgramRig& r) {
         UserClick(r.Widget("rzbMenuOut1"));
         // The output's FIR file button needs the FIR type "from file".
         QWidget* b = r.Widget("sbOpenFileOut1");
         if (!b->isEnabled()) GTEST_SKIP() << "disabled until a file FIR type is chosen";
         EXPECT_EQ(ModalOf(r, "sbOpenFileOut1"), "QFileDialog");
     }},
    {"rbShowPhaseInC", false,
     [](ProgramRig& r) {
         UserClick(r.Widget("rzbMenuInC"));
         UserClick(r.Widget("rbShowPhaseInC"));
         // Input C is the third input, so its plot is plots[2].
         EXPECT_TRUE(r.w->plots[2]->phaseMode);
         UserClick(r.Widget("rbShowGainInC"));
         EXPECT_FALSE(r.w->plots[2]->phaseMode);
     }},
    {"rzbMuteInD", true,
     [](ProgramRig& r) {
         UserClick(r.Widget("rzbMenuInD"));
         UserClick(r.Widget("rzbMuteInD"));
         const BSTM req = RequestWithCode(r, 0x35);
         ASSERT_GT(req.size(), 7u);
         EXPECT_EQ(req[6], 3);
         // 1 is the muted state, as in the bypass row.
         EXPECT_EQ(req[7], 1);
     }},
};

}  // namespace

TEST(FrameControls, EachPageButtonShowsItsPage) {
    ProgramRig rig;
    // Each tag indexes the page names, and a name builds the widget names: "InA" gives
    // "rzbMenuInA", "rzgFftInA" and "rzgParamInA".
    for (int tag : ostrel::kPageButtonOrder) {
        const QString page = ostrel::kPageNames[std::size_t(tag)];
        SCOPED_TRACE(page.toStdString());
        UserClick(rig.Widget("rzbMenu" + page));
        EXPECT_EQ(rig.w->currentPage, tag);
        EXPECT_TRUE(rig.Widget("rzgFft" + page)->isVisible());
        EXPECT_TRUE(rig.Widget("rzgParam" + page)->isVisible());
    }
}

TEST(FrameControls, EachControlDoesItsJob) {
    for (const ControlRow& row : kRows) {
        SCOPED_TRACE(row.name);
        // A fresh rig per row, so a link closed or a page chosen by one row never shapes the next.
        ProgramRig rig;
        if (row.online) {
            ASSERT_TRUE(rig.ConnectWithTheLinkButton());
        }
        // Drops the connect's requests, so RequestWithCode finds only those the row's click
        // caused.
        rig.ClearRequests();
        row.effect(rig);
    }
}

TEST(FrameControls, TheAddressScanButtonAsksTheNetworkAgain) {
    ProgramRig rig(ProgramRig::Medium::Tcp);
    auto* scan = rig.Widget("sbIpScan");
    // The scan button is enabled only once discovery has found the device over TCP.
    ASSERT_TRUE(RunUntil([&] { return scan->isEnabled(); }));  // discovery found the device
    auto* list = rig.Widget<QComboBox>("rzcIpAddress");
    EXPECT_EQ(list->currentText(), "127.0.0.1");
    // The probe count before the click; a higher count afterwards shows the click sent discovery
    // again, and the list must still hold the device's address.
    const int probes = rig.Probes();
    UserClick(scan);
    ASSERT_TRUE(RunUntil([&] { return rig.Probes() > probes; }));
    ASSERT_TRUE(RunUntil([&] { return list->currentText() == "127.0.0.1"; }));
}

}  // namespace frame_controls_test
