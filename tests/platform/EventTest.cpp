/*
 * Tests platform::Event as an auto-reset signal: Set latches it, and a successful Wait or WaitAny
 * clears it. Reset clears it without a wait. WaitAny returns the list position of a set event, or
 * kTimedOut. The thread tests check that a Set from another thread wakes a waiter, and that a
 * ping-pong handover loses no signal.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Event.h"

namespace event_test {

using platform::Event;
using namespace std::chrono_literals;

TEST(Event, AutoResetConsumesOneSignal) {
    Event e;
    e.Set();
    e.Set();  // a second Set before a wait does not count twice
    EXPECT_TRUE(e.Wait(0));
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    e.Reset();
    EXPECT_FALSE(e.Wait(10));
}

TEST(Event, WaitAnyReportsEarliestSignalledAndConsumesOnlyIt) {
    Event stop, tx, rx;
    rx.Set();
    tx.Set();
    // Both tx and rx are set, yet WaitAny returns 1, the position of tx, and leaves rx set for the
    // next call.
    EXPECT_EQ(Event::WaitAny({&stop, &tx, &rx}, 0), 1);
    EXPECT_FALSE(tx.IsSet());
    EXPECT_TRUE(rx.IsSet());
    EXPECT_EQ(Event::WaitAny({&stop, &tx, &rx}, 0), 2);
    EXPECT_EQ(Event::WaitAny({&stop, &tx, &rx}, 0), Event::kTimedOut);
}

TEST(Event, WaitAnyTimesOutAfterRoughlyTheTimeGiven) {
    Event a, b;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Event::WaitAny({&a, &b}, 30), Event::kTimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 30ms);
}

TEST(Event, WaitAnyWakesWhenAnotherThreadSets) {
    Event a, b;
    std::thread t([&] {
        std::this_thread::sleep_for(20ms);
        b.Set();
    });
    EXPECT_EQ(Event::WaitAny({&a, &b}, Event::kInfinite), 1);
    t.join();
}

TEST(Event, NoSignalIsLostBetweenManyThreads) {
    // A producer signals, a consumer waits; every signal handed over one by one
    // through a second event is seen.
    Event ping, pong;
    constexpr int kRounds = 2000;
    std::atomic<int> seen{0};
    std::thread consumer([&] {
        for (int i = 0; i < kRounds; ++i) {
            // The 5000 ms bound makes a lost signal fail the test instead of hanging it.
            ASSERT_EQ(Event::WaitAny({&ping}, 5000), 0);
            ++seen;
            pong.Set();
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        ping.Set();
        ASSERT_TRUE(pong.Wait(5000));
    }
    consumer.join();
    EXPECT_EQ(seen.load(), kRounds);
}

}  // namespace event_test
