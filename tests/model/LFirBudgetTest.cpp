#include <gtest/gtest.h>

#include "LFirBudget.h"
#include "LFirPackets.h"

using namespace ostrel;

TEST(FirBudget, AcceptsUpToExactly4096) {
    EXPECT_FALSE(FirBudgetRefuses(4000, 96));
    EXPECT_TRUE(FirBudgetRefuses(4000, 97));
    EXPECT_FALSE(FirBudgetRefuses(0, 4096));
    EXPECT_TRUE(FirBudgetRefuses(0, 4097));
    EXPECT_TRUE(FirBudgetRefuses(4096, 1));
    EXPECT_TRUE(FirBudgetRefuses(2'000'000'000, 2'000'000'000));  // no overflow into acceptance
}

TEST(FirBudget, AcceptsEveryGiveBackAboveTheBudget) {
    EXPECT_FALSE(FirBudgetRefuses(4200, -100));  // still above 4096 afterwards, yet accepted
    EXPECT_FALSE(FirBudgetRefuses(4200, -104));
    EXPECT_FALSE(FirBudgetRefuses(4200, 0));
    EXPECT_FALSE(FirBudgetRefuses(9000, -1));
    EXPECT_TRUE(FirBudgetRefuses(4200, 1));
}

TEST(FirBudget, TapCostTable) {
    EXPECT_EQ(InputFirCost(512, 0), 512);
    EXPECT_EQ(InputFirCost(512, 1), 0);
    EXPECT_EQ(InputFirCost(60000, 0), 2048);  // a damaged count costs no more than the slot
    struct Case {
        int mode, type, taps, cost;
    };
    for (auto c : {Case{0, 1, 8, 512}, Case{1, 2, 0, 256}, Case{2, 3, 24, 1024}, Case{0, 4, 700, 0},
                   Case{1, 4, 700, 700}, Case{2, 4, 700, 700}, Case{2, 4, 5000, 1024},
                   Case{2, 0, 512, 0}, Case{1, 0, 512, 0}}) {
        EXPECT_EQ(OutputFirCost(c.mode, c.type, c.taps), c.cost)
            << c.mode << " " << c.type << " " << c.taps;
    }
}

TEST(FirBudget, CapacityAndClamp) {
    EXPECT_EQ(ClampFirTaps(0, 5000), 2048);
    EXPECT_EQ(ClampFirTaps(3, 2048), 2048);
    EXPECT_EQ(ClampFirTaps(4, 2048), 1024);
    EXPECT_EQ(ClampFirTaps(11, 65535), 1024);
    EXPECT_EQ(ClampFirTaps(11, -3), 0);
    EXPECT_EQ(ClampFirTaps(12, 100), 0);
    EXPECT_EQ(ClampFirTaps(-1, 100), 0);
}

TEST(FirPackets, ChunkCountsAndLastChunkSizes) {
    struct Case {
        int count, chunks, last;
    };
    for (auto c : {Case{2048, 171, 8}, Case{1024, 86, 4}, Case{512, 43, 8}, Case{12, 1, 12},
                   Case{13, 2, 1}, Case{1, 1, 1}}) {
        EXPECT_EQ(FirChunkCount(c.count), c.chunks) << c.count;
        EXPECT_EQ(FirChunkSize(c.count, c.chunks - 1), c.last) << c.count;
        EXPECT_EQ(FirChunkSize(c.count, 0), std::min(c.count, 12)) << c.count;
        EXPECT_EQ(FirChunkSize(c.count, c.chunks), 0) << c.count;
    }
    EXPECT_EQ(FirChunkCount(0), 0);
    EXPECT_EQ(FirChunkCount(-5), 0);
}

TEST(FirPackets, FloatsTravelMostSignificantByteFirst) {
    BSTM out;
    AppendFloatBigEndian(out, 1.0f);
    AppendFloatBigEndian(out, -2.5f);
    AppendFloatBigEndian(out, 0.0f);
    EXPECT_EQ(out, (BSTM{0x3F, 0x80, 0x00, 0x00, 0xC0, 0x20, 0x00, 0x00, 0, 0, 0, 0}));
}

TEST(FirPackets, ChunkCarriesTotalCountAndItsCoefficients) {
    std::vector<float> c(2048, 0.0f);
    c[2040] = 1.0f;
    BSTM out;
    AppendFirChunk(out, 2048, 170, std::span<const float>(c).subspan(2040));
    ASSERT_EQ(out.size(), 2u + 8 * 4);  // payload 36 bytes with channel and chunk in front
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[1], 0x08);
    EXPECT_EQ((BSTM(out.begin() + 2, out.begin() + 6)), (BSTM{0x3F, 0x80, 0, 0}));
    // Never reads past the coefficients it was given.
    BSTM shortOut;
    AppendFirChunk(shortOut, 2048, 0, std::span<const float>(c).subspan(0, 5));
    EXPECT_EQ(shortOut.size(), 2u + 5 * 4);
}
