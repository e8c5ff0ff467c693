#pragma once
// What the value boxes check of the characters typed, shared by their rules
// (LBandEntry, LChannelEntry, LDynamicsEntry): the signed decimal set, a
// digit, a text made only of a set, how often a character appears.

#include <algorithm>
#include <string_view>

namespace ostrel::entry {

// Digits, the point (or a comma, read as one), a sign, blanks.
inline constexpr std::string_view kSignedSet = "0123456789.,-+ ";

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

inline bool AllIn(std::string_view text, std::string_view set) {
    return std::all_of(text.begin(), text.end(),
                       [&](char c) { return set.find(c) != std::string_view::npos; });
}

inline long Count(std::string_view text, char c) {
    return std::count(text.begin(), text.end(), c);
}

}  // namespace ostrel::entry
