#pragma once
// The routing lines of the matrix page: one line from an input row to every
// output row it feeds, in the input's colour. Pure geometry; the page only
// draws what this gives.

#include <array>
#include <cstdint>
#include <vector>

namespace ostrel {

struct MatrixLine {
    int input;   // 0..3, also the colour
    int output;  // 0..7
    int x0, y0, x1, y1;
};

// Line colours per input as (red, green, blue): purple, olive, teal, maroon.
inline constexpr std::array<std::array<int, 3>, 4> kMatrixLineColours = {
    {{128, 0, 128}, {128, 128, 0}, {0, 128, 128}, {128, 0, 0}}};
inline constexpr std::array<int, 4> kMatrixInputY = {20, 80, 145, 206};
inline constexpr std::array<int, 8> kMatrixOutputY = {0, 32, 65, 100, 132, 162, 195, 230};

// Lines input by input (a later input lies on top), outputs in order. The
// extra window height spreads the ends as the rows move apart.
inline std::vector<MatrixLine> MatrixLines(const std::array<std::uint16_t, 8>& mixMasks,
                                           int extraHeight, int width) {
    std::vector<MatrixLine> lines;
    for (int i = 0; i < 4; ++i) {
        const int yIn = static_cast<int>(kMatrixInputY[i] + (extraHeight / 5) * (i + 0.5));
        for (int o = 0; o < 8; ++o) {
            if (!(mixMasks[o] & (1u << i))) continue;
            const int yOut = kMatrixOutputY[o] + (extraHeight / 9) * o;
            lines.push_back({i, o, 0, yIn, width, yOut});
        }
    }
    return lines;
}

}  // namespace ostrel
