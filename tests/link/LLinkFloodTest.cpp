// A peer that sends faster than the owner handles frames: what waits in the
// link is bounded, the oldest input goes first and is counted, and a link
// that keeps overflowing reports itself broken once.

#include <gtest/gtest.h>

#include <thread>

#include "LNet.h"
#include "LinkTestSupport.h"
#include "QueuedMessageTarget.h"

namespace l_link_flood_test {

using namespace std::chrono_literals;
using linktest::Reply;
using linktest::Request;

namespace {

class LinkFlood : public testing::Test {
  protected:
    LinkFlood() {
        link.SetKeepAliveOff(true);
        link.SetKeepAliveInterval(60'000);
        link.SetTimeout(60'000);
    }
    ~LinkFlood() override { link.Close(); }

    void Open() {
        ASSERT_TRUE(link.Open());
        link.SendFrameEx(Request(0x40), false);  // frame mode, one request in flight
        ASSERT_TRUE(writer.WaitForCount(1, 3s));
    }
    void HandIn(const BSTM& bytes) {
        link.OnData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    // The worker catches up without posting anything: poll.
    bool CaughtUp() {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (link.RxPending() != 0 || link.IsBusy()) {
            if (std::chrono::steady_clock::now() > end) return false;
            gui.ProcessFor(1ms);
        }
        return true;
    }

    platform::QueuedMessageTarget gui;
    linktest::RecordingOwner owner;
    linktest::RecordingWriter writer;
    LNetProc link{owner, gui, writer};
    const BSTM level = Reply(0x40, BSTM(42, 0x11));  // a level reply, 50 bytes
};

TEST_F(LinkFlood, WaitingInputIsBoundedAndAFloodBreaksTheLinkOnce) {
    Open();
    BSTM burst;
    for (int i = 0; i < 100; ++i) burst.insert(burst.end(), level.begin(), level.end());
    // The owner handles nothing meanwhile: the worker waits in its first
    // delivery while another thread hands in 2 MB of well-formed frames.
    constexpr int kBursts = 400;
    std::thread flooder([&] {
        for (int i = 0; i < kBursts; ++i) HandIn(burst);
    });
    flooder.join();
    const std::size_t total = burst.size() * kBursts;
    EXPECT_LE(link.RxPending(), LLink::kRxPendingMax);
    EXPECT_GE(link.RxDropped(), total - LLink::kRxPendingMax - LLink::kRxChunk);

    ASSERT_TRUE(gui.ProcessUntil([&] { return !owner.errors.empty(); }, 10s));
    EXPECT_EQ(owner.errors[0].code, kLinkErrorOverflow);
    ASSERT_TRUE(CaughtUp());
    // Only what the bound kept was handed to the owner, and the frames that
    // survived the cut are whole.
    EXPECT_LE(owner.frames.size(), (LLink::kRxPendingMax + 2 * LLink::kRxChunk) / level.size());
    for (const auto& f : owner.frames) EXPECT_EQ(f.bytes, level);

    // A second flood is not reported again.
    for (std::size_t i = 0; i * burst.size() < LLink::kOverflowBreakBytes; ++i) HandIn(burst);
    ASSERT_TRUE(CaughtUp());
    gui.ProcessFor(20ms);
    EXPECT_EQ(owner.errors.size(), 1u);
}

TEST_F(LinkFlood, ABurstTheWorkerCatchesUpWithLosesItsOldestBytesButNotTheLink) {
    Open();
    // Twice the bound in one hand-in, then a reply: the oldest bytes go, the
    // reply at the end arrives whole, and nothing is reported.
    BSTM big(2 * LLink::kRxPendingMax, 0x55);
    big.insert(big.end(), level.begin(), level.end());
    HandIn(big);
    EXPECT_EQ(link.RxDropped(), LLink::kRxPendingMax + level.size());
    ASSERT_TRUE(CaughtUp());
    ASSERT_EQ(owner.frames.size(), 1u);
    EXPECT_EQ(owner.frames[0].bytes, level);

    // A few more such bursts are still no flood.
    for (int i = 0; i < 4; ++i) {
        link.SendFrameEx(Request(0x40), false);
        ASSERT_TRUE(writer.WaitForCount(std::size_t(2 + i), 3s));  // out: its answer may come
        HandIn(big);
        ASSERT_TRUE(CaughtUp());
    }
    gui.ProcessFor(20ms);
    EXPECT_TRUE(owner.errors.empty());
    EXPECT_EQ(owner.frames.size(), 5u);
}

}  // namespace

}  // namespace l_link_flood_test
