#pragma once
// Pending bits of the lazily refreshed curve copies: the overlays of the
// other channels on each channel page and the two overview plots. The main
// window owns one of these; when a channel's own curve changes it is set
// pending on every page of its side and on its side's overview, and a page
// copies only pending curves when it is next shown.

#include <array>

namespace ostrel {

inline constexpr int kCurveChannels = 12;  // 0..3 inputs A..D, 4..11 outputs 1..8
inline constexpr int kInputChannels = 4;

struct CurvePendingBits {
    // Bit c of overlayMasks[p]: channel c's total changed since page p copied it.
    std::array<int, kCurveChannels> overlayMasks{};
    int inputOverviewMask = 0;   // bit c: input c needs redrawing on the overview
    int outputOverviewMask = 0;  // bit c: output c (4..11) likewise

    // Sets channel c pending on every page of its side (its own page too,
    // where nothing consumes it) and on its side's overview; returns the bit,
    // 1 << c. A channel outside 0..11 sets nothing and returns 0.
    int SetCurvePending(int c);
    // All bits cleared, as after the main window's creation.
    void Reset();

    bool OverlayPending(int page, int c) const;
    void ClearOverlay(int page, int c);
    bool OverviewPending(int c) const;
    void ClearOverview(int c);
};

}  // namespace ostrel
