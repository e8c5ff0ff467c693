// The USB link through the HID controller and the fake HID device, against
// the simulated processor: frames go out as output reports, input reports
// come back through the controller's reader.

#include <gtest/gtest.h>

#include "DeviceSim.h"
#include "FakeHid.h"
#include "HidController.h"
#include "LCmd.h"
#include "LHidReport.h"
#include "LUsb.h"
#include "LinkTestSupport.h"
#include "QueuedMessageTarget.h"

namespace l_usb_hid_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The main window's part, in brief: the HID writer of the link's worker and
// the controller's input reports handed to the link.
class HidHost : public LLinkWriter {
  public:
    HidHost() {
        path = backend.Plug(sim);
        ctl.OnDeviceData = [this](platform::HidDevice&, std::uint8_t id, const std::uint8_t* d,
                                  std::size_t n) {
            const auto in = ostrel::TakeHidInputReport(id, d, n);
            link.OnData(in.frame.data(), static_cast<std::uint32_t>(in.frame.size()));
        };
        ctl.DeviceChange();
        platform::HidDevicePtr out;
        EXPECT_TRUE(ctl.CheckOutByIndex(out, 0));
        std::lock_guard l(mutex);
        device = out;
    }
    ~HidHost() override { link.Close(); }

    void Write(const std::uint8_t* bytes, std::size_t count) override {
        platform::HidDevicePtr d;
        {
            std::lock_guard l(mutex);
            d = device;
        }
        ostrel::HidReport report;
        const auto n =
            ostrel::BuildHidOutputReport(bytes, count, d->Caps().outputReportLength, report);
        if (n > 0) d->WriteReport(report.data(), n);
    }
    std::vector<BSTM> Reports() { return backend.Reports(path); }

    platform::QueuedMessageTarget gui;
    devsim::DeviceSim sim;
    devsim::FakeHidBackend backend;
    std::string path;
    platform::HidController ctl{backend, gui};
    std::mutex mutex;
    platform::HidDevicePtr device;
    linktest::RecordingOwner owner;
    LUsbProc link{owner, gui, *this};
};

BSTM FrameOf(std::uint8_t code) {
    return LCmd::BuildFrame(LCmd(1, code), kFrameFull);
}

TEST(UsbHidLink, RequestAndReplyTravelAsReports) {
    HidHost h;
    h.link.SetKeepAliveOff(true);
    ASSERT_TRUE(h.link.Open());
    h.link.SendFrameEx(FrameOf(mcs::Connect), true);
    h.link.SendFrameEx(FrameOf(0x13), true);  // the identity request waits its turn
    ASSERT_TRUE(h.gui.ProcessUntil([&] { return h.owner.frames.size() == 2; }, 3s));
    // Each reply is exactly its frame, without the report's padding.
    EXPECT_EQ(h.owner.frames[0].bytes, devsim::DeviceSim::BuildReply(1, mcs::Connect, {}));
    EXPECT_EQ(h.owner.frames[1].bytes[5], 0x13);
    const auto reports = h.Reports();
    ASSERT_EQ(reports.size(), 2u);
    for (const auto& r : reports) EXPECT_EQ(r.size(), 65u);
}

TEST(UsbHidLink, ASilentDeviceIsGivenUpAfterFourMoreTimeouts) {
    HidHost h;
    h.sim.SetFault(devsim::Fault::Silent);
    h.link.SetKeepAliveOff(true);
    h.link.SetTimeout(30);
    h.link.SetMaxRetries(3);
    ASSERT_TRUE(h.link.Open());
    const auto sent = Clock::now();
    h.link.SendFrameEx(FrameOf(0x2C), true);
    ASSERT_TRUE(h.gui.ProcessUntil([&] { return !h.owner.errors.empty(); }, 3s));
    const auto after = Clock::now() - sent;
    EXPECT_EQ(h.owner.errors[0].code, kLinkErrorNoReply);
    EXPECT_EQ(h.owner.errors[0].argument, 1);
    EXPECT_EQ(h.Reports().size(), 4u);  // the request and three resends
    EXPECT_GE(after, 8 * 30ms);         // (3 + 5) silent time-outs
}

// An input report whose length byte no frame has (a start longer than any
// frame, padded to the report) answers the request in flight wrongly: the
// request goes again at once, as on the other links, and not after its
// time-out.
TEST(UsbHidLink, AnAnswerTooLongForAFrameIsResentAtOnce) {
    HidHost h;
    devsim::OddAnswer odd;
    odd.request = mcs::ReadUnitStatus;
    odd.occurrence = 1;
    odd.twist = devsim::Twist::TooLong;
    h.backend.WithDevice(h.path, [&](devsim::DeviceSim& d) { d.oddAnswer = odd; });
    h.link.SetKeepAliveOff(true);
    h.link.SetTimeout(60000);  // the test's limit ends long before
    h.link.SetMaxRetries(3);
    ASSERT_TRUE(h.link.Open());
    h.link.SendFrameEx(FrameOf(mcs::ReadUnitStatus), true);
    ASSERT_TRUE(h.gui.ProcessUntil([&] { return h.owner.frames.size() == 1; }, 20s));
    EXPECT_EQ(h.owner.frames[0].bytes[kFrameCodeAt], mcs::ReadUnitStatus);
    EXPECT_TRUE(h.owner.errors.empty());
    EXPECT_EQ(h.Reports().size(), 2u);  // the request and one resend
}

TEST(UsbHidLink, PullingTheDeviceOutEndsInNoReply) {
    HidHost h;
    h.link.SetKeepAliveOff(true);
    h.link.SetTimeout(20);
    h.link.SetMaxRetries(1);
    ASSERT_TRUE(h.link.Open());
    h.link.SendFrameEx(FrameOf(mcs::Connect), true);
    ASSERT_TRUE(h.gui.ProcessUntil([&] { return h.owner.frames.size() == 1; }, 3s));
    bool unplugged = false;
    h.ctl.OnDeviceUnplug = [&](const platform::HidDevicePtr&) { unplugged = true; };
    h.backend.Unplug(h.path);
    ASSERT_TRUE(h.gui.ProcessUntil([&] { return unplugged; }, 3s));
    h.link.SendFrameEx(FrameOf(0x13), true);  // the write fails quietly
    ASSERT_TRUE(h.gui.ProcessUntil([&] { return !h.owner.errors.empty(); }, 3s));
    EXPECT_EQ(h.owner.errors[0].code, kLinkErrorNoReply);
    // Only connect requests reached the device (a loaded machine may have
    // resent it before its reply came); the request after the unplug did not.
    for (const BSTM& r : h.Reports()) {
        ASSERT_GT(r.size(), 6u);
        EXPECT_EQ(r[6], mcs::Connect);
    }
}

}  // namespace

}  // namespace l_usb_hid_test
