/*
 * Tests the FIR tap budget, the per-channel tap costs and the coefficient packets.
 * FirBudgetRefuses decides whether a change in taps may be added to a running count under the 4096
 * budget. The cost functions turn a channel's FIR settings into taps counted, and taps actually
 * run, with inputs capped at 2048 and outputs at 1024. CountFirTapsInUse sums those costs over the
 * channels of a model image. The packet builders split a coefficient array into chunks of 12
 * floats, each carrying the channel, the chunk index and the total count.
 */
#include <gtest/gtest.h>

#include "FakeMain.h"
#include "LFirBudget.h"
#include "LFirPackets.h"
#include "LUnitControl.h"

namespace l_fir_budget_test {

using namespace ostrel;

// A change is refused when the current count plus the change exceeds 4096. A sum too large for an
// int is still refused.
TEST(FirBudget, AcceptsUpToExactly4096) {
    EXPECT_FALSE(FirBudgetRefuses(4000, 96));
    EXPECT_TRUE(FirBudgetRefuses(4000, 97));
    EXPECT_FALSE(FirBudgetRefuses(0, 4096));
    EXPECT_TRUE(FirBudgetRefuses(0, 4097));
    EXPECT_TRUE(FirBudgetRefuses(4096, 1));
    EXPECT_TRUE(FirBudgetRefuses(2'000'000'000, 2'000'000'000));  // no overflow into acceptance
}

// A negative change, which gives taps back, is accepted even when the total stays above 4096. A
// zero change is accepted only while the count is within the budget: 4096 passes, 4200 is refused.
TEST(FirBudget, AcceptsEveryGiveBackAboveTheBudget) {
    EXPECT_FALSE(FirBudgetRefuses(4200, -100));  // still above 4096 afterwards, yet accepted
    EXPECT_FALSE(FirBudgetRefuses(4200, -104));
    EXPECT_FALSE(FirBudgetRefuses(9000, -1));
    EXPECT_TRUE(FirBudgetRefuses(4200, 1));
    // Nothing more, but the count stays above: a parked design switched back
    // to FIR costs nothing in the count, yet the processor would run it.
    EXPECT_TRUE(FirBudgetRefuses(4200, 0));
    EXPECT_FALSE(FirBudgetRefuses(4096, 0));
}

// Input cost is the tap count when the bypass flag is 0, nothing when it is 1, and capped at 2048.
// Output cost depends on mode and type. Type 0 costs nothing. Types 1, 2 and 3 cost 512, 256 and
// 1024 whatever their tap count. Type 4 costs its taps, capped at 1024, except in mode 0. An
// unknown type such as 7 or 9 behaves like type 4.
TEST(FirBudget, TapCostTable) {
    EXPECT_EQ(InputFirCost(512, 0), 512);
    EXPECT_EQ(InputFirCost(512, 1), 0);
    EXPECT_EQ(InputFirCost(60000, 0), 2048);  // a damaged count costs no more than the slot
    struct Case {
        int mode, type, taps, cost;
    };
    for (auto c : {Case{0, 1, 8, 512}, Case{1, 2, 0, 256}, Case{2, 3, 24, 1024}, Case{0, 4, 700, 0},
                   Case{1, 4, 700, 700}, Case{2, 4, 700, 700}, Case{2, 4, 5000, 1024},
                   Case{2, 0, 512, 0}, Case{1, 0, 512, 0},
                   // A damaged type runs its coefficients like a file filter.
                   Case{1, 7, 700, 700}, Case{0, 7, 700, 0}, Case{2, 9, 9000, 1024}}) {
        EXPECT_EQ(OutputFirCost(c.mode, c.type, c.taps), c.cost)
            << c.mode << " " << c.type << " " << c.taps;
    }
}

// Running taps follow the cost, except that mode 0 runs nothing, even for designed types that
// still count. Mode 3 runs nothing either.
TEST(FirBudget, RunningTapsCountNothingInIirMode) {
    struct Case {
        int mode, type, taps, run;
    };
    for (auto c :
         {Case{0, 1, 8, 0}, Case{0, 3, 24, 0}, Case{0, 4, 700, 0}, Case{1, 1, 8, 512},
          Case{2, 3, 24, 1024}, Case{1, 4, 700, 700}, Case{2, 4, 700, 700}, Case{1, 0, 512, 0},
          Case{2, 0, 512, 0}, Case{2, 4, 5000, 1024}, Case{3, 1, 8, 0}}) {
        EXPECT_EQ(OutputFirRunTaps(c.mode, c.type, c.taps), c.run)
            << c.mode << " " << c.type << " " << c.taps;
    }
}

// Defaults count 0. Clearing input A's bypass word makes it cost 512.
TEST(FirBudget, RecountFromTheModel) {
    FakeMain main;
    LUnitControl m(main);
    EXPECT_EQ(CountFirTapsInUse(m), 0);  // defaults: input FIRs bypassed, output type 0
    m.SetWord(unit::RecordOffset(0) + unit::kInFirBypass, 0);
    // Writes a 16-byte FIR_PARAM at offset 18 of the output record. Its first value is the mode,
    // its sixth the type, and its last the tap count.
    const auto setOutput = [&](int c, FIR_PARAM p) {
        p.Write(std::span<std::uint8_t, 16>(m.image.data() + unit::RecordOffset(c) + 18, 16));
    };
    setOutput(4, FIR_PARAM{0, 0, 300, 0, 0, 1, 6, 110, 300, 8});    // designed, even in IIR
    setOutput(5, FIR_PARAM{0, 0, 300, 0, 0, 4, 6, 110, 300, 700});  // file filter in IIR
    setOutput(6, FIR_PARAM{1, 0, 300, 0, 0, 4, 6, 110, 300, 700});
    EXPECT_EQ(ChannelFirCost(m, 0), 512);
    EXPECT_EQ(ChannelFirCost(m, 4), 512);
    EXPECT_EQ(ChannelFirCost(m, 5), 0);
    EXPECT_EQ(ChannelFirCost(m, 6), 700);
    // Channel 12 is past the last channel and costs nothing.
    EXPECT_EQ(ChannelFirCost(m, 12), 0);
    EXPECT_EQ(CountFirTapsInUse(m), 512 + 512 + 700);
    // What runs: the design parked in IIR counts nothing there.
    EXPECT_EQ(ChannelFirRunTaps(m, 0), 512);
    EXPECT_EQ(ChannelFirRunTaps(m, 4), 0);
    EXPECT_EQ(ChannelFirRunTaps(m, 6), 700);
    EXPECT_EQ(ChannelFirRunTaps(m, 12), 0);
}

// Taps are clamped to the channel's capacity: 2048 on channels 0..3 and 1024 on 4..11. Channels
// outside 0..11 get 0, and negative counts become 0.
TEST(FirBudget, CapacityAndClamp) {
    EXPECT_EQ(ClampFirTaps(0, 5000), 2048);
    EXPECT_EQ(ClampFirTaps(3, 2048), 2048);
    EXPECT_EQ(ClampFirTaps(4, 2048), 1024);
    EXPECT_EQ(ClampFirTaps(11, 65535), 1024);
    EXPECT_EQ(ClampFirTaps(11, -3), 0);
    EXPECT_EQ(ClampFirTaps(12, 100), 0);
    EXPECT_EQ(ClampFirTaps(-1, 100), 0);
}

// Coefficients go 12 per chunk, so 2048 = 170×12 + 8 gives 171 chunks with 8 in the last. An index
// past the last chunk has size 0, and zero or negative counts give no chunks.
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

// Each packet has code 0x4E and the device id. Its data holds the channel, the chunk index and the
// total count as a little-endian word, then 4 bytes per float. A full packet is 52 bytes, 4 +
// 12×4. The coefficient array is 2048 long on inputs and 1024 on outputs.
TEST(FirPackets, ExtFirChunks) {
    struct Case {
        int channel, count;
        std::size_t packets, lastPayload;
    };
    for (auto c : {Case{0, 2048, 171, 4 + 8 * 4}, Case{4, 1024, 86, 4 + 4 * 4},
                   Case{7, 512, 43, 4 + 8 * 4}, Case{11, 0, 0, 0}}) {
        std::vector<float> coeffs(c.channel < 4 ? 2048 : 1024, 0.0f);
        coeffs[0] = 1.0f;
        coeffs[12] = -2.5f;
        const auto packets = BuildExtFirPackets(3, c.channel, coeffs, c.count);
        ASSERT_EQ(packets.size(), c.packets) << c.count;
        if (packets.empty()) continue;
        for (std::size_t k = 0; k < packets.size(); ++k) {
            const auto& p = packets[k];
            EXPECT_EQ(p.code, 0x4E);
            EXPECT_EQ(p.deviceId, 3);
            EXPECT_EQ(p.data[0], c.channel);
            EXPECT_EQ(p.data[1], k);
            EXPECT_EQ(p.data[2], c.count & 0xFF);  // the same total in every chunk
            EXPECT_EQ(p.data[3], c.count >> 8);
            EXPECT_EQ(p.data.size(), k + 1 < packets.size() ? 52u : c.lastPayload);
        }
        // 1.0f is sent as the big-endian IEEE-754 bytes 3F 80 00 00. coeffs[12] (-2.5f, C0 20 00
        // 00) opens the second packet.
        EXPECT_EQ(BSTM(packets[0].data.begin() + 4, packets[0].data.begin() + 12),
                  (BSTM{0x3F, 0x80, 0x00, 0x00, 0, 0, 0, 0}));
        EXPECT_EQ(BSTM(packets[1].data.begin() + 4, packets[1].data.begin() + 8),
                  (BSTM{0xC0, 0x20, 0x00, 0x00}));
    }
}

// EEPROM packets use code 0x5A. The second and third arguments sit in data[0] and data[1] of every
// chunk. data[2] is the chunk index (170 on the last) and data[3..4] is the count 2048 as 00 08.
// Floats start at byte 5, so a full packet is 53 bytes.
TEST(FirPackets, EepromChunksCarryThePreset) {
    std::vector<float> coeffs(2048, 0.0f);
    coeffs[0] = 1.0f;
    const auto packets = BuildEepromFirPackets(1, 7, 2, coeffs, 2048);
    ASSERT_EQ(packets.size(), 171u);
    for (const auto& p : packets) {
        EXPECT_EQ(p.code, 0x5A);
        EXPECT_EQ(p.data[0], 7);
        EXPECT_EQ(p.data[1], 2);
        EXPECT_EQ(p.data[3], 0x00);
        EXPECT_EQ(p.data[4], 0x08);
    }
    EXPECT_EQ(packets[0].data.size(), 53u);
    EXPECT_EQ(packets.back().data.size(), 5u + 8 * 4);
    EXPECT_EQ(packets.back().data[2], 170);
    EXPECT_EQ(BSTM(packets[0].data.begin() + 5, packets[0].data.begin() + 9),
              (BSTM{0x3F, 0x80, 0x00, 0x00}));
}

// The count is limited to the array size: 65535 taps over 1024 coefficients gives 86 packets
// announcing 1024. A negative count gives no packets.
TEST(FirPackets, CountIsLimitedToTheArray) {
    std::vector<float> coeffs(1024, 0.5f);
    const auto packets = BuildExtFirPackets(1, 4, coeffs, 65535);
    ASSERT_EQ(packets.size(), 86u);
    EXPECT_EQ(packets.back().data[2], 0x00);  // announces 1024, the taps actually sent
    EXPECT_EQ(packets.back().data[3], 0x04);
    EXPECT_TRUE(BuildEepromFirPackets(1, 1, 0, coeffs, -4).empty());
}

}  // namespace l_fir_budget_test
