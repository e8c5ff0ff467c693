#pragma once
// Fixed texts, colours and layout numbers of the PEQ band editors
// (TMyPEQType10 and its nine- and seven-type variants).

#include <array>
#include <cstdint>

namespace ostrel {

// Default type texts, 12 characters each. The language table replaces those of
// the eleven-type editor; there types 3..6 read "LP -6dB", "LP -12dB",
// "HP -6dB", "HP -12dB", which is what the curves compute for them.
inline constexpr std::array<const char*, 11> kPeqType10Texts = {
    " Peak       ", " Low Shelf  ", " High Shelf ", " HPF -6dB   ", " HPF -12dB  ", " LPF -6dB   ",
    " LPF -12dB  ", " Allpass 1  ", " Allpass 2  ", " Band Pass  ", " Band Stop  ",
};
inline constexpr std::array<const char*, 9> kPeqType8Texts = {
    " Peak       ", " Low Shelf  ", " High Shelf ", " HPF -6dB   ", " HPF -12dB  ",
    " LPF -6dB   ", " LPF -12dB  ", " Allpass 1  ", " Allpass 2  ",
};
inline constexpr std::array<const char*, 7> kPeqAllpassTexts = {
    " Peak       ", " Low Shelf  ", " High Shelf ", " Low Cut    ",
    " High Cut   ", " Allpass 1  ", " Allpass 2  ",
};
inline constexpr const char* kPeqBypassText = "   BYPASS   ";
inline constexpr std::array<const char*, 6> kPeqTitleTexts = {"EQ",   "Frequency", "Q",
                                                              "Gain", "Type",      "Bypass"};

// Colours (platform colour values 0x00BBGGRR).
inline constexpr std::uint32_t kPeqSelectedRowColour = 0x00B000;  // value texts of the selected row
inline constexpr std::uint32_t kPeqBypassedFaceColour =
    0x8080FF;                                                   // bypass button of a bypassed band
inline constexpr std::uint32_t kPeqSpinFrameColour = 0xEAD1B9;  // gradient-active-caption blue

// Rows and layout.
inline constexpr int kPeqMaxRows = 50;
inline constexpr int kPeqValueMaxChars = 7;  // typing limit of a value box
inline constexpr int kPeqConstructWidth = 490;
inline constexpr int kPeqConstructHeight = 420;
inline constexpr int kPeqDefaultTopBottomSpace = 15;
inline constexpr int kPeqTitleHeight = 13;
inline constexpr int kPeqSpinWidth = 20;
inline constexpr int kPeqSpinFrameWidth = 22;
inline constexpr int kPeqHiddenTop = 10000;  // where the rows beyond the count are parked
inline constexpr int kPeqRowNumberPointSize = 12;

// Spin button ranges and start positions: frequency position, Q index, gain position.
inline constexpr int kPeqQStartIndex = 20;  // Q 1.26
inline constexpr int kPeqGainPosMax = 120;

}  // namespace ostrel
