// The network link as the user meets it: Set of the connect window, the
// scan's TCP connection, the end command of Exit and of the link button with
// frames still queued, each driven through the window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include "FNetWorkScan.h"
#include "FNetworkSetup.h"
#include "LinkTimeScale.h"
#include "NetLoopbackOnly.h"
#include "ProgramRig.h"

namespace network_link_test {

using namespace std::chrono_literals;
using apptest::ProgramRig;
using apptest::RunUntil;
using apptest::UserClick;
using apptest::WhenModal;

namespace {

int Count(const std::vector<int>& codes, int code) {
    return int(std::count(codes.begin(), codes.end(), code));
}

}  // namespace

TEST(NetworkLink, SetInTheConnectWindowOpensTheSetupOverItWithTheKeyboard) {
    ProgramRig rig;
    rig.Device([](devsim::DeviceSim& d) { d.SetFault(devsim::Fault::Silent); });
    fmNetwork->usbNetBudgetMs = 100;  // the network attempt ends soon
    struct Seen {
        bool setupOnTop = false, transientForScan = false;
        QString focus, typed;
    } seen;
    bool scanEnded = false;
    int waits = 0;
    WhenModal answer([&](QWidget* top) {
        if (top == fmNetwork) {
            if (!fmNetwork->btnId->isEnabled()) return false;  // still scanning
            scanEnded = true;
            UserClick(fmNetwork->btnId);  // opens the setup window, modal, over this one
            return false;
        }
        if (top != fmNetworkSetup) return false;
        // Give the window its moment to come up and take the keys. (The
        // offscreen platform activates no window: the keys go to the
        // window's own focus box, as the window manager would send them.)
        QWidget* focus = top->focusWidget();
        if (focus == nullptr && ++waits < 50) return false;
        seen.setupOnTop = top->windowFlags() & Qt::WindowStaysOnTopHint;
        seen.transientForScan = top->windowHandle() && fmNetwork->windowHandle() &&
                                top->windowHandle()->transientParent() == fmNetwork->windowHandle();
        seen.focus = focus ? focus->objectName() : QString();
        if (focus) QTest::keyClicks(focus, "10");
        seen.typed = fmNetworkSetup->edIp[0]->text();
        QTest::keyClick(top, Qt::Key_Escape);
        fmNetwork->btnExit->click();  // demo: the connect window closes
        return true;
    });
    UserClick(rig.Widget("rzbMenuLink"));
    ASSERT_TRUE(RunUntil([&] { return answer.Done(); }, 5000));
    EXPECT_TRUE(scanEnded);
    EXPECT_TRUE(seen.setupOnTop);
    EXPECT_TRUE(seen.transientForScan);
    EXPECT_EQ(seen.focus, "edIp1");
    EXPECT_EQ(seen.typed, "10");  // the keys went into the box the user sees
}

TEST(NetworkLink, TheScanOpensOneTcpConnection) {
    ProgramRig rig(ProgramRig::Medium::Tcp);
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    EXPECT_EQ(rig.Connections(), 1);
}

TEST(NetworkLink, ExitSendsTheEndCommandBeforeTheProgramEnds) {
    ProgramRig rig(ProgramRig::Medium::Tcp);
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    // The device is slow now: the end command waits behind a request in flight.
    rig.Device([](devsim::DeviceSim& d) {
        d.delay = 200ms;
        d.SetFault(devsim::Fault::Late, 1);
    });
    UserClick(rig.Widget("rzbMuteInA"));
    rig.ClearRequests();
    WhenModal answer([&](QWidget* top) {
        if (top->objectName() != "fmExit") return false;
        UserClick(top->findChild<QPushButton*>("btnOK"));
        // The program ends here: the application's own loop, which a test
        // does not run, would take the dialog with it.
        if (!rig.w->isVisible()) top->hide();
        return true;
    });
    rig.Trigger("Exit");
    ASSERT_TRUE(RunUntil([&] { return answer.Done(); }, 3000));
    EXPECT_FALSE(rig.w->isVisible());
    EXPECT_EQ(rig.w->netLink(), nullptr);
    // Nothing more runs for the program; the device has the end command.
    ASSERT_TRUE(RunUntil([&] { return rig.Received(0x11); }, 3000));
}

TEST(NetworkLink, FramesQueuedBeforeTheDisconnectAreWrittenFirst) {
    ProgramRig rig;
    // Whole time-outs, unpaced (a test scale): the late answer below is a
    // busy device's, not one to ask for again at the line's pace.
    rig.w->links.SetTimeScale(testsupport::kLongTimeScale);
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    // The device answers the next request later than the disconnect's 300 ms.
    rig.Device([](devsim::DeviceSim& d) {
        d.delay = 600ms;
        d.SetFault(devsim::Fault::Late, 1);
    });
    rig.ClearRequests();
    UserClick(rig.Widget("rzbMuteInB"));   // in flight, answered late
    UserClick(rig.Widget("rzbMuteInC"));   // queued
    UserClick(rig.Widget("rzbMenuLink"));  // queued end command, then the disconnect
    ASSERT_TRUE(RunUntil([&] { return rig.w->netLink() == nullptr; }, 8000));
    const auto codes = rig.RequestCodes();
    EXPECT_EQ(Count(codes, 0x35), 2);
    EXPECT_EQ(Count(codes, 0x11), 1);
    EXPECT_EQ(codes.back(), 0x11);
    EXPECT_EQ(rig.Widget<QPushButton>("rzbMenuLink")->text(), "OffLine");
}

}  // namespace network_link_test
