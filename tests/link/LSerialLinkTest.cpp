// The real serial link (LCommProc on a termios port) against the simulated
// device on a pseudo-terminal.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "DeviceSim.h"
#include "LCmd.h"
#include "LComm.h"
#include "LSerialCommPort.h"
#include "LinkTestSupport.h"
#include "PtyDevice.h"
#include "QueuedMessageTarget.h"

namespace l_serial_link_test {

using namespace std::chrono_literals;
using devsim::DeviceSim;
using devsim::Fault;
using devsim::PtyDevice;
using Clock = std::chrono::steady_clock;

namespace {

using linktest::FrameOf;

// Reads the whole parameter image the way the main window's reply handlers
// do: each reply sends the next request from inside the delivery.
class ReadHost : public linktest::RecordingOwner {
  public:
    LLinkSend* link = nullptr;
    unit::Image image{};
    bool done = false;

    void Send(const LCmd& packet) { link->SendFrameEx(FrameOf(packet), true); }
    void OnLinkFrame(LLinkId id, const LLinkAnswer& answer) override {
        RecordingOwner::OnLinkFrame(id, answer);
        const LCmd& reply = answer.reply;
        if (reply.code == mcs::Connect) {
            Send(CM_MCS_CMD(1, mcs::Identify));
        } else if (reply.code == mcs::Identify) {
            Send(CM_MCS_CMD(1, mcs::NextChunk, 0));
        } else if (reply.code == mcs::ReadDump && !reply.data.empty()) {
            const std::uint8_t c = reply.data[0];
            for (std::size_t i = 1; i < reply.data.size() && 50u * c + i - 1 < image.size(); ++i)
                image[50u * c + i - 1] = reply.data[i];
            if (c < 27)
                Send(CM_MCS_CMD(1, mcs::NextChunk, static_cast<std::uint8_t>(c + 1)));
            else
                done = true;
        }
    }
};

class PtySerialLink : public testing::Test {
  protected:
    PtySerialLink() : pty(device), port(pty.SlavePath()), link(host, gui, port) {
        // The device's state is shared with the pty thread from here on.
        pty.WithDevice([](DeviceSim& d) { d.image[unit::kPresetName] = 'Q'; });  // not the default
        host.link = &link;
        link.SetKeepAliveOff(true);
    }
    ~PtySerialLink() override { link.Close(); }

    bool OpenLink(int baud = 115200) {
        if (!pty.IsOpen()) return false;
        return link.Open(1, baud, 8, 0, 0);
    }
    // Runs the posted calls until pred holds; pred is also looked at between
    // calls, for state the worker changes without posting.
    bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit = 5s) {
        const auto end = Clock::now() + limit;
        while (!pred()) {
            if (Clock::now() >= end) return false;
            gui.ProcessFor(5ms);
        }
        return true;
    }

    DeviceSim device;
    PtyDevice pty;
    LSerialCommPort port;
    platform::QueuedMessageTarget gui;
    ReadHost host;
    LCommProc link;
};

TEST_F(PtySerialLink, ReadsTheWholeImageRequestByRequest) {
    ASSERT_TRUE(OpenLink());
    link.SetTimeout(2000);
    host.Send(CM_MCS_CMD(1, mcs::Connect));
    ASSERT_TRUE(WaitFor([&] { return host.done || !host.errors.empty(); }));
    ASSERT_TRUE(host.done);
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(host.image, pty.WithDevice([](DeviceSim& d) { return d.image; }));
    // Connect, identify and 28 chunks: one traffic line per hand-over and
    // per delivered frame, in order.
    ASSERT_EQ(host.frames.size(), 30u);
    ASSERT_TRUE(WaitFor([&] { return host.comReads.size() == 30u; }, 1s));
    ASSERT_EQ(host.comWrites.size(), 30u);
    EXPECT_EQ(host.comWrites[0], FrameOf(CM_MCS_CMD(1, mcs::Connect)));
    EXPECT_EQ(host.comReads[1], host.frames[1].bytes);
}

TEST_F(PtySerialLink, RepliesSplitAcrossReadsAreReassembled) {
    pty.SetChunking(3, 1ms);  // each reply arrives in pieces of three bytes
    ASSERT_TRUE(OpenLink());
    link.SetTimeout(2000);
    pty.Inject({0x55, 0xAA});  // line noise before the first request is dropped
    host.Send(CM_MCS_CMD(1, mcs::Connect));
    ASSERT_TRUE(WaitFor([&] { return host.done || !host.errors.empty(); }, 10s));
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(host.image, pty.WithDevice([](DeviceSim& d) { return d.image; }));
}

TEST_F(PtySerialLink, APacedDeviceAnswersRequestsThatFollowAtOnceAndLater) {
    // On a paced line the device listens actively for a moment after each
    // answer: the read's requests follow their replies at once, the last one
    // comes after that moment, and the device stops cleanly while listening.
    pty.SetLinePacing(115200);
    ASSERT_TRUE(OpenLink());
    link.SetTimeout(2000);
    host.Send(CM_MCS_CMD(1, mcs::Connect));
    ASSERT_TRUE(WaitFor([&] { return host.done || !host.errors.empty(); }));
    ASSERT_TRUE(host.done);
    EXPECT_EQ(host.image, pty.WithDevice([](DeviceSim& d) { return d.image; }));
    std::this_thread::sleep_for(20ms);
    host.Send(CM_MCS_CMD(1, mcs::KeepAlive));
    ASSERT_TRUE(WaitFor([&] { return host.frames.size() == 31u; }));
    EXPECT_TRUE(host.errors.empty());
    host.Send(CM_MCS_CMD(1, mcs::KeepAlive));  // answered while the test ends
}

TEST_F(PtySerialLink, ASilentDeviceEndsInNoReplyAfterTheResends) {
    pty.WithDevice([](DeviceSim& d) { d.SetFault(Fault::Silent); });
    ASSERT_TRUE(OpenLink());
    link.SetTimeout(100);
    link.SetMaxRetries(2);
    const auto start = Clock::now();
    host.Send(CM_MCS_CMD(7, mcs::Connect));
    ASSERT_TRUE(WaitFor([&] { return !host.errors.empty(); }, 3s));
    const auto took = Clock::now() - start;
    EXPECT_EQ(host.errors[0].code, kLinkErrorNoReply);
    EXPECT_EQ(host.errors[0].argument, 7);  // the device ID of the abandoned request
    EXPECT_GE(took, 290ms);
    // Written once and resent twice, every time whole.
    const std::size_t frameSize = FrameOf(CM_MCS_CMD(7, mcs::Connect)).size();
    ASSERT_TRUE(WaitFor([&] { return pty.BytesReceived() >= 3 * frameSize; }, 1s));
    EXPECT_EQ(pty.BytesReceived(), 3 * frameSize);
    EXPECT_TRUE(link.IsRunning());  // no reply is no port failure
}

TEST_F(PtySerialLink, APortThatVanishesEndsTheWorkerWithThePortError) {
    ASSERT_TRUE(OpenLink());
    link.SetTimeout(60000);                    // only the port can end this wait
    host.Send(CM_MCS_CMD(1, mcs::KeepAlive));  // acknowledged, nothing follows
    ASSERT_TRUE(WaitFor([&] { return host.frames.size() == 1; }));
    pty.Vanish();
    ASSERT_TRUE(WaitFor([&] { return !host.errors.empty(); }, 2s));
    EXPECT_EQ(host.errors[0].code, kLinkErrorPortEvents);
    ASSERT_TRUE(WaitFor([&] { return !link.IsRunning(); }, 2s));
    const auto start = Clock::now();
    link.Close();
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(host.errors.size(), 1u);
}

TEST_F(PtySerialLink, CloseWakesAWorkerInALongWait) {
    ASSERT_TRUE(OpenLink());
    link.SetTimeout(60000);
    host.Send(CM_MCS_CMD(1, mcs::KeepAlive));  // acknowledged, nothing follows
    ASSERT_TRUE(WaitFor([&] { return host.frames.size() == 1; }));
    const auto start = Clock::now();
    link.Close();
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_FALSE(link.IsRunning());
}

TEST_F(PtySerialLink, AReplyAtAnotherRateGoesUnhandled) {
    ASSERT_TRUE(OpenLink(57600));
    link.SetTimeout(2000);
    host.Send(CM_MCS_CMD(1, mcs::Connect));
    ASSERT_TRUE(WaitFor([&] { return !host.altBaudFrames.empty(); }));
    EXPECT_TRUE(host.frames.empty());
    EXPECT_EQ(host.altBaudFrames[0].bytes, DeviceSim::BuildReply(1, mcs::Connect, {}));
}

TEST_F(PtySerialLink, TheKeepAliveGoesOutOnAnIdlePortAndSetsTwoSeconds) {
    link.SetKeepAliveInterval(50);
    link.SetKeepAliveOff(false);
    ASSERT_TRUE(OpenLink());
    ASSERT_TRUE(WaitFor([&] { return !host.frames.empty(); }, 3s));
    ASSERT_FALSE(host.comWrites.empty());
    EXPECT_EQ(host.comWrites[0], (BSTM{0x10, 0x02, 0x00, 0x01, 0x01, 0x12, 0x10, 0x03, 0x13}));
    EXPECT_EQ(link.GetTimeout(), 2000u);
}

TEST_F(PtySerialLink, AnIdleLinkGetsOneKeepAlivePerInterval) {
    // The silence time-out of the serial keep-alive and the keep-alive period
    // are both 2 s, and the tick reaches the link through the GUI thread: an
    // answered keep-alive must not also be resent by the silence meanwhile.
    link.SetKeepAliveOff(false);
    ASSERT_TRUE(OpenLink());
    const auto keepAlives = [&] {
        return pty.WithDevice([](DeviceSim& d) {
            return std::count_if(d.requests.begin(), d.requests.end(),
                                 [](const BSTM& r) { return r.size() > 5 && r[5] == 0x12; });
        });
    };
    ASSERT_TRUE(WaitFor([&] { return !host.frames.empty(); }, 5s));  // first one answered
    ASSERT_EQ(keepAlives(), 1);
    // A window busy for longer than the period: the next tick waits in its
    // queue, and the line stays quiet until the window takes it.
    std::this_thread::sleep_for(2600ms);
    EXPECT_EQ(keepAlives(), 1);
    ASSERT_TRUE(WaitFor([&] { return keepAlives() >= 2; }, 5s));
    gui.ProcessFor(100ms);
    EXPECT_EQ(keepAlives(), 2);
}

TEST(PtySerialLinkOpen, RefusesWhatIsNoFreeTerminal) {
    DeviceSim device;
    PtyDevice pty(device);
    ASSERT_TRUE(pty.IsOpen());
    platform::QueuedMessageTarget gui;
    linktest::RecordingOwner host;
    struct Case {
        const char* what;
        std::string path;
        int portNumber, baud;
    };
    LSerialCommPort first(pty.SlavePath());
    LCommProc holder(host, gui, first);
    ASSERT_TRUE(holder.Open(1, 115200, 8, 0, 0));
    const Case cases[] = {
        {"absent device", "/dev/no-such-port", 1, 115200},
        {"no terminal", "/dev/null", 1, 115200},
        {"held by another link", pty.SlavePath(), 1, 115200},
        {"port number 0", pty.SlavePath(), 0, 115200},
        {"port number 99", pty.SlavePath(), 99, 115200},
        {"rate below 1200", pty.SlavePath(), 1, 600},
        {"rate above 128000", pty.SlavePath(), 1, 230400},
    };
    for (const auto& c : cases) {
        LSerialCommPort port(c.path);
        LCommProc link(host, gui, port);
        EXPECT_FALSE(link.Open(c.portNumber, c.baud, 8, 0, 0)) << c.what;
        EXPECT_FALSE(link.IsRunning()) << c.what;
    }
    holder.Close();
    // Released: the next link gets it.
    LSerialCommPort again(pty.SlavePath());
    LCommProc link(host, gui, again);
    EXPECT_TRUE(link.Open(1, 115200, 8, 0, 0));
    link.Close();
}

}  // namespace

}  // namespace l_serial_link_test
