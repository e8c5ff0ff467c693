// The link core against the simulated device over the in-memory medium.

#include <gtest/gtest.h>

#include <map>

#include "DeviceSim.h"
#include "LCmd.h"
#include "LComm.h"
#include "LNet.h"
#include "LUnitPackets.h"
#include "LUsb.h"
#include "LinkTestSupport.h"
#include "MemoryMedium.h"
#include "QueuedMessageTarget.h"

namespace l_link_sim_test {

using namespace std::chrono_literals;
using devsim::DeviceSim;
using devsim::Fault;
using devsim::MemoryMedium;

namespace {

using linktest::FrameOf;

// A host that runs the connect and read chain the way the main window's
// reply handlers do: each reply sends the next request from inside the
// delivery.
class ChainHost : public linktest::RecordingOwner {
  public:
    // Set by each test once the link exists; Send dereferences it, so it must be assigned before
    // Start.
    LLinkSend* link = nullptr;
    // Zero-initialised and filled only from chunk replies, so comparing it with the device's image
    // shows that every chunk arrived and landed in place.
    unit::Image image{};
    bool done = false;
    // When false the chain ends at the status reply, so only connect, identify and status go out:
    // three requests and three frames.
    bool fullRead = true;
    // The device ID of each delivered reply, in arrival order, so a test can see IDs passed
    // through unjudged.
    std::vector<std::uint8_t> replyIds;

    void Start() { Send(CM_MCS_CMD(1, mcs::Connect)); }
    void Send(const LCmd& packet) { link->SendFrameEx(FrameOf(packet), true); }

    // Each reply sends the next request from inside its own delivery, so the chain keeps one
    // request outstanding; a reply delivered twice would send two next requests and double every
    // later step.
    void OnLinkFrame(LLinkId id, const LLinkAnswer& answer) override {
        RecordingOwner::OnLinkFrame(id, answer);
        const LCmd& reply = answer.reply;
        replyIds.push_back(reply.deviceId);
        switch (reply.code) {
            case mcs::Connect:
                Send(CM_MCS_CMD(1, mcs::Identify));
                break;
            case mcs::Identify:
                Send(CM_MCS_CMD(1, mcs::ReadUnitStatus));
                break;
            case mcs::ReadUnitStatus:
                if (!fullRead) {
                    done = true;
                    break;
                }
                // The one chain request handed over with false as the second argument; the chain
                // still moves on only when its reply arrives.
                link->SendFrameEx(FrameOf(CM_MCS_CMD(1, mcs::ReadPresetFlags)), false);
                break;
            case mcs::ReadPresetFlags:
                Send(CM_MCS_CMD(1, mcs::PresetListStart));
                break;
            case mcs::PresetListStart:
                Send(CM_MCS_CMD(1, mcs::ReadPresetName, 0));
                break;
            case mcs::ReadPresetName:
                // Names 0 to 28 each ask for the next index, and name 29 moves on to chunk 0: 30
                // name requests in all.
                if (reply.data.at(0) < 29)
                    Send(CM_MCS_CMD(1, mcs::ReadPresetName, reply.data[0] + 1));
                else
                    Send(CM_MCS_CMD(1, mcs::NextChunk, 0));
                break;
            case mcs::ReadDump: {
                const std::uint8_t c = reply.data.at(0);
                // Byte i of chunk c's data (after the index byte) goes to offset 50 * c + i - 1,
                // so chunk 2's first data byte lands at offset 100.
                for (std::size_t i = 1; i < reply.data.size(); ++i)
                    image[50u * c + i - 1] = reply.data[i];
                // Chunks 0 to 27: the chain ends after 28 chunks.
                if (c < 27)
                    Send(CM_MCS_CMD(1, mcs::NextChunk, static_cast<std::uint8_t>(c + 1)));
                else
                    done = true;
                break;
            }
            default:
                break;
        }
    }
};

class SimLink : public testing::Test {
  protected:
    SimLink() {
        device.image[unit::kPresetName] = 'Z';  // not the default image
        // The medium hands the device's bytes to the link's OnData, as a socket read would.
        medium.Connect([this](const std::uint8_t* b, std::size_t n) {
            link.OnData(b, static_cast<std::uint32_t>(n));
        });
        host.link = &link;
        link.SetKeepAliveOff(true);
        link.SetTimeout(2000);  // no resends unless a test asks for them
        link.SetMaxRetries(3);
    }
    // Runs before the members are destroyed, in reverse order of declaration: the link first, the
    // device last.
    ~SimLink() override {
        link.Close();
        medium.Disconnect();
    }
    // Stops early on the first error so that a failing test does not wait out the whole limit; it
    // passes only if the chain finished.
    bool RunChain(std::chrono::milliseconds limit = 5s) {
        host.Start();
        return gui.ProcessUntil([&] { return host.done || !host.errors.empty(); }, limit) &&
               host.done;
    }

    // The order matters: the medium refers to the device, and the link refers to the host, the GUI
    // target and the medium, so each of these is built before anything that uses it.
    DeviceSim device;
    MemoryMedium medium{device};
    platform::QueuedMessageTarget gui;
    ChainHost host;
    LNetProc link{host, gui, medium};
};

TEST_F(SimLink, ReadsTheWholeDeviceOneRequestAtATime) {
    ASSERT_TRUE(link.Open());
    ASSERT_TRUE(RunChain());
    EXPECT_EQ(host.image, medium.WithDevice([](DeviceSim& d) { return d.image; }));
    // Exactly one reply per request, nothing resent: 5 + 30 names + 28 chunks.
    EXPECT_EQ(host.frames.size(), 63u);
    // The device saw exactly as many requests as replies were delivered, so nothing was written
    // twice.
    EXPECT_EQ(medium.WithDevice([](DeviceSim& d) { return d.requests.size(); }), 63u);
    EXPECT_TRUE(host.errors.empty());
}

struct FaultCase {
    const char* name;
    Fault fault;
};
// Lets gtest print a failing parameter by its name instead of its raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class SimLinkFaults : public SimLink, public testing::WithParamInterface<FaultCase> {};

TEST_P(SimLinkFaults, AMisbehavingAnswerIsRecoveredByTheResend) {
    // Keeps each fault case to the three-request chain.
    host.fullRead = false;
    link.SetTimeout(300);
    medium.WithDevice([&](DeviceSim& d) {
        // 30 ms is well within the 300 ms time-out, so a fault that is not a loss is recovered
        // without waiting for the time-out.
        d.delay = 30ms;  // Late: within the time-out
        d.SetFault(GetParam().fault, 1);
    });
    ASSERT_TRUE(link.Open());
    ASSERT_TRUE(RunChain()) << host.errors.size() << " errors";
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(host.frames.size(), 3u);  // connect, identify, status: each once
}

// The generator names each instance after its case; gtest accepts only letters, digits and
// underscores here, hence the underscores.
INSTANTIATE_TEST_SUITE_P(Link, SimLinkFaults,
                         testing::Values(FaultCase{"silent", Fault::Silent},
                                         FaultCase{"late", Fault::Late},
                                         FaultCase{"garbage", Fault::Garbage},
                                         FaultCase{"noise_before", Fault::NoiseBefore},
                                         FaultCase{"half_frame", Fault::HalfFrame}),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                             return info.param.name;
                         });

TEST_F(SimLink, ADeviceSlowerThanTheTimeOutStillGetsOneRequestPerStep) {
    // The connect and its resend are both answered late: the answer to the
    // copy repeats the first one and must not run the chain a second time
    // (each late copy would otherwise double every later step).
    link.SetTimeout(80);
    medium.WithDevice([](DeviceSim& d) {
        // Each late answer comes after the 80 ms time-out, so the connect is written again before
        // its first answer arrives.
        d.delay = 130ms;
        d.SetFault(Fault::Late, 2);
    });
    ASSERT_TRUE(link.Open());
    ASSERT_TRUE(RunChain(10s));
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(host.frames.size(), 63u);  // one step per request
    const auto requests = medium.WithDevice([](DeviceSim& d) { return d.requests; });
    std::map<int, int> perCode;
    // Byte 5 is the request code; counting per code shows that no step of the chain was doubled.
    for (const BSTM& r : requests) ++perCode[r[5]];
    EXPECT_EQ(perCode[mcs::ReadPresetName], 30);
    EXPECT_EQ(host.image, medium.WithDevice([](DeviceSim& d) { return d.image; }));
}

TEST_F(SimLink, ADroppedLinkEndsInNoReply) {
    medium.WithDevice([](DeviceSim& d) { d.SetFault(Fault::DropLink); });
    // A short time-out so that the retries run out quickly once the link is gone.
    link.SetTimeout(20);
    ASSERT_TRUE(link.Open());
    host.Start();
    ASSERT_TRUE(gui.ProcessUntil([&] { return !host.errors.empty(); }, 3s));
    EXPECT_EQ(host.errors[0].code, kLinkErrorNoReply);
    EXPECT_EQ(host.errors[0].link, link.Id());
    EXPECT_TRUE(medium.LinkDropped());
    EXPECT_TRUE(host.frames.empty());
}

TEST_F(SimLink, AReplyFromAnotherDeviceIsDeliveredWithItsId) {
    // The link does not judge device IDs; the main window does.
    host.fullRead = false;
    medium.WithDevice([](DeviceSim& d) { d.SetFault(Fault::ForeignId, 1); });
    ASSERT_TRUE(link.Open());
    ASSERT_TRUE(RunChain());
    // Only the first reply (the connect) carries the foreign ID; the link hands it on unchanged
    // and the chain goes on.
    EXPECT_EQ(host.replyIds, (std::vector<std::uint8_t>{0x63, 1, 1}));
}

TEST_F(SimLink, QuickEditsOfTwoChannelsBothReachTheDevice) {
    ASSERT_TRUE(link.Open());
    // Keeps a request in flight so the gain edits below queue behind it.
    link.SendFrameEx(FrameOf(CM_MCS_CMD(1, mcs::ReadLevels)), false);  // in flight
    // Five rounds of two channels: ten edits plus the levels request make 11 frames, and the last
    // round leaves gains of 240 and 241.
    for (std::uint16_t code = 200; code <= 240; code += 10) {
        link.SendFrameEx(FrameOf(CM_MCS_GAIN(1, 4, code)), false);
        link.SendFrameEx(FrameOf(CM_MCS_GAIN(1, 5, static_cast<std::uint16_t>(code + 1))), false);
    }
    // The busy flag falls on the worker with nothing posted: poll.
    const auto end = std::chrono::steady_clock::now() + 3s;
    // Polls until the link is idle and the medium has nothing pending, or until three seconds have
    // passed.
    while ((link.IsBusy() || !medium.WaitIdle(1ms)) && std::chrono::steady_clock::now() < end)
        gui.ProcessFor(1ms);
    ASSERT_FALSE(link.IsBusy());
    EXPECT_EQ(host.frames.size(), 11u);  // each edit went out once, no resend
    const auto gain = [&](int ch) {
        return medium.WithDevice([&](DeviceSim& d) {
            return unit::ReadU16(d.image, unit::RecordOffset(ch) + unit::kOutGain);
        });
    };
    EXPECT_EQ(gain(4), 240);
    EXPECT_EQ(gain(5), 241);
}

TEST(SimSerialLink, ConnectsThroughTheMemoryPortAndNoticesAnotherRate) {
    DeviceSim device;
    MemoryMedium medium{device};
    devsim::MemoryCommPort port{medium};
    platform::QueuedMessageTarget gui;
    ChainHost host;
    host.fullRead = false;
    LCommProc link{host, gui, port};
    host.link = &link;
    link.SetKeepAliveOff(true);
    ASSERT_TRUE(link.Open(3, 115200, 8, 0, 0));
    host.Start();
    ASSERT_TRUE(gui.ProcessUntil([&] { return host.done; }, 3s));
    // As many writes as the short chain has requests.
    EXPECT_EQ(host.comWrites.size(), 3u);
    // The device now answers at another rate: its reply to the keep-alive shows up among the
    // frames at the other rate, while the normal frame count stays at three.
    port.SetBaudRate(57600);
    link.SendFrameEx(FrameOf(CM_MCS_CMD(1, mcs::KeepAlive)), false);
    ASSERT_TRUE(gui.ProcessUntil([&] { return !host.altBaudFrames.empty(); }, 3s));
    EXPECT_EQ(host.frames.size(), 3u);
    link.Close();
}

TEST(SimUsbLink, ConnectsOverTheInlineMedium) {
    DeviceSim device;
    MemoryMedium medium{device, MemoryMedium::Mode::Inline};
    platform::QueuedMessageTarget gui;
    ChainHost host;
    LUsbProc link{host, gui, medium};
    host.link = &link;
    // The link is built first and the medium connected to it after, the same order as in the
    // fixture.
    medium.Connect([&](const std::uint8_t* b, std::size_t n) {
        link.OnData(b, static_cast<std::uint32_t>(n));
    });
    link.SetKeepAliveOff(true);
    ASSERT_TRUE(link.Open());
    host.Start();
    ASSERT_TRUE(gui.ProcessUntil([&] { return host.done; }, 5s));
    EXPECT_EQ(host.image, device.image);
    link.Close();
    medium.Disconnect();
}

}  // namespace

}  // namespace l_link_sim_test
