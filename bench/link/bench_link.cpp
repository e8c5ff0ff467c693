// Request/reply round trips through the link core and the simulated device,
// beside the floor any two-thread hand-over pays: a bare condition-variable
// ping-pong. The link's round trip crosses the same two threads (GUI and
// worker) twice, so its time over the ping-pong's is the core's overhead.

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "DeviceSim.h"
#include "LCmd.h"
#include "LNet.h"
#include "MemoryMedium.h"
#include "QueuedMessageTarget.h"

namespace {

void BM_CondVarPingPong(benchmark::State& state) {
    std::mutex m;
    std::condition_variable toPeer, toMain;
    int turn = 0;  // 1: the peer's turn, 2: back to the main thread, -1: stop
    std::thread peer([&] {
        for (;;) {
            std::unique_lock l(m);
            toPeer.wait(l, [&] { return turn == 1 || turn < 0; });
            if (turn < 0) return;
            turn = 2;
            l.unlock();
            toMain.notify_one();
        }
    });
    for (auto _ : state) {
        {
            std::lock_guard l(m);
            turn = 1;
        }
        toPeer.notify_one();
        std::unique_lock l(m);
        toMain.wait(l, [&] { return turn == 2; });
        turn = 0;
    }
    {
        std::lock_guard l(m);
        turn = -1;
    }
    toPeer.notify_one();
    peer.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CondVarPingPong)->UseRealTime();

// Sends the next request from inside each reply's delivery, the way every
// multi-step exchange of the editor runs (connect, reads, transfers).
class ChainOwner : public LLinkOwner {
  public:
    LNetProc* link = nullptr;
    BSTM request;
    std::size_t frames = 0;
    void OnLinkFrame(LLinkId, const LLinkAnswer&) override {
        ++frames;
        link->SendFrameEx(request, false);
    }
    void OnLinkError(LLinkId, int, int) override {}
};

void LinkRoundTrips(benchmark::State& state, devsim::MemoryMedium::Mode mode) {
    devsim::DeviceSim device;
    device.recordRequests = false;
    devsim::MemoryMedium medium(device, mode);
    platform::QueuedMessageTarget gui;
    ChainOwner owner;
    LNetProc link(owner, gui, medium);
    owner.link = &link;
    owner.request = LCmd::BuildFrame(CM_MCS_CMD(1, mcs::KeepAlive), kFrameFull);
    medium.Connect([&](const std::uint8_t* b, std::size_t n) {
        link.OnData(b, static_cast<std::uint32_t>(n));
    });
    link.SetKeepAliveOff(true);
    link.SetTimeout(60'000);
    link.Open();
    link.SendFrameEx(owner.request, false);
    for (auto _ : state) {
        // One request/reply: the delivery of a reply runs here (the GUI
        // thread) and hands the next request to the worker.
        const std::size_t want = owner.frames + 1;
        gui.ProcessUntil([&] { return owner.frames >= want; }, std::chrono::seconds(5));
    }
    link.Close();
    medium.Disconnect();
    state.SetItemsProcessed(state.iterations());
}

// The link core alone: the medium answers every request with a fixed
// acknowledgement at once.
void BM_LinkRoundTripCannedReply(benchmark::State& state) {
    struct Echo : LLinkWriter {
        LLink* link = nullptr;
        const BSTM ack = devsim::DeviceSim::BuildReply(1, 0x01, {});
        void Write(const std::uint8_t*, std::size_t) override {
            link->OnData(ack.data(), static_cast<std::uint32_t>(ack.size()));
        }
    } echo;
    platform::QueuedMessageTarget gui;
    ChainOwner owner;
    LNetProc link(owner, gui, echo);
    echo.link = &link;
    owner.link = &link;
    owner.request = LCmd::BuildFrame(CM_MCS_CMD(1, mcs::KeepAlive), kFrameFull);
    link.SetKeepAliveOff(true);
    link.SetTimeout(60'000);
    link.Open();
    link.SendFrameEx(owner.request, false);
    for (auto _ : state) {
        const std::size_t want = owner.frames + 1;
        gui.ProcessUntil([&] { return owner.frames >= want; }, std::chrono::seconds(5));
    }
    link.Close();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinkRoundTripCannedReply)->UseRealTime();

void BM_LinkRoundTripInline(benchmark::State& state) {
    LinkRoundTrips(state, devsim::MemoryMedium::Mode::Inline);
}
BENCHMARK(BM_LinkRoundTripInline)->UseRealTime();

void BM_LinkRoundTripDeviceThread(benchmark::State& state) {
    LinkRoundTrips(state, devsim::MemoryMedium::Mode::Threaded);
}
BENCHMARK(BM_LinkRoundTripDeviceThread)->UseRealTime();

}  // namespace
