// The connect window's scan against a main window that records what it is
// asked and answers nothing: the order of the candidates, their budgets, the
// texts, and the window's own buttons.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <thread>

#include "FNetWorkScan.h"
#include "TestPump.h"

namespace f_net_work_scan_test {

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

struct Attempt {
    std::string kind;  // "USB", "NET", "COM"
    std::string counter;
    std::string text;
    std::string port;
    int budgetMs;
};

class FakeHost : public LNetworkScanHost {
  public:
    bool HasUsbDevice() const override { return usb; }
    bool HasNetAddress() const override { return net; }
    void ActivateClientSocket() override { ++socketActivations; }
    void SendDiscovery() override { ++discoveries; }
    void ConnectUsb() override { Record("USB"); }
    void ConnectNet() override { Record("NET"); }
    void ConnectCom() override {
        Record("COM");
        if (onConnectCom) onConnectCom();
    }
    void Disconnect() override { ++disconnects; }
    void SetComPortName(const std::string& name) override { port = name; }
    std::vector<std::string> SerialPorts() const override { return ports; }
    QString LangString(std::string_view key) const override { return TfmNetwork::EnglishText(key); }
    void EnableLinkButton() override { ++linkButtonEnables; }
    void OpenNetworkSetup() override { ++setupOpens; }
    void CloseProgress() override { ++progressCloses; }

    void Record(const char* kind) {
        attempts.push_back({kind, window->lblDeviceID->text().toStdString(),
                            window->lblScan->text().toStdString(), port,
                            window->AttemptBudgetMs()});
    }

    TfmNetwork* window = nullptr;
    bool usb = false, net = false;
    std::vector<std::string> ports;
    std::string port;
    std::vector<Attempt> attempts;
    std::function<void()> onConnectCom;
    int socketActivations = 0, discoveries = 0, disconnects = 0, linkButtonEnables = 0,
        setupOpens = 0, progressCloses = 0;
};

struct Scan {
    FakeHost host;
    TfmNetwork window{host};
    Scan() { host.window = &window; }
    bool ButtonsEnabled() const {
        return window.btnOK->isEnabled() && window.btnExit->isEnabled() &&
               window.btnId->isEnabled();
    }
    bool ButtonsDisabled() const {
        return !window.btnOK->isEnabled() && !window.btnExit->isEnabled() &&
               !window.btnId->isEnabled();
    }
    bool NoDevice() const { return window.lblScan->text() == "No Device found."; }
};

}  // namespace

TEST(NetWorkScan, TriesUsbThenThePortsInAscendingNumber) {
    Scan s;
    s.host.usb = true;
    s.host.net = true;  // with a USB device the network is not tried
    s.host.ports = {"/dev/ttyS10", "/dev/ttyS3", "/dev/ttyS4"};
    s.window.usbNetBudgetMs = 30;
    s.window.serialBudgetMs = 40;
    s.window.show();
    s.window.btnOK->click();
    EXPECT_EQ(s.host.discoveries, 1);
    EXPECT_TRUE(s.ButtonsDisabled());
    ASSERT_TRUE(PumpUntil([&] { return s.ButtonsEnabled(); }));
    const std::vector<Attempt> want = {
        {"USB", "1/4", "Scan USB", "", 30},
        {"COM", "2/4", "Scanning/dev/ttyS3 ......", "/dev/ttyS3", 40},
        {"COM", "3/4", "Scanning/dev/ttyS4 ......", "/dev/ttyS4", 40},
        {"COM", "4/4", "Scanning/dev/ttyS10 ......", "/dev/ttyS10", 40},
    };
    ASSERT_EQ(s.host.attempts.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const Attempt& a = s.host.attempts[i];
        EXPECT_EQ(a.kind, want[i].kind) << i;
        EXPECT_EQ(a.counter, want[i].counter) << i;
        EXPECT_EQ(a.text, want[i].text) << i;
        EXPECT_EQ(a.port, want[i].port) << i;
        EXPECT_EQ(a.budgetMs, want[i].budgetMs) << i;
    }
    EXPECT_EQ(s.host.socketActivations, 0);
    EXPECT_TRUE(s.NoDevice());
    EXPECT_EQ(s.window.lblDeviceID->text(), "");
    EXPECT_EQ(s.window.pbScan->maximum(), 4);
    EXPECT_EQ(s.window.pbScan->value(), 4);
    EXPECT_EQ(s.host.disconnects, 4);  // every attempt's link is dropped
    EXPECT_TRUE(s.window.isVisible());
}

TEST(NetWorkScan, TheNetworkComesFirstWithItsOwnBudgetAndAReportedFailureMovesOn) {
    Scan s;
    s.host.net = true;
    s.host.ports = {"/dev/ttyUSB0"};
    s.window.btnOKClick();
    EXPECT_EQ(s.host.socketActivations, 1);
    EXPECT_EQ(s.window.lblScan->text(), "Scan Ethernet");
    ASSERT_TRUE(PumpUntil([&] { return s.host.attempts.size() == 1; }));
    EXPECT_EQ(s.host.attempts[0].kind, "NET");
    EXPECT_EQ(s.host.attempts[0].budgetMs, 6000);
    EXPECT_TRUE(s.window.tmBudgetLook.isActive());
    // The link reports no reply: the next candidate, with the serial budget.
    s.window.ContinueScan(0);
    ASSERT_TRUE(PumpUntil([&] { return s.host.attempts.size() == 2; }));
    EXPECT_EQ(s.host.attempts[1].kind, "COM");
    EXPECT_EQ(s.host.attempts[1].counter, "2/2");
    EXPECT_EQ(s.host.attempts[1].budgetMs, 10000);
    s.window.ContinueScan(0);
    ASSERT_TRUE(PumpUntil([&] { return s.ButtonsEnabled(); }));
    EXPECT_TRUE(s.NoDevice());
    // No budget is left running behind "No Device found.".
    EXPECT_FALSE(s.window.tmBudgetLook.isActive());
}

// The attempt's budget counts the device's silence while the window kept up:
// a turn of the window's thread busy past the whole budget spends one look's
// worth of it; a silent device then ends the attempt once the budget is spent.
TEST(NetWorkScan, ABusyTurnOfTheWindowDoesNotSpendTheBudget) {
    Scan s;
    s.host.usb = true;
    s.window.usbNetBudgetMs = 1000;
    s.window.btnOKClick();
    std::this_thread::sleep_for(1500ms);  // the busy turn
    QCoreApplication::processEvents();
    ASSERT_EQ(s.host.attempts.size(), 1u);
    EXPECT_FALSE(s.window.tmConnect.isActive()) << "the busy turn ended the attempt";
    EXPECT_TRUE(s.ButtonsDisabled());
    ASSERT_TRUE(PumpUntil([&] { return s.ButtonsEnabled(); }));
    EXPECT_TRUE(s.NoDevice());
    EXPECT_EQ(s.host.disconnects, 1);
}

TEST(NetWorkScan, NothingToTryEndsAfterOneStep) {
    Scan s;
    s.window.btnOKClick();
    EXPECT_TRUE(s.NoDevice());
    EXPECT_TRUE(s.ButtonsDisabled());
    EXPECT_EQ(s.window.pbScan->value(), s.window.pbScan->maximum());
    EXPECT_GT(s.window.pbScan->maximum(), 0);  // a full bar, not a busy one
    ASSERT_TRUE(PumpUntil([&] { return s.ButtonsEnabled(); }));
    EXPECT_TRUE(s.host.attempts.empty());
}

TEST(NetWorkScan, AnAnsweringDeviceClosesTheWindow) {
    Scan s;
    s.host.ports = {"/dev/ttyS0", "/dev/ttyS1"};
    s.host.onConnectCom = [&] { s.window.ContinueScan(1); };
    s.window.show();
    s.window.btnOKClick();
    ASSERT_TRUE(PumpUntil([&] { return !s.window.isVisible(); }));
    EXPECT_TRUE(s.window.IsDeviceFound());
    EXPECT_EQ(s.host.attempts.size(), 1u);
    EXPECT_EQ(s.host.disconnects, 0);  // the found link stays
    EXPECT_FALSE(s.window.tmBudgetLook.isActive());
    // A later link loss shows the notice and closes the progress window.
    s.window.LinkBroken();
    EXPECT_FALSE(s.window.IsDeviceFound());
    EXPECT_EQ(s.host.progressCloses, 1);
    ASSERT_TRUE(PumpUntil([&] { return s.window.lblScan->text() == "Link Broken"; }));
    EXPECT_TRUE(s.ButtonsEnabled());
    EXPECT_EQ(s.window.lblDeviceID->text(), "");
}

TEST(NetWorkScan, DemoClosesAndNothingScansOnBehindIt) {
    Scan s;
    s.host.ports = {"/dev/ttyS0", "/dev/ttyS1"};
    // A budget no run outlasts: Demo is pressed inside it however slow the
    // machine, and what Demo leaves running is seen in the timers below.
    s.window.serialBudgetMs = 3'600'000;
    // The first port does not open: the notice shows, the budget runs on.
    s.host.onConnectCom = [&] {
        s.window.LinkBroken();
        s.host.onConnectCom = nullptr;
    };
    s.window.show();
    s.window.btnOKClick();
    ASSERT_TRUE(PumpUntil([&] { return s.ButtonsEnabled(); }, 20s));
    EXPECT_EQ(s.window.lblScan->text(), "Link Broken");
    ASSERT_TRUE(s.window.tmBudgetLook.isActive());
    s.window.btnExit->click();
    EXPECT_FALSE(s.window.isVisible());
    EXPECT_EQ(s.host.linkButtonEnables, 1);
    // No budget, step or attempt is left to move the scan on to the next port.
    const QTimer* left[] = {&s.window.tmBudgetLook, &s.window.tmConnect, &s.window.tmRunUsbConnect,
                            &s.window.tmRunNetConnect, &s.window.tmRunComConnect};
    for (std::size_t i = 0; i < std::size(left); ++i)
        EXPECT_FALSE(left[i]->isActive()) << "timer " << i;
    QCoreApplication::processEvents();
    EXPECT_EQ(s.host.attempts.size(), 1u);
}

TEST(NetWorkScan, SetOpensTheNetworkSettings) {
    Scan s;
    s.window.show();
    EXPECT_EQ(s.window.windowTitle(), "Connect");
    EXPECT_EQ(s.window.btnOK->text(), "Scanning");
    EXPECT_EQ(s.window.btnExit->text(), "Demo");
    EXPECT_EQ(s.window.btnId->text(), "Set");
    EXPECT_EQ(s.window.size(), QSize(359, 150));
    s.window.btnId->click();
    EXPECT_EQ(s.host.setupOpens, 1);
    EXPECT_TRUE(s.window.isVisible());
}

// Escape, and the close the window manager offers (its title-bar button),
// leave the window as Demo does: offline, the link button back, nothing of
// the scan running on; during a scan they drop the attempt under way too.
// Once the device has answered they only close it: the connection goes on.
TEST(NetWorkScan, EscapeAndTheWindowManagersCloseLeaveAsDemoDoes) {
    enum class State { LinkBroken, Scanning, DeviceFound };
    for (const State state : {State::LinkBroken, State::Scanning, State::DeviceFound}) {
        for (const bool escape : {true, false}) {
            SCOPED_TRACE(testing::Message() << "state " << static_cast<int>(state)
                                            << (escape ? ", Escape" : ", the manager's close"));
            Scan s;
            s.host.ports = {"/dev/ttyS0", "/dev/ttyS1"};
            s.window.serialBudgetMs = 3'600'000;  // no budget ends during the test
            if (state == State::LinkBroken) {
                // The first port does not open: the notice shows, its budget runs on.
                s.host.onConnectCom = [&] {
                    s.window.LinkBroken();
                    s.host.onConnectCom = nullptr;
                };
            } else if (state == State::DeviceFound) {
                s.host.onConnectCom = [&] { s.window.ContinueScan(1); };
            }
            s.window.show();
            s.window.btnOKClick();
            ASSERT_TRUE(PumpUntil([&] { return !s.host.attempts.empty(); }, 5s));
            if (state == State::LinkBroken) {
                ASSERT_TRUE(PumpUntil([&] { return s.ButtonsEnabled(); }, 5s));
            }
            if (escape)
                QTest::keyClick(&s.window, Qt::Key_Escape);
            else
                s.window.close();  // what the manager's close comes to in the program
            EXPECT_FALSE(s.window.isVisible());
            const bool found = state == State::DeviceFound;
            EXPECT_EQ(s.host.linkButtonEnables, found ? 0 : 1);
            EXPECT_EQ(s.host.disconnects, state == State::Scanning ? 1 : 0);
            if (!found) {
                const QTimer* left[] = {&s.window.tmBudgetLook, &s.window.tmConnect,
                                        &s.window.tmRunUsbConnect, &s.window.tmRunNetConnect,
                                        &s.window.tmRunComConnect};
                for (std::size_t i = 0; i < std::size(left); ++i)
                    EXPECT_FALSE(left[i]->isActive()) << "timer " << i;
            }
            Pump(300ms);
            EXPECT_EQ(s.host.attempts.size(), 1u) << "the scan went on";
            EXPECT_FALSE(s.window.isVisible());
        }
    }
}

TEST(NetWorkScan, ALinkLostWhileAWindowOverItRunsBringsItBackOnceThatWindowCloses) {
    // The device answered: the scan's run of the window is closing, but the
    // read's progress window, opened over it, still runs its own loop. The
    // link breaks then: the window must come back with its notice once the
    // progress window has closed, not be lost to Qt's refusal of a second run.
    Scan s;
    QDialog progress;
    bool progressClosed = false, cameBack = false;
    testsupport::Soon([&] {
        s.window.ContinueScan(1);
        testsupport::Soon([&] {
            testsupport::Soon([&] {
                s.window.close();       // the scan's close, after the answer
                s.window.LinkBroken();  // then the link is lost
                s.window.ShowModal();   // asked while the first run is still on the stack
                testsupport::Soon([&] { progress.accept(); });
            });
            progress.exec();  // the read's progress, over the connect window
            progressClosed = true;
        });
    });
    // Once the progress window has closed, the connect window must show
    // again; the user then closes it. Past the limit it is closed whenever
    // it shows, so a window that never came back fails the test, not hangs it.
    QElapsedTimer since;
    since.start();
    QTimer watch;
    watch.callOnTimeout([&] {
        if (!s.window.isVisible()) return;
        if (progressClosed) cameBack = true;
        // Closed once it tells the broken link (what is checked below).
        if ((cameBack && s.window.lblScan->text() == "Link Broken") || since.elapsed() > 10000)
            s.window.close();
    });
    watch.start(10);
    s.window.ShowModal();  // returns when the window has closed for good
    EXPECT_TRUE(cameBack);
    EXPECT_EQ(s.window.lblScan->text(), "Link Broken");
}

}  // namespace f_net_work_scan_test
