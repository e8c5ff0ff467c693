/*
 * Turns text from outside into a printable form and checks typed input. Each function walks the
 * string with NextUtf8, which gives a code point and its byte length, or length 0 at a byte that
 * does not start valid UTF-8; such a byte is stepped over one at a time. Escaped rewrites what
 * could act on a terminal, the two First functions return the first offender, and ParseNumber
 * takes plain decimal digits within a range.
 */
#include "LDeviceText.h"

#include <charconv>
#include <cstdio>

#include "LUtf8.h"

namespace ostrel::device {

namespace {

// A character that reorders the text around it on the screen: the
// bidirectional embeddings, overrides and isolates.
bool IsBidiControl(char32_t code) {
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

std::string Escaped(std::string_view text) {
    std::string out;
    char escape[12];
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = NextUtf8(text, i);
        // A stray byte such as 0xFF becomes "\xff", and the walk moves on by one byte so that the
        // rest of the text is still decoded.
        if (c.length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[i]));
            out += escape;
            ++i;
            continue;
        }
        if (c.code == '\n' || c.code == '\t' || c.code == '\r') {
            out += c.code == '\n' ? "\\n" : c.code == '\t' ? "\\t" : "\\r";
        } else if (c.code < 0x80 && IsControlCharacter(c.code)) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(c.code));
            out += escape;
        } else if (IsControlCharacter(c.code) || IsBidiControl(c.code)) {
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c.code));
            out += escape;
        } else {
            out.append(text, i, c.length);
        }
        i += c.length;
    }
    return out;
}

std::string FirstControlCharacter(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = NextUtf8(text, i);
        if (c.length == 0) {
            ++i;
            continue;
        }
        if (IsControlCharacter(c.code)) return std::string(text.substr(i, c.length));
        i += c.length;
    }
    return {};
}

std::string FirstStrayByte(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = NextUtf8(text, i);
        // Only the single offending byte is returned, not the rest of the text.
        if (c.length == 0) return std::string(text.substr(i, 1));
        i += c.length;
    }
    return {};
}

std::string Quoted(const std::string& text) {
    std::string quoted(1, '\'');
    quoted += Escaped(text);
    quoted += '\'';
    return quoted;
}

std::optional<int> ParseNumber(std::string_view text, int low, int high) {
    // The digit check comes first because from_chars would accept a leading minus sign. A value
    // too large for int makes from_chars fail, so "99999999999" gives nothing; "05" with range
    // 1..8 gives 5.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

}  // namespace ostrel::device
