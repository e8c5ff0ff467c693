#pragma once
// The 18 pages of the main window. A page's index is its button's Tag;
// its button is rzbMenu + name, its boxes rzgFft + name and rzgParam + name.

#include <array>

namespace ostrel {

inline constexpr int kPageCount = 18;
inline constexpr int kPageComp = 12, kPageDelay = 13, kPageGain = 14, kPageMatrix = 15,
                     kPageGate = 16, kPageLimit = 17;
inline constexpr int kPageDeq = 18;  // the nineteenth button: no page

// The gate, compressor and limiter pages, which are made as one.
inline constexpr bool IsDynamicsPage(int page) {
    return page == kPageComp || page == kPageGate || page == kPageLimit;
}

inline constexpr std::array<const char*, kPageCount> kPageNames = {
    "InA",  "InB",  "InC",  "InD",  "Out1",  "Out2", "Out3",   "Out4", "Out5",
    "Out6", "Out7", "Out8", "Comp", "Delay", "Gain", "Matrix", "Gate", "Limit"};

// Page buttons from left to right.
inline constexpr std::array<int, kPageCount> kPageButtonOrder = {
    kPageGain, kPageGate, kPageComp, kPageLimit, kPageDelay, kPageMatrix, 0, 1,  2,
    3,         4,         5,         6,          7,          8,           9, 10, 11};

inline constexpr unsigned kLime = 0x00FF00;   // caption colour of the current page's button
inline constexpr unsigned kWhite = 0xFFFFFF;  // the other buttons

}  // namespace ostrel
