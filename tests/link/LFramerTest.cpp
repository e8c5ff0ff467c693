#include <gtest/gtest.h>

#include "LFramer.h"
#include "LinkTestSupport.h"

namespace l_framer_test {

using linktest::Cat;
using linktest::Reply;

namespace {

std::vector<BSTM> Feed(LFramer& framer, const BSTM& bytes) {
    std::vector<BSTM> out;
    for (std::uint8_t b : bytes)
        framer.Push(b, [&](const BSTM& f) {
            out.push_back(f);
            return true;
        });
    return out;
}

struct FramerCase {
    const char* name;
    BSTM input;
    std::vector<BSTM> frames;
};

const BSTM kAck = Reply(0x01);
const BSTM kLevels = Reply(0x40, BSTM(42, 0x10));  // payload full of 10 bytes
const BSTM kName = Reply(0x29, {0x03, 0x10, 0x03, 0x10, 0x02, 'A'});

void PrintTo(const FramerCase& c, std::ostream* os) {
    *os << c.name;
}

class FramerCases : public testing::TestWithParam<FramerCase> {};

TEST_P(FramerCases, DeliversExactlyTheWholeFrames) {
    LFramer framer(9, LFramer::Mode::Frames);
    EXPECT_EQ(Feed(framer, GetParam().input), GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(
    Link, FramerCases,
    testing::Values(
        FramerCase{"single", kAck, {kAck}},
        // 55 is dropped, the first 10 starts the frame, the second 10 is
        // dropped (no 02 after the first), the 02 is taken.
        FramerCase{"stray_10", Cat({{0x55, 0x10}, BSTM(kAck.begin() + 0, kAck.end())}), {kAck}},
        FramerCase{"garbage_before", Cat({{0x00, 0xFF, 0x02, 0x03, 0x55}, kLevels}), {kLevels}},
        FramerCase{"two_in_one", Cat({kAck, kLevels}), {kAck, kLevels}},
        // 10 02 and 10 03 inside the payload: the length finds the true end.
        FramerCase{"delimiters_in_payload", Cat({kName, kAck}), {kName, kAck}},
        // A corrupt length (0x41) never completes; a framer that kept every
        // start would hold it for good. Once the bytes in hand show no 10 03
        // where LEN puts it, they are scanned again and the frames come out.
        FramerCase{"corrupt_length",
                   Cat({{0x10, 0x02, 0x01, 0x00, 0x41, 0x01, 0x10, 0x03, 0x13},
                        kAck,
                        kAck,
                        kAck,
                        kAck,
                        kAck,
                        kAck,
                        kAck,
                        kAck}),
                   std::vector<BSTM>(8, kAck)},
        // LEN 0: no code, never a frame on the network or USB link.
        FramerCase{
            "len_zero", Cat({{0x10, 0x02, 0x01, 0x00, 0x00, 0x10, 0x03, 0x00}, kAck}), {kAck}},
        // A start longer than the 128-byte buffer (LEN 200) is given up at once.
        FramerCase{"too_long", Cat({{0x10, 0x02, 0x01, 0x00, 200, 0x40}, kLevels}), {kLevels}},
        // Half a frame, then whole ones: the half is given up.
        FramerCase{"half_frame",
                   Cat({BSTM(kLevels.begin(), kLevels.begin() + 20), kAck, kAck, kAck, kAck}),
                   std::vector<BSTM>(4, kAck)},
        // Right length but no 10 03 before the check byte.
        FramerCase{"missing_end",
                   Cat({{0x10, 0x02, 0x01, 0x00, 0x01, 0x01, 0x10, 0x04, 0x13}, kAck}),
                   {kAck}}),
    [](const testing::TestParamInfo<FramerCase>& info) { return info.param.name; });

TEST(Framer, ResyncFindsFramesThatStartInsideTheGivenUpBytes) {
    // A lone header with a wrong LEN (need 56 bytes) swallows the replies that
    // follow; when the 10 03 is missing at byte 54 they are all found again.
    LFramer framer(9, LFramer::Mode::Frames);
    const BSTM input = Cat({{0x10, 0x02, 0x01, 0x00, 0x30}, kAck, kLevels});
    EXPECT_EQ(Feed(framer, input), (std::vector<BSTM>{kAck, kLevels}));
    EXPECT_TRUE(framer.Held().empty());
}

TEST(Framer, SerialFramerCompletesAtFiveBytesAndLenZeroAtEight) {
    LFramer framer(5, LFramer::Mode::Frames);
    const BSTM lenZero{0x10, 0x02, 0x01, 0x00, 0x00, 0x10, 0x03, 0x00};
    EXPECT_EQ(Feed(framer, lenZero), std::vector<BSTM>{lenZero});
    EXPECT_EQ(Feed(framer, kAck), std::vector<BSTM>{kAck});
}

TEST(Framer, RawModeDeliversBlocksOf64) {
    LFramer framer(9, LFramer::Mode::Raw);
    BSTM bytes(130);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    auto out = Feed(framer, bytes);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], BSTM(bytes.begin(), bytes.begin() + 64));
    EXPECT_EQ(out[1], BSTM(bytes.begin() + 64, bytes.begin() + 128));
    EXPECT_EQ(framer.Held().size(), 2u);
}

TEST(Framer, AStoppedDeliveryDropsWhatIsHeld) {
    LFramer framer(9, LFramer::Mode::Frames);
    const BSTM input = Cat({kAck, kAck});
    int delivered = 0;
    bool goOn = true;
    for (std::uint8_t b : input) {
        goOn = framer.Push(b, [&](const BSTM&) {
            ++delivered;
            return false;
        });
        if (!goOn) break;
    }
    EXPECT_FALSE(goOn);
    EXPECT_EQ(delivered, 1);
    EXPECT_TRUE(framer.Held().empty());
}

}  // namespace

namespace {

TEST(Framer, SilenceGivesUpAHeldStartAndFindsTheFrameInside) {
    // Half a reply, then a reply with a damaged check byte: the half's bytes
    // make the LEN of a long frame that never comes. After a silent time-out
    // the held bytes are scanned again and the reply comes out (the framer
    // leaves the check byte to the receiver).
    LFramer framer(9, LFramer::Mode::Frames);
    BSTM damaged = kAck;
    damaged.back() ^= 0xFF;
    const BSTM input = Cat({BSTM(kAck.begin(), kAck.begin() + 4), damaged});
    EXPECT_TRUE(Feed(framer, input).empty());
    std::vector<BSTM> out;
    EXPECT_EQ(framer.Flush([&](const BSTM& f) {
        out.push_back(f);
        return true;
    }),
              1u);
    EXPECT_EQ(out, std::vector<BSTM>{damaged});
    EXPECT_TRUE(framer.Held().empty());
}

TEST(Framer, AWholeReplyAfterAFalseStartComesOutAtOnce) {
    // Serial noise 10 02 01 00 20 (LEN 0x20: 40 bytes) before every reply, or
    // half a reply: the reply that follows is delivered as soon as its check
    // byte arrives, not after a silent time-out.
    for (std::size_t minFrame : {std::size_t{5}, std::size_t{9}}) {
        LFramer framer(minFrame, LFramer::Mode::Frames);
        const BSTM noise{0x10, 0x02, 0x01, 0x00, 0x20};
        EXPECT_EQ(Feed(framer, Cat({noise, kAck})), std::vector<BSTM>{kAck});
        EXPECT_EQ(Feed(framer, Cat({noise, kName, noise, kLevels})),
                  (std::vector<BSTM>{kName, kLevels}));
        EXPECT_EQ(Feed(framer, Cat({BSTM(kAck.begin(), kAck.begin() + 4), kAck})),
                  std::vector<BSTM>{kAck});
        EXPECT_TRUE(framer.Held().empty());
    }
}

}  // namespace

}  // namespace l_framer_test
