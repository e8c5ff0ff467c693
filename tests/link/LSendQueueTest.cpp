/*
 * Tests the send queue that holds requests for the link. On an idle queue, Submit hands the first
 * frame straight out and marks the queue busy. While busy, submissions wait in order until Next
 * takes them, and Next on an empty queue clears busy. A non-urgent edit whose target key matches a
 * queued edit of the current run replaces it in place. Urgent frames are always appended.
 */
#include <gtest/gtest.h>

#include "LSendQueue.h"
#include "LinkTestSupport.h"

namespace l_send_queue_test {

using linktest::Request;

namespace {

// The 16-bit code goes low byte first, so 280 becomes 0x18, 0x01.
BSTM Gain(std::uint8_t ch, std::uint16_t code) {
    return Request(0x34,
                   {ch, static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code >> 8)});
}
BSTM Peq(std::uint8_t ch, std::uint8_t band, std::uint8_t gain) {
    return Request(0x33, {ch, band, gain, 0, 170, 0, 35, 0, 0});
}
BSTM Mix(std::uint8_t out, std::uint8_t in, std::uint8_t code) {
    return Request(0x41, {out, in, code, 1});
}
BSTM LinkMask(std::uint8_t ch, std::uint8_t mask) {
    return Request(0x3B, {ch, mask});
}

std::vector<BSTM> Contents(const LSendQueue& q) {
    std::vector<BSTM> out;
    for (std::size_t i = 0; i < q.Size(); ++i) out.push_back(q.At(i));
    return out;
}

// A queue with a request in flight.
LSendQueue Busy() {
    LSendQueue q;
    // Submit returns true only when the frame goes out at once and is not stored; the queue is
    // then busy, so later submissions in each test are queued.
    EXPECT_TRUE(q.Submit(Request(0x40), false));
    EXPECT_TRUE(q.Busy());
    return q;
}

TEST(SendQueue, IdleHandsOverAtOnceAndBusyQueues) {
    LSendQueue q;
    EXPECT_TRUE(q.Submit(Gain(4, 280), false));
    // The queue is already busy from the first hand-over, so this frame is stored and Submit
    // returns false.
    EXPECT_FALSE(q.Submit(Gain(5, 280), false));
    EXPECT_EQ(Contents(q), std::vector<BSTM>{Gain(5, 280)});
    EXPECT_EQ(q.Next(), Gain(5, 280));
    EXPECT_TRUE(q.Busy());
    // Only an empty Next leaves the busy state.
    EXPECT_EQ(q.Next(), std::nullopt);
    EXPECT_FALSE(q.Busy());
}

TEST(SendQueue, ARunOfEditsOfOneTargetKeepsOnlyTheNewestInTheFirstsPlace) {
    LSendQueue q = Busy();
    q.Submit(Gain(4, 100), false);    // B
    q.Submit(Gain(4, 200), false);    // C replaces B
    q.Submit(Peq(4, 0, 130), false);  // D
    EXPECT_EQ(Contents(q), (std::vector<BSTM>{Gain(4, 200), Peq(4, 0, 130)}));
}

TEST(SendQueue, EditsOfDifferentTargetsAreAllKept) {
    // Comparing the code alone would drop the first gain edit: the device
    // would never get channel 4's gain.
    LSendQueue q = Busy();
    q.Submit(Gain(4, 100), false);
    q.Submit(Gain(5, 100), false);
    q.Submit(Peq(4, 1, 130), false);
    q.Submit(Peq(4, 2, 130), false);
    q.Submit(Peq(5, 2, 130), false);
    q.Submit(Mix(4, 0, 7), false);
    q.Submit(Mix(4, 1, 7), false);
    q.Submit(Mix(5, 1, 7), false);
    EXPECT_EQ(q.Size(), 8u);
    // ... while the same band or the same crosspoint again is replaced.
    q.Submit(Mix(5, 1, 9), false);
    EXPECT_EQ(q.Size(), 8u);
    EXPECT_EQ(q.At(7), Mix(5, 1, 9));
}

TEST(SendQueue, UrgentFramesAreAppendedNeverReplacedAndBreakARun) {
    LSendQueue q = Busy();
    q.Submit(Gain(4, 100), false);      // B
    q.Submit(LinkMask(4, 0x3), true);   // U, urgent
    q.Submit(LinkMask(4, 0x1), false);  // V: neither B's target nor after B
    EXPECT_EQ(Contents(q), (std::vector<BSTM>{Gain(4, 100), LinkMask(4, 0x3), LinkMask(4, 0x1)}));

    LSendQueue u = Busy();
    u.Submit(Request(0x29, {0}), true);
    // Identical urgent frames are never merged, so both stay.
    u.Submit(Request(0x29, {0}), true);
    EXPECT_EQ(u.Size(), 2u);
}

TEST(SendQueue, AfterTheWaitingFrameWentOutTheNextEditIsAppended) {
    LSendQueue q = Busy();
    q.Submit(Gain(4, 100), false);
    // The waiting edit has gone out, so 200 starts a new entry, which 300 then replaces.
    EXPECT_EQ(q.Next(), Gain(4, 100));
    q.Submit(Gain(4, 200), false);
    q.Submit(Gain(4, 300), false);
    EXPECT_EQ(Contents(q), std::vector<BSTM>{Gain(4, 300)});
}

TEST(SendQueue, PollsMergeButDifferentReadsNever) {
    LSendQueue q = Busy();
    q.Submit(Request(0x40), false);
    q.Submit(Request(0x40), false);
    EXPECT_EQ(q.Size(), 1u);
    q.Submit(Request(0x27, {3}), false);
    q.Submit(Request(0x27, {4}), false);
    // The two polls merged into one, while the 0x27 reads of indices 3 and 4 stay apart, making
    // three entries.
    EXPECT_EQ(q.Size(), 3u);
}

TEST(SendQueue, TargetKeys) {
    EXPECT_EQ(LSendQueue::TargetKey(Gain(4, 1)), LSendQueue::TargetKey(Gain(4, 2)));
    EXPECT_NE(LSendQueue::TargetKey(Gain(4, 1)), LSendQueue::TargetKey(Gain(5, 1)));
    EXPECT_NE(LSendQueue::TargetKey(Peq(4, 1, 0)), LSendQueue::TargetKey(Peq(4, 2, 0)));
    // The leading bytes are the same, but the different request code gives a different key.
    EXPECT_NE(LSendQueue::TargetKey(Gain(4, 1)), LSendQueue::TargetKey(Request(0x36, {4, 1})));
    // For 0x15 the first payload byte is not part of the key.
    EXPECT_EQ(LSendQueue::TargetKey(Request(0x15, {1})), LSendQueue::TargetKey(Request(0x15, {2})));
}

}  // namespace

}  // namespace l_send_queue_test
