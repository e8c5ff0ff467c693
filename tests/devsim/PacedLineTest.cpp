// The simulated serial line's times, on made-up time points: the device's
// answer is timed from the moment its request was in, whenever the device's
// thread gets round to sending it.

#include <gtest/gtest.h>

#include "PacedLine.h"

namespace paced_line_test {

using devsim::PacedLine;
using namespace std::chrono_literals;

namespace {

constexpr auto kByte = std::chrono::nanoseconds(86'805);  // 10 bits at 115200 baud
const PacedLine::Clock::time_point t0 = PacedLine::Clock::time_point{} + 10s;

}  // namespace

TEST(PacedLine, AnAnswerLeavesAsItsRequestIsInNotWhenItIsSent) {
    PacedLine line;
    line.SetBaud(115200);
    ASSERT_EQ(line.ByteTime(), kByte);
    // A 62-byte coefficient packet seen at t0 is in 62 byte times later.
    const auto in = line.Receive(t0, 62);
    EXPECT_EQ(in, t0 + 62 * kByte);
    // Its 9-byte acknowledgement leaves from that moment: the device's thread
    // may come to it later, the line does not wait for it.
    const auto ack = line.Transmit(in, 9);
    ASSERT_EQ(ack.size(), 1u);
    EXPECT_EQ(ack[0].count, 9u);
    EXPECT_EQ(ack[0].out, t0 + 71 * kByte);
}

TEST(PacedLine, BytesQueueBehindTheBytesStillOnTheirWire) {
    PacedLine line;
    line.SetBaud(115200);
    // Bytes seen while earlier ones still cross are in only after them.
    EXPECT_EQ(line.Receive(t0, 10), t0 + 10 * kByte);
    EXPECT_EQ(line.Receive(t0 + 2 * kByte, 5), t0 + 15 * kByte);
    // A line that has fallen idle starts the next bytes when they are seen.
    EXPECT_EQ(line.Receive(t0 + 1s, 1), t0 + 1s + kByte);

    // A 40-byte answer leaves in FIFO groups of 16, 16 and 8 bytes; an answer
    // due before the first has left goes after it.
    const auto first = line.Transmit(t0, 40);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].count, 16u);
    EXPECT_EQ(first[0].out, t0 + 16 * kByte);
    EXPECT_EQ(first[1].out, t0 + 32 * kByte);
    EXPECT_EQ(first[2].count, 8u);
    EXPECT_EQ(first[2].out, t0 + 40 * kByte);
    const auto second = line.Transmit(t0 + kByte, 9);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].out, t0 + 49 * kByte);
    // The two wires are apart: receiving took nothing from the sending side.
    EXPECT_EQ(line.Receive(t0 + 2s, 2), t0 + 2s + 2 * kByte);
}

}  // namespace paced_line_test
