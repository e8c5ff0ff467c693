// The connect window's scan driving the real connect routines against the
// simulated device: found, moved on, link broken, demo.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "E2eRig.h"
#include "FNetWorkScan.h"
#include "FakeHid.h"
#include "LComm.h"
#include "NetLoopbackOnly.h"
#include "TestPump.h"

namespace connect_window_test {

using namespace testsupport;

namespace {

// A serial device of its own, declared before the rig so that it outlives
// the main window's links.
struct SerialDevice {
    devsim::DeviceSim comDevice;
    devsim::MemoryMedium comMedium{comDevice};
    devsim::MemoryCommPort comPort{comMedium};
};

struct ScanRig : SerialDevice, e2e::Rig {
    TfmNetwork* window = nullptr;
    std::vector<std::string> ports;
    ScanRig() {
        // No USB device attached; the network address is loopback's.
        w.UseHidBackend(std::make_unique<devsim::FakeHidBackend>());
        w.listSerialPorts = [this] { return ports; };
        w.commPort = &comPort;
        window = w.CreateConnectWindow();
    }
    ~ScanRig() { w.links.ReleaseAll(); }
    int NetRequests() {
        return Device([](devsim::DeviceSim& d) { return int(d.requests.size()); });
    }
};

}  // namespace

TEST(ConnectWindow, TheLinkButtonScansAndTheAnsweringDeviceClosesTheWindow) {
    ScanRig rig;
    ASSERT_NE(rig.w.connectWindow, nullptr);
    EXPECT_EQ(fmNetwork, rig.window);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, rig.window, &QWidget::close);
    guard.start(4000);
    rig.w.rzbMenuLinkClick();  // modal: returns when the window closes
    EXPECT_TRUE(guard.isActive()) << "closed by the guard, not by the scan";
    EXPECT_TRUE(rig.window->IsDeviceFound());
    EXPECT_FALSE(rig.window->isVisible());
    // The read goes on behind the closed window.
    ASSERT_TRUE(PumpUntil([&] { return rig.face.refreshes == 1; }));
    EXPECT_TRUE(rig.w.sequences->online);
    EXPECT_NE(rig.w.netLink(), nullptr);
    EXPECT_EQ(rig.face.linkName, "IP : 127.0.0.1");
}

TEST(ConnectWindow, ASilentNetworkDeviceGivesWayToTheSerialPortsAfterItsBudget) {
    ScanRig rig;
    rig.Device([](devsim::DeviceSim& d) { d.SetFault(devsim::Fault::Silent); });
    rig.ports = {"/dev/ttyS9", "/dev/ttyS2"};
    rig.window->usbNetBudgetMs = 150;  // 6 s on the real scan
    rig.window->show();
    rig.window->btnOK->click();
    bool netTried = false;
    ASSERT_TRUE(PumpUntil(
        [&] {
            netTried = netTried || rig.w.netLink() != nullptr;
            return !rig.window->isVisible();
        },
        3s));
    EXPECT_TRUE(rig.window->IsDeviceFound());
    EXPECT_TRUE(netTried);
    EXPECT_EQ(rig.w.netLink(), nullptr);
    EXPECT_EQ(rig.w.comPortName, "/dev/ttyS2");  // the lower port number first
    ASSERT_NE(rig.w.comLink(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return rig.face.refreshes == 1; }));
    EXPECT_TRUE(rig.w.sequences->online);
    EXPECT_EQ(rig.face.linkName, "/dev/ttyS2");
}

TEST(ConnectWindow, ALostLinkReopensWithTheNoticeAndDemoStaysOffline) {
    ScanRig rig;
    rig.window->show();
    rig.window->btnOKClick();
    ASSERT_TRUE(PumpUntil([&] { return rig.face.refreshes == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return !rig.window->isVisible(); }));
    ASSERT_TRUE(PumpUntil([&] { return rig.w.netLink() && !rig.w.netLink()->IsBusy(); }));

    // While the window shows modally, look at it and choose the demo mode.
    struct Seen {
        bool shown = false, buttons = false;
        int bar = -1;
        QString counter = "x";
    } seen;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!rig.window->isVisible() || rig.window->lblScan->text() != "Link Broken") return;
        watch.stop();
        seen.shown = true;
        seen.bar = rig.window->pbScan->value();
        seen.counter = rig.window->lblDeviceID->text();
        seen.buttons = rig.window->btnOK->isEnabled() && rig.window->btnExit->isEnabled() &&
                       rig.window->btnId->isEnabled();
        rig.window->btnExit->click();
    });
    watch.start();
    rig.Device([](devsim::DeviceSim& d) { d.SetFault(devsim::Fault::Silent); });
    rig.ShortenTimeout(20);
    rig.w.unitControl->SetGain(1, 180);
    ASSERT_TRUE(PumpUntil([&] { return seen.shown && !rig.window->isVisible(); }, 4s));
    EXPECT_EQ(seen.bar, 0);
    EXPECT_EQ(seen.counter, "");
    EXPECT_TRUE(seen.buttons);
    EXPECT_FALSE(rig.window->IsDeviceFound());

    // Demo: offline, the link button usable, nothing tried any more.
    EXPECT_FALSE(rig.w.sequences->online || rig.w.sequences->connected);
    EXPECT_EQ(rig.w.links.ActiveLink(), nullptr);
    EXPECT_TRUE(rig.face.enabled);
    const int requests = rig.NetRequests();
    Pump(300ms);
    EXPECT_EQ(rig.NetRequests(), requests);
    EXPECT_EQ(rig.w.links.ActiveLink(), nullptr);
    // Edits change only the model.
    rig.w.unitControl->SetGain(1, 190);
    EXPECT_EQ(rig.w.unitControl->GetGain(1), 190);
}

}  // namespace connect_window_test
