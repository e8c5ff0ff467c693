#pragma once
// The PEQ Q table, shared by the band editors, the PEQ sliders and boxes, the
// curve code and the model. Plain data, no Qt. (The type-to-filter-code table
// and the band colours live with the curves: LCurveTables.h, LColours.h.)

#include <algorithm>
#include <array>
#include <cmath>

namespace ostrel {

// Q of each Q index 0..100, twelve steps per octave down from 128 with two or
// three significant digits. The device stores the index; these are the values
// shown and used for the curves.
inline constexpr std::array<double, 101> PeqQTable = {
    0.4,  0.42, 0.45, 0.47, 0.5,  0.53, 0.56, 0.59, 0.63, 0.67,  // 0-9
    0.71, 0.75, 0.79, 0.84, 0.89, 0.94, 1,    1.06, 1.12, 1.19,  // 10-19
    1.26, 1.3,  1.4,  1.5,  1.6,  1.7,  1.8,  1.9,  2,    2.1,   // 20-29
    2.2,  2.4,  2.5,  2.7,  2.8,  3,    3.2,  3.4,  3.6,  3.8,   // 30-39
    4,    4.2,  4.5,  4.8,  5,    5.3,  5.7,  6,    6.3,  6.7,   // 40-49
    7.1,  7.6,  8,    8.5,  9,    9.5,  10.1, 10.7, 11.3, 12,    // 50-59
    12.7, 13.5, 14,   15,   16,   17,   18,   19,   20,   21,    // 60-69
    23,   24,   25,   27,   29,   30,   32,   34,   36,   38,    // 70-79
    40,   43,   45,   48,   51,   54,   57,   60,   64,   68,    // 80-89
    72,   76,   81,   85,   91,   96,   102,  108,  114,  121,   // 90-99
    128,                                                         // 100
};
inline constexpr int kPeqQIndexMax = 100;
// The frequency grid of the bands, the crossover and the side chain: index
// 0..300 in 1/30 octave (19.7 Hz .. 20.16 kHz).
inline constexpr int kFreqIndexMax = 300;
// A band's gain code: dB x 10 + 120, 0..240 (-12 dB .. +12 dB).
inline constexpr int kPeqGainCodeMax = 240;

// Q of an index from the device or a file: out-of-range indexes are clamped
// before they index the table.
constexpr double PeqQAt(int index) {
    return PeqQTable[std::clamp(index, 0, kPeqQIndexMax)];
}

// The index of the table entry nearest to a Q, measured as a ratio (the
// table's steps are even on a log scale); a table value gives its own index.
// A Q of 0 or less, or not a number, gives 0.
inline int PeqNearestQIndex(double q) {
    if (!(q > 0)) return 0;
    int best = 0;
    double bestDistance = HUGE_VAL;
    for (int i = 0; i <= kPeqQIndexMax; ++i) {
        const double d = std::fabs(std::log(q / PeqQTable[std::size_t(i)]));
        if (d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

}  // namespace ostrel
