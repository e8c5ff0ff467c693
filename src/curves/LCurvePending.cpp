/*
 * Keeps pending bits for each side of channels. Setting a channel marks it on every page of its
 * side and in that side's overview mask, while the query and clear calls test or drop one bit.
 * Indexes outside 0..11 are ignored.
 */
#include "LCurvePending.h"

namespace ostrel {

namespace {

bool IsChannel(int c) {
    return c >= 0 && c < kCurveChannels;
}
// Only meaningful for an index that IsChannel has already accepted.
bool IsInput(int c) {
    return c < kInputChannels;
}

}  // namespace

int CurvePendingBits::SetCurvePending(int c) {
    if (!IsChannel(c)) return 0;
    const int bit = 1 << c;
    // Example: c = 5 gives bit 32, set on pages 4..11 and in outputOverviewMask.
    const int first = IsInput(c) ? 0 : kInputChannels;
    const int end = IsInput(c) ? kInputChannels : kCurveChannels;
    for (int p = first; p < end; ++p) overlayMasks[p] |= bit;
    (IsInput(c) ? inputOverviewMask : outputOverviewMask) |= bit;
    return bit;
}

void CurvePendingBits::Reset() {
    overlayMasks.fill(0);
    inputOverviewMask = 0;
    outputOverviewMask = 0;
}

bool CurvePendingBits::OverlayPending(int page, int c) const {
    return IsChannel(page) && IsChannel(c) && (overlayMasks[page] & (1 << c)) != 0;
}

void CurvePendingBits::ClearOverlay(int page, int c) {
    if (IsChannel(page) && IsChannel(c)) overlayMasks[page] &= ~(1 << c);
}

bool CurvePendingBits::OverviewPending(int c) const {
    if (!IsChannel(c)) return false;
    return ((IsInput(c) ? inputOverviewMask : outputOverviewMask) & (1 << c)) != 0;
}

void CurvePendingBits::ClearOverview(int c) {
    if (IsChannel(c)) (IsInput(c) ? inputOverviewMask : outputOverviewMask) &= ~(1 << c);
}

}  // namespace ostrel
