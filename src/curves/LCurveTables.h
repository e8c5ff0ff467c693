#pragma once
// Fixed tables that turn a channel's settings into filter sections: band
// types, side-chain filter types and crossover slopes to filter codes, and
// the analogue prototype rows of the crossover stages.

#include <array>

#include "LDynamicsTables.h"

namespace ostrel {

// Every crossover stage is designed with this Q; with the Butterworth rows
// that is 0.4 % off the exact 0.7071 damping, as the device's curves are.
inline constexpr double kCrossoverQ = 0.71;

// Equaliser band type (the band editor's 0..10, "Peak" .. "Bandstop") to
// filter code; 11..14 have no text.
inline constexpr std::array<int, 15> peqTypeCodes = {1,  2, 3,  8, 5,  9, 4, 7,
                                                     17, 6, 19, 1, 18, 2, 3};

// Compressor side-chain filter type to code and Q: the model's table.
inline constexpr const auto& sideChainCodes = CompEqTypeCodes;
inline constexpr const auto& sideChainQ = CompEqTypeQ;

// Crossover slope code of the model (0 bypass, 1..20 the slope list from
// "BW -6" to "LR -48") to design code: 0 flat, 1..8 Butterworth of that order,
// 9..16 Bessel of order 1..8, 17..20 Linkwitz-Riley 12, 24, 36, 48 dB/octave.
inline constexpr std::array<int, 21> slopeDesignCodes = {0, 1,  9, 2,  10, 17, 3,  11, 4,  12, 18,
                                                         5, 13, 6, 14, 19, 7,  15, 8,  16, 20};

// Butterworth rows by order (design codes 2..8): 1 when the order has a
// first-order stage, then the damping a of each stage s^2 + a s + 1 (0: none).
inline constexpr std::array<std::array<float, 5>, 9> butterworthStages = {{
    {0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0},
    {0, 1.4142f, 0, 0, 0},
    {1, 1, 0, 0, 0},
    {0, 0.7654f, 1.8478f, 0, 0},
    {1, 0.618f, 1.618f, 0, 0},
    {0, 0.5176f, 1.4142f, 1.9319f, 0},
    {1, 0.445f, 1.247f, 1.8019f, 0},
    {0, 0.3902f, 1.1111f, 1.6629f, 1.9616f},
}};

// Bessel rows by order 1..8 (design code - 8): the first pair is the
// first-order stage 1 / (1 + a s) (a = 0: none), the others the stages
// 1 / (b s^2 + a s + 1) ((0, 0): none). Kept as the device's table has them.
struct BesselStage {
    float a;
    float b;
};
inline constexpr std::array<std::array<BesselStage, 5>, 9> besselStages = {{
    {{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    {{{1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    {{{0, 0}, {1.3617f, 0.618f}, {0, 0}, {0, 0}, {0, 0}}},
    {{{0.756f, 0}, {0.9996f, 0.4772f}, {0, 0}, {0, 0}, {0, 0}}},
    {{{0, 0}, {1.3397f, 0.4889f}, {0.7743f, 0.389f}, {0, 0}, {0, 0}}},
    {{{0.6656f, 0}, {1.1402f, 0.4128f}, {0.6216f, 0.3245f}, {0, 0}, {0, 0}}},
    {{{0, 0}, {1.2217f, 0.3887f}, {0.9686f, 0.3505f}, {0.5131f, 0.2756f}, {0, 0}}},
    {{{0.5937f, 0}, {1.0944f, 0.3395f}, {0.8304f, 0.3011f}, {0.4332f, 0.2381f}, {0, 0}}},
    {{{0, 0}, {1.1112f, 0.3126f}, {0.9754f, 0.2979f}, {0.7202f, 0.2621f}, {0.3728f, 0.2087f}}},
}};

// Lookups that keep a value read from a file or the device inside the
// tables: an unknown band or side-chain type is flat (code 10, Q 0.71), an
// unknown slope the bypass (design 0).
inline int PeqTypeCode(int type) {
    return type >= 0 && type < static_cast<int>(peqTypeCodes.size()) ? peqTypeCodes[type] : 10;
}
inline int SideChainCode(int type) {
    return type >= 0 && type < static_cast<int>(sideChainCodes.size()) ? sideChainCodes[type] : 10;
}
inline double SideChainQ(int type) {
    return type >= 0 && type < static_cast<int>(sideChainQ.size()) ? sideChainQ[type] : kCrossoverQ;
}
inline int SlopeDesignCode(int slope) {
    return slope >= 0 && slope < static_cast<int>(slopeDesignCodes.size()) ? slopeDesignCodes[slope]
                                                                           : 0;
}

}  // namespace ostrel
