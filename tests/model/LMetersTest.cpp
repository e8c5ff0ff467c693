// The level reply and the meter arithmetic, without a window.
#include <gtest/gtest.h>

#include <vector>

#include "LMeters.h"
#include "LevelReplyBytes.h"

namespace l_meters_test {

using namespace ostrel::meters;

using testsupport::LevelReplyBytes;

TEST(Meters, DecodesTheReplyAndRefusesAShortOne) {
    auto p = LevelReplyBytes({1.0f, 0.5f, 0, 0, 2.0f}, 0x0811, 48);
    const auto r = DecodeLevelReply(p);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->level[0], 1.0f);
    EXPECT_EQ(r->level[1], 0.5f);
    EXPECT_EQ(r->level[4], 2.0f);
    EXPECT_EQ(r->flags, 0x0811);
    EXPECT_EQ(r->freeUnits, 48u);
    p[3 * 2 + 1] = 0xFF;  // a pattern of 0xFF000000 or above reads as 0
    EXPECT_EQ(DecodeLevelReply(p)->level[2], 0.0f);
    // One byte short and the whole reply is refused, as is an empty one.
    p.pop_back();
    EXPECT_FALSE(DecodeLevelReply(p).has_value());
    EXPECT_FALSE(DecodeLevelReply({}).has_value());
}

TEST(Meters, SegmentsByLevel) {
    struct Case {
        float level;
        int input, output;
    };
    // A full-scale 1.0 lights all 8 input segments but only 7 output ones. 2.0 reaches 8 on both,
    // and zero, tiny or negative levels light none.
    for (const Case& c :
         {Case{1.0f, 8, 7}, Case{2.0f, 8, 8}, Case{0.5f, 6, 6}, Case{0.1f, 4, 4}, Case{0.01f, 1, 1},
          Case{0.0001f, 0, 0}, Case{0.0f, 0, 0}, Case{-1.0f, 0, 0}}) {
        EXPECT_EQ(MeterSegments(c.level, true), c.input) << c.level;
        EXPECT_EQ(MeterSegments(c.level, false), c.output) << c.level;
    }
}

TEST(Meters, DspLoad) {
    // The numbers fit 100 × (1 − free / 4809): 48 free units give 100 − 0.998 ≈ 99.002, and more
    // than 4809 goes below zero.
    EXPECT_NEAR(DspLoadPercent(48), 99.002f, 0.001f);
    EXPECT_LT(DspLoadPercent(49), 99.0f);
    EXPECT_EQ(DspLoadPercent(0), 100.0f);
    EXPECT_EQ(DspLoadPercent(4809), 0.0f);
    EXPECT_LT(DspLoadPercent(5000), 0.0f);
}

}  // namespace l_meters_test
