#pragma once
// Colour tables of the response curves (platform colour values 0x00BBGGRR),
// read by the curve object, the plot control and the band editor.

#include <array>
#include <cstddef>

#include "LPlotView.h"

namespace ostrel {

// Band blocks cycle through 14 colours; the band editor numbers its rows in
// the same colours.
inline constexpr std::array<TColor, 14> kBandColourCycle = {
    0x0000FF,  // red
    0x00FFFF,  // yellow
    0xFF00FF,  // fuchsia
    0xFFFF00,  // aqua
    0x00FF00,  // lime
    0xFF0000,  // blue
    0xF0CAA6,  // sky blue
    0x800080,  // purple
    0x808000,  // teal
    0x000080,  // maroon
    0xF0FBFF,  // cream
    0x008080,  // olive
    0x808080,  // gray
    0x800000,  // navy
};

// Indexed by section index: the cycle four times over.
inline constexpr std::array<TColor, 56> bandColours = [] {
    std::array<TColor, 56> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = kBandColourCycle[i % kBandColourCycle.size()];
    }
    return colours;
}();

// A channel's total curve, its overlay copies and its overview copy, by
// channel 0..11 (inputs A..D, outputs 1..8).
inline constexpr std::array<TColor, 12> channelColours = {
    0x800080,  // A purple
    0x008080,  // B olive
    0x808000,  // C teal
    0x000080,  // D maroon
    0x0000FF,  // 1 red
    0x00FF00,  // 2 lime
    0x00FFFF,  // 3 yellow
    0xFF0000,  // 4 blue
    0xFF00FF,  // 5 fuchsia
    0xFFFF00,  // 6 aqua
    0xF0CAA6,  // 7 sky blue
    0xF0FBFF,  // 8 cream
};

// The selected band's parameter box.
inline constexpr TColor kSelectedBandColour = 0x00FFFF;  // yellow

// Colour of block i for any i (the cycle repeats); negative i gives the first.
inline constexpr TColor BandColour(int i) {
    return kBandColourCycle[static_cast<std::size_t>(i < 0 ? 0 : i) % kBandColourCycle.size()];
}

// Colour of channel c, the index clamped to 0..11.
inline constexpr TColor ChannelColour(int c) {
    const int last = static_cast<int>(channelColours.size()) - 1;
    return channelColours[static_cast<std::size_t>(c < 0 ? 0 : (c > last ? last : c))];
}

}  // namespace ostrel
