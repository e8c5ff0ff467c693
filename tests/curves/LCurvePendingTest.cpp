/*
 * Checks the pending-redraw bits kept by CurvePendingBits. SetCurvePending(c) returns the bit 1 <<
 * c and sets it in the overlay masks of the pages on its side (channels 0–3 inputs, 4–11 outputs)
 * and in that side's overview mask. The Clear calls drop single bits, channels outside 0–11 change
 * nothing and return 0, and Reset zeroes every mask.
 */
#include <gtest/gtest.h>

#include "LCurvePending.h"

namespace ostrel {
namespace l_curve_pending_test {
namespace {

TEST(CurvePending, InputSetsItsSidesPagesAndOverviewOnly) {
    CurvePendingBits bits;
    EXPECT_EQ(bits.SetCurvePending(1), 2);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(bits.overlayMasks[p], 0x2) << p;
    for (int p = 4; p < 12; ++p) EXPECT_EQ(bits.overlayMasks[p], 0) << p;
    EXPECT_EQ(bits.inputOverviewMask, 0x2);
    EXPECT_EQ(bits.outputOverviewMask, 0);
}

TEST(CurvePending, OutputSetsItsSidesPagesItsOwnIncluded) {
    CurvePendingBits bits;
    // Bits 0x20 (channel 5) and 0x800 (channel 11) merge to 0x820 on each of pages 4 to 11.
    EXPECT_EQ(bits.SetCurvePending(5), 0x20);
    EXPECT_EQ(bits.SetCurvePending(11), 0x800);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(bits.overlayMasks[p], 0) << p;
    for (int p = 4; p < 12; ++p) EXPECT_EQ(bits.overlayMasks[p], 0x820) << p;
    EXPECT_EQ(bits.outputOverviewMask, 0x820);
    EXPECT_EQ(bits.inputOverviewMask, 0);
    EXPECT_TRUE(bits.OverlayPending(5, 5));  // nothing ever consumes a page's own bit
}

TEST(CurvePending, ClearingAndOutOfRangeChannels) {
    CurvePendingBits bits;
    for (int c = 0; c < 12; ++c) bits.SetCurvePending(c);
    // Clears only this page/channel pair, so page 1 still has channel 2 pending.
    bits.ClearOverlay(0, 2);
    EXPECT_FALSE(bits.OverlayPending(0, 2));
    EXPECT_TRUE(bits.OverlayPending(1, 2));
    bits.ClearOverview(7);
    EXPECT_FALSE(bits.OverviewPending(7));
    EXPECT_TRUE(bits.OverviewPending(6));
    EXPECT_TRUE(bits.OverviewPending(0));

    // The snapshot lets the out-of-range loop prove it altered no mask.
    const CurvePendingBits before = bits;
    for (int c : {-1, 12, 40}) {
        EXPECT_EQ(bits.SetCurvePending(c), 0);
        bits.ClearOverlay(c, 1);
        bits.ClearOverlay(1, c);
        bits.ClearOverview(c);
        EXPECT_FALSE(bits.OverlayPending(c, 1));
        EXPECT_FALSE(bits.OverviewPending(c));
    }
    EXPECT_EQ(bits.overlayMasks, before.overlayMasks);
    EXPECT_EQ(bits.inputOverviewMask, before.inputOverviewMask);
    EXPECT_EQ(bits.outputOverviewMask, before.outputOverviewMask);

    bits.Reset();
    for (int m : bits.overlayMasks) EXPECT_EQ(m, 0);
    EXPECT_EQ(bits.inputOverviewMask | bits.outputOverviewMask, 0);
}

}  // namespace
}  // namespace l_curve_pending_test
}  // namespace ostrel
