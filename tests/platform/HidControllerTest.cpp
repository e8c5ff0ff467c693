// The HID controller on the in-process fake device: the list, check-out and
// check-in, input reports and read errors on the GUI thread, removal.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "DeviceSim.h"
#include "FakeHid.h"
#include "HidController.h"
#include "LCmd.h"
#include "QueuedMessageTarget.h"

namespace hid_controller_test {

using namespace std::chrono_literals;
using devsim::FakeHidBackend;
using platform::HidController;
using platform::HidDevicePtr;

namespace {

struct Events {
    std::vector<std::string> log;  // "enum i", "unplug path", "change", "data n", "error e"
    std::vector<BSTM> data;
    std::vector<std::uint8_t> ids;
};

class HidControllerTest : public ::testing::Test {
  protected:
    void SetUp() override { Wire(ctl); }
    void Wire(HidController& c) {
        c.OnEnumerate = [this](const HidDevicePtr&, int i) {
            ev.log.push_back("enum " + std::to_string(i));
            return true;
        };
        c.OnDeviceChange = [this] { ev.log.push_back("change"); };
        c.OnDeviceUnplug = [this](const HidDevicePtr& d) {
            ev.log.push_back("unplug " + d->Info().path);
        };
        c.OnDeviceData = [this](platform::HidDevice&, std::uint8_t id, const std::uint8_t* p,
                                std::size_t n) {
            EXPECT_TRUE(gui.IsTargetThread());
            ev.log.push_back("data " + std::to_string(n));
            ev.data.emplace_back(p, p + n);
            ev.ids.push_back(id);
        };
        c.OnDeviceDataError = [this](platform::HidDevice&, int e) {
            ev.log.push_back("error " + std::to_string(e));
        };
    }
    // The keep-alive request as one output report: ID 0, the frame, padding.
    static BSTM Report(std::uint8_t code) {
        BSTM r(65, 0);
        BSTM f = LCmd::BuildFrame(LCmd(1, code), kFrameFull);
        std::copy(f.begin(), f.end(), r.begin() + 1);
        return r;
    }

    platform::QueuedMessageTarget gui;
    devsim::DeviceSim sim;
    FakeHidBackend backend;
    HidController ctl{backend, gui};
    Events ev;
};

TEST_F(HidControllerTest, ChecksOutOnceAndDeliversWholeReportsOnTheGuiThread) {
    backend.Plug(sim);
    ctl.DeviceChange();
    EXPECT_EQ(ev.log, (std::vector<std::string>{"change"}));
    ASSERT_EQ(ctl.Count(), 1u);
    EXPECT_EQ(ctl.Enumerate(), 1);

    HidDevicePtr dev, again;
    ASSERT_TRUE(ctl.CheckOutByIndex(dev, 0));
    EXPECT_FALSE(ctl.CheckOutByIndex(again, 0));  // already out
    EXPECT_FALSE(ctl.CheckOutByIndex(again, 1));  // no such index
    EXPECT_EQ(dev->Caps().outputReportLength, 65u);

    const BSTM report = Report(0x12);
    ASSERT_TRUE(dev->WriteReport(report.data(), report.size()));
    ASSERT_TRUE(gui.ProcessUntil([&] { return !ev.data.empty(); }, 3s));
    // One 64-byte report: the device's reply, then zeros.
    EXPECT_EQ(ev.ids[0], 0);
    ASSERT_EQ(ev.data[0].size(), 64u);
    const BSTM& r = ev.data[0];
    EXPECT_EQ(r[0], 0x10);
    EXPECT_EQ(r[1], 0x02);
    const std::size_t frame = r[4] + 8u;
    for (std::size_t i = frame; i < r.size(); ++i) EXPECT_EQ(r[i], 0) << i;

    ctl.CheckIn(dev);
    EXPECT_EQ(dev, nullptr);
    EXPECT_FALSE(ctl.Device(0)->IsCheckedOut());
    EXPECT_TRUE(ctl.CheckOutByIndex(dev, 0));  // back in, out again
}

TEST_F(HidControllerTest, ReportsOfACheckedInDeviceAreDropped) {
    backend.Plug(sim);
    ctl.DeviceChange();
    HidDevicePtr dev;
    ASSERT_TRUE(ctl.CheckOutByIndex(dev, 0));
    const BSTM report = Report(0x12);
    HidDevicePtr held = dev;  // a link's worker may still hold it
    dev->WriteReport(report.data(), report.size());
    std::this_thread::sleep_for(50ms);  // the reply is read and queued for the GUI thread
    ctl.CheckIn(dev);
    gui.ProcessFor(100ms);
    EXPECT_TRUE(ev.data.empty());
    EXPECT_FALSE(held->WriteReport(report.data(), report.size()));  // closed: fails, no crash
}

TEST_F(HidControllerTest, PollReportsOnlyChangesAndUnplugComesBeforeTheChange) {
    const std::string a = backend.Plug(sim);
    EXPECT_TRUE(ctl.Poll());
    EXPECT_FALSE(ctl.Poll());
    ev.log.clear();
    devsim::DeviceSim other;
    const std::string b = backend.Plug(other);
    backend.Unplug(a);
    EXPECT_TRUE(ctl.Poll());
    EXPECT_EQ(ev.log, (std::vector<std::string>{"unplug " + a, "change"}));
    ASSERT_EQ(ctl.Count(), 1u);
    EXPECT_EQ(ctl.Device(0)->Info().path, b);
    ev.log.clear();
    ctl.DeviceChange();  // asked for: the change event even without a change
    EXPECT_EQ(ev.log, (std::vector<std::string>{"change"}));
}

TEST_F(HidControllerTest, AReadFailureOfAPresentDeviceIsAReadErrorOfAGoneOneAnUnplug) {
    const std::string path = backend.Plug(sim);
    ctl.DeviceChange();
    HidDevicePtr dev;
    ASSERT_TRUE(ctl.CheckOutByIndex(dev, 0));
    ev.log.clear();
    backend.FailNextRead(path, EIO);
    ASSERT_TRUE(gui.ProcessUntil([&] { return !ev.log.empty(); }, 3s));
    EXPECT_EQ(ev.log, (std::vector<std::string>{"error " + std::to_string(EIO)}));

    ctl.CheckIn(dev);
    ASSERT_TRUE(ctl.CheckOutByIndex(dev, 0));  // reading again
    ev.log.clear();
    ctl.OnDeviceUnplug = [&](const HidDevicePtr& d) {
        ev.log.push_back("unplug " + d->Info().path);
        ctl.CheckIn(dev);
    };
    backend.Unplug(path);
    // The failed read polls at once: no read error, the removal instead.
    ASSERT_TRUE(gui.ProcessUntil([&] { return ev.log.size() >= 2; }, 3s));
    EXPECT_EQ(ev.log, (std::vector<std::string>{"unplug " + path, "change"}));
    EXPECT_EQ(dev, nullptr);
}

TEST_F(HidControllerTest, AControllerGoneBeforeItsQueuedReportsIgnoresThem) {
    backend.Plug(sim);
    {
        HidController local{backend, gui};
        Wire(local);
        local.DeviceChange();
        HidDevicePtr dev;
        ASSERT_TRUE(local.CheckOutByIndex(dev, 0));
        const BSTM report = Report(0x12);
        dev->WriteReport(report.data(), report.size());
        std::this_thread::sleep_for(50ms);
    }
    gui.ProcessFor(50ms);  // the queued report finds no controller
    EXPECT_TRUE(ev.data.empty());
}

}  // namespace

}  // namespace hid_controller_test
