// The connect window that comes back with "Link Broken" after a lost link,
// left by a real Escape key and by the window manager's close (its
// title-bar button): either leaves the program offline as Demo does, with
// the link button back, and nothing of the scan running on. The key is real
// input through the manager, which gives it to the window it has activated.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "FNetWorkScan.h"
#include "ProgramRig.h"
#include "XSession.h"

namespace connect_window_close_test {

using apptest::ProgramRig;
using apptest::RunFor;
using apptest::RunUntil;
using apptest::WhenModal;
using testsupport::Session;

namespace {

// Generous: the manager and the program answer slowly on a loaded machine;
// the link gives up on a silent device only after its resends.
constexpr int kLimitMs = 30000;
constexpr std::uint32_t kEscape = 0xff1b;  // the X keysym

xcb_window_t Id(const QWidget* w) {
    return static_cast<xcb_window_t>(w->winId());
}

bool HasTheKeys(QWidget* window) {
    return RunUntil(
        [&] {
            return Session().ManagerCaughtUp() && Session().ActiveWindow() == Id(window) &&
                   QApplication::activeWindow() == window;
        },
        kLimitMs);
}

}  // namespace

TEST(ConnectWindowClose, EscapeAndTheManagersCloseLeaveTheLinkBrokenNoticeOffline) {
    ProgramRig rig;
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "the manager's close");
        rig.Memory().Restore();  // the device answers again
        ASSERT_TRUE(rig.ConnectWithTheLinkButton());
        // The link goes down: the level poll goes unanswered, the link gives
        // up after its resends and the connect window comes back.
        rig.Device([](devsim::DeviceSim& d) { d.SetFault(devsim::Fault::DropLink); });
        bool closed = false;
        WhenModal broken([&](QWidget* top) {
            if (top != fmNetwork || fmNetwork->lblScan->text() != "Link Broken" ||
                !fmNetwork->btnExit->isEnabled())
                return false;
            EXPECT_TRUE(HasTheKeys(fmNetwork));
            if (escape)
                Session().Press(kEscape);
            else
                Session().AskToClose(Id(fmNetwork));
            closed = RunUntil([] { return !fmNetwork->isVisible(); }, kLimitMs);
            if (!closed) fmNetwork->btnExit->click();  // the test goes on
            return true;
        });
        ASSERT_TRUE(RunUntil([&] { return broken.Done(); }, 2 * kLimitMs))
            << "the connect window never said \"Link Broken\"";
        EXPECT_TRUE(closed) << "the window stayed";
        // Offline, the link button and the menu's Connect item back, as Demo
        // leaves them; no scan goes on behind the closed window.
        RunFor(300);
        EXPECT_FALSE(fmNetwork->isVisible());
        EXPECT_FALSE(rig.w->IsOnline());
        EXPECT_EQ(rig.w->netLink(), nullptr);
        auto* linkButton = rig.Widget<QPushButton>("rzbMenuLink");
        ASSERT_NE(linkButton, nullptr);
        EXPECT_TRUE(linkButton->isEnabled());
        EXPECT_EQ(linkButton->text(), "OffLine");
        EXPECT_TRUE(rig.MenuItem("Connected")->isEnabled());
        for (const QTimer* t :
             {&fmNetwork->tmBudgetLook, &fmNetwork->tmConnect, &fmNetwork->tmRunUsbConnect,
              &fmNetwork->tmRunNetConnect, &fmNetwork->tmRunComConnect})
            EXPECT_FALSE(t->isActive());
    }
    // The link button connects again.
    rig.Memory().Restore();
    EXPECT_TRUE(rig.ConnectWithTheLinkButton());
}

}  // namespace connect_window_close_test
