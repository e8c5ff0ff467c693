// The main window's HID side: the controller's handlers and the HID writer,
// with the real USB link on the simulated device behind the fake HID backend.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>

#include "DeviceSim.h"
#include "FMain.h"
#include "FakeHid.h"
#include "LCmd.h"
#include "LUsb.h"
#include "TestPump.h"

namespace f_main_hid_test {

using namespace testsupport;

using namespace std::chrono_literals;
using devsim::FakeHidBackend;

namespace {

class TrafficList : public ostrel::LTrafficLog {
  public:
    bool visible = true;
    std::vector<std::string> lines;
    bool IsShowing() const override { return visible; }
    void AddLine(const std::string& line) override { lines.push_back(line); }
};

class HidMain : public ::testing::Test {
  protected:
    void SetUp() override {
        status = new QLabel(&w);
        status->setObjectName("lbStatus");
        w.trafficLog = &traffic;
        w.showHidMessage = [this](const QString& text) { messages.push_back(text); };
    }
    void TearDown() override { w.links.ReleaseAll(); }

    // Plugs the simulated processor (and any others) in and reads the list.
    void Attach(std::vector<FakeHidBackend::Options> others = {}) {
        auto b = std::make_unique<FakeHidBackend>();
        backend = b.get();
        for (auto& o : others) otherPaths.push_back(backend->Plug(otherSim, o));
        path = backend->Plug(sim);
        w.UseHidBackend(std::move(b));
    }
    // Opens the USB link on the main window's HID writer, as its connect does.
    LUsbProc* OpenUsb() {
        EXPECT_TRUE(w.links.OpenLink(ostrel::LinkKind::Usb));
        w.links.SetKeepAliveOff(true);
        return w.usbLink();
    }
    std::size_t ReportCount() { return backend->Reports(path).size(); }

    TfmMain w;
    QLabel* status = nullptr;
    QTimer* linkBroken = &w.SequenceTimer(ostrel::SeqTimer::LinkBroken);
    TrafficList traffic;
    std::vector<QString> messages;
    devsim::DeviceSim sim, otherSim;
    FakeHidBackend* backend = nullptr;  // owned by the main window
    std::string path;
    std::vector<std::string> otherPaths;
};

TEST_F(HidMain, FindsTheProcessorByItsIdsOnly) {
    FakeHidBackend::Options otherProduct;
    otherProduct.productId = 0x0822;
    FakeHidBackend::Options otherVendor;
    otherVendor.vendorId = 0x0169;
    Attach({otherProduct, otherVendor});
    ASSERT_NE(w.hid.Device(), nullptr);
    EXPECT_EQ(w.hid.Device()->Info().path, path);
    EXPECT_EQ(status->text(), "Detect HID");
    EXPECT_FALSE(w.HidCtl->Device(0)->IsCheckedOut());

    // Removing a device of another product changes nothing.
    w.show();
    OpenUsb();
    backend->Unplug(otherPaths[0]);
    w.HidCtl->Poll();
    ASSERT_NE(w.hid.Device(), nullptr);
    EXPECT_EQ(status->text(), "Detect HID");
    EXPECT_FALSE(linkBroken->isActive());
}

TEST_F(HidMain, ARequestGoesOutAsOneReportAndItsReplyReachesTheLink) {
    Attach();
    LUsbProc* link = OpenUsb();
    w.SendCmd(CM_MCS_CMD(1, mcs::KeepAlive), false);
    ASSERT_TRUE(PumpUntil([&] { return !link->IsBusy() && traffic.lines.size() >= 2; }));

    const auto reports = backend->Reports(path);
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].size(), 65u);  // the device's output-report length
    const BSTM frame{0x10, 0x02, 0x00, 0x01, 0x01, 0x12, 0x10, 0x03, 0x13};
    BSTM expected(65, 0);
    std::copy(frame.begin(), frame.end(), expected.begin() + 1);
    EXPECT_EQ(reports[0], expected);
    EXPECT_EQ(traffic.lines[0], "USB W 00  10 02 00 01 01 12 10 03 13 ");
    EXPECT_EQ(traffic.lines[1].rfind("USB R 00  10 02 01 00 ", 0), 0u) << traffic.lines[1];
    backend->WithDevice(path, [](devsim::DeviceSim& d) {
        ASSERT_EQ(d.requests.size(), 1u);
        EXPECT_EQ(d.requests[0][5], mcs::KeepAlive);
    });

    // With the traffic window hidden nothing is collected.
    traffic.visible = false;
    traffic.lines.clear();
    w.SendCmd(CM_MCS_CMD(1, mcs::KeepAlive), false);
    ASSERT_TRUE(PumpUntil([&] { return ReportCount() == 2 && !link->IsBusy(); }));
    Pump(20ms);
    EXPECT_TRUE(traffic.lines.empty());
}

TEST_F(HidMain, TheConnectOverUsbAdoptsTheIdTheDeviceAnswersWith) {
    sim.deviceId = 6;
    Attach();
    w.ConnectUsb();
    ASSERT_NE(w.usbLink(), nullptr);
    // Three resends 100 ms apart are all a connect waits; the reply passes
    // through the GUI thread, which a loaded machine can hold up for longer.
    w.links.SetLinkTimeout(60'000);
    auto requests = [&] {
        std::vector<BSTM> r;
        backend->WithDevice(path, [&](devsim::DeviceSim& d) { r = d.requests; });
        return r;
    };
    // While connecting the time-out is 100 ms, so on a loaded machine the
    // connect request may go out again before its reply is handled: look for
    // the identity request rather than expecting it second.
    auto identify = [&]() -> std::optional<BSTM> {
        for (const BSTM& r : requests())
            if (r.size() > 5 && r[5] == mcs::Identify) return r;
        return std::nullopt;
    };
    ASSERT_TRUE(PumpUntil([&] { return identify().has_value(); }, 60s));
    const auto sent = requests();
    EXPECT_EQ(sent[0][3], 1);  // the connect request goes to the ID the window had
    EXPECT_EQ(sent[0][5], mcs::Connect);
    EXPECT_EQ(w.GetDeviceId(), 6);
    EXPECT_EQ((*identify())[3], 6);  // the identity request already carries the adopted ID
}

TEST_F(HidMain, ReportsWithoutAUsbLinkAreNeitherLoggedNorPassedOn) {
    Attach();
    const BSTM reply = devsim::DeviceSim::BuildReply(1, 0x12, {});
    w.HidCtlDeviceData(*w.hid.Device(), 0, reply.data(), reply.size());
    EXPECT_TRUE(traffic.lines.empty());
}

TEST_F(HidMain, UnplugWhileConnectedStartsTheLinkBrokenTimer) {
    Attach();
    w.show();
    LUsbProc* link = OpenUsb();
    w.SendCmd(CM_MCS_CMD(1, mcs::KeepAlive), false);
    ASSERT_TRUE(PumpUntil([&] { return !link->IsBusy(); }));
    ASSERT_FALSE(linkBroken->isActive());

    backend->Unplug(path);  // the failed read notices it before the next poll
    ASSERT_TRUE(PumpUntil([&] { return w.hid.Device() == nullptr; }, 2s));
    EXPECT_EQ(status->text(), "OffLine");
    EXPECT_TRUE(linkBroken->isActive());
    EXPECT_TRUE(messages.empty());  // a removal is no read error

    // Requests now go nowhere; the link's time-outs will report it.
    const std::size_t before = ReportCount();
    w.SendCmd(CM_MCS_CMD(1, mcs::KeepAlive), true);
    Pump(50ms);
    EXPECT_EQ(ReportCount(), before);

    // Plugged in again: found again.
    path = backend->Plug(sim);
    ASSERT_TRUE(PumpUntil([&] { return w.hid.Device() != nullptr; }, 2s));
    EXPECT_EQ(status->text(), "Detect HID");
}

TEST_F(HidMain, UnplugWithoutALinkOnlyShowsOffline) {
    Attach();
    w.show();
    backend->Unplug(path);
    w.HidCtl->Poll();
    EXPECT_EQ(w.hid.Device(), nullptr);
    EXPECT_EQ(status->text(), "OffLine");
    EXPECT_FALSE(linkBroken->isActive());
}

TEST_F(HidMain, AReadErrorIsShownAndTheLinkIsNotTold) {
    Attach();
    OpenUsb();
    backend->FailNextRead(path, EIO);
    ASSERT_TRUE(PumpUntil([&] { return !messages.empty(); }));
    // The system's text, in the user's language ("Input/output error" in English).
    EXPECT_EQ(messages[0],
              "READ ERROR: " + QString::fromStdString(std::system_category().message(EIO)));
    EXPECT_NE(w.hid.Device(), nullptr);
    EXPECT_NE(w.usbLink(), nullptr);
}

}  // namespace

}  // namespace f_main_hid_test
