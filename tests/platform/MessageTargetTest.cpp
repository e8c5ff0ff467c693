#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "MessageTarget.h"
#include "QueuedMessageTarget.h"

namespace message_target_test {

using namespace std::chrono_literals;
using platform::QueuedMessageTarget;
using platform::SendCanceller;
using platform::SendResult;

TEST(MessageTarget, PostRunsOnTargetThreadInOrder) {
    QueuedMessageTarget gui;
    std::vector<int> order;
    std::thread::id ranOn;
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i)
            gui.Post([&, i] {
                order.push_back(i);
                ranOn = std::this_thread::get_id();
            });
    });
    worker.join();
    EXPECT_TRUE(order.empty());  // nothing runs until the GUI thread pumps
    gui.ProcessPending();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(MessageTarget, SendBlocksUntilTheTargetRanTheCall) {
    QueuedMessageTarget gui;
    SendCanceller canceller;
    std::atomic<bool> returned{false};
    int value = 0;
    std::thread worker([&] {
        EXPECT_EQ(gui.Send([&] { value = 42; }, canceller), SendResult::Delivered);
        returned = true;
    });
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(returned.load());
    EXPECT_TRUE(gui.ProcessUntil([&] { return value == 42; }, 5s));
    worker.join();
    EXPECT_TRUE(returned.load());
}

TEST(MessageTarget, SendOnTargetThreadRunsAtOnce) {
    QueuedMessageTarget gui;
    SendCanceller canceller;
    bool ran = false;
    EXPECT_EQ(gui.Send([&] { ran = true; }, canceller), SendResult::Delivered);
    EXPECT_TRUE(ran);
}

TEST(MessageTarget, CancelReleasesABlockedSenderAndTheCallNeverRuns) {
    // The closing link's case: the worker waits in a delivery the GUI thread
    // is not going to run (it is busy closing the link). Cancel must free it.
    QueuedMessageTarget gui;
    SendCanceller canceller;
    std::atomic<bool> ran{false};
    std::atomic<int> result{-1};
    std::thread worker(
        [&] { result = static_cast<int>(gui.Send([&] { ran = true; }, canceller)); });
    std::this_thread::sleep_for(20ms);
    canceller.Cancel();
    worker.join();  // would hang without the cancel
    EXPECT_EQ(result.load(), static_cast<int>(SendResult::Cancelled));
    gui.ProcessPending();  // the stale call is dequeued later and must do nothing
    EXPECT_FALSE(ran.load());
    // Once cancelled, further sends return at once until Reset.
    EXPECT_EQ(gui.Send([&] { ran = true; }, canceller), SendResult::Cancelled);
    canceller.Reset();
    EXPECT_EQ(gui.Send([&] { ran = true; }, canceller), SendResult::Delivered);
    EXPECT_TRUE(ran.load());
}

TEST(MessageTarget, CancelWaitsForACallAlreadyRunning) {
    // A call that the GUI thread has started is finished before the sender
    // returns, so the sender's buffers stay valid while the handler reads them.
    QueuedMessageTarget gui;
    SendCanceller canceller;
    std::atomic<bool> inCall{false}, callDone{false};
    std::atomic<int> result{-1};
    std::thread worker([&] {
        result = static_cast<int>(gui.Send(
            [&] {
                inCall = true;
                std::this_thread::sleep_for(50ms);
                callDone = true;
            },
            canceller));
        EXPECT_TRUE(callDone.load());
    });
    std::thread closer([&] {
        while (!inCall) std::this_thread::sleep_for(1ms);
        canceller.Cancel();
    });
    EXPECT_TRUE(gui.ProcessUntil([&] { return callDone.load(); }, 5s));
    worker.join();
    closer.join();
    EXPECT_EQ(result.load(), static_cast<int>(SendResult::Delivered));
}

TEST(MessageTarget, DroppedCallOutlivesItsCanceller) {
    QueuedMessageTarget gui;
    bool ran = false;
    {
        auto canceller = std::make_unique<SendCanceller>();
        std::thread worker([&] { gui.Send([&] { ran = true; }, *canceller); });
        std::this_thread::sleep_for(10ms);
        canceller->Cancel();
        worker.join();
    }  // canceller and its link are gone; the queued call is still pending
    gui.ProcessPending();
    EXPECT_FALSE(ran);
}

}  // namespace message_target_test
