#pragma once
// Small text helpers shared by the front ends. No Qt here.

#include <cctype>
#include <string>
#include <string_view>

namespace ostrel {

// The text without the white space around it (spaces, tabs, line ends).
inline std::string Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return std::string(text);
}

// A name decoded from the device's bytes without the spaces and NULs that pad
// it to its field.
inline std::string TrimNamePadding(std::string name) {
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    return name;
}

}  // namespace ostrel
