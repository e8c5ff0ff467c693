#pragma once
// Texts a front end takes from outside or shows back (a value, a name, a
// number typed), judged alike by `ostrel` and `ostreld`: control characters,
// bytes that are no UTF-8, bidirectional overrides, numbers as digits alone.
// No Qt.

#include <optional>
#include <string>
#include <string_view>

namespace ostrel::device {

// A text for a terminal or a message, so that a name cannot move the
// cursor, clear the screen, retitle the window or reorder what it shows:
// its control characters escaped as \n, \t, \r or \xNN (below 0x20, and
// 0x7F) or \u0085 (U+0080..U+009F), the bidirectional overrides and
// isolates as \u202e, and a byte that is no UTF-8 as \xNN.
std::string Escaped(std::string_view text);

// The first control character of a text (as Escaped sees one: below 0x20,
// 0x7F, U+0080..U+009F), as its bytes; empty when it has none.
std::string FirstControlCharacter(std::string_view text);
// The first byte of a text that is no UTF-8; empty when it is all UTF-8.
std::string FirstStrayByte(std::string_view text);

// A name or pattern as a message quotes it: 'text', escaped.
std::string Quoted(const std::string& text);

// A number as a person types it: decimal digits and nothing else (no sign,
// no blank), low..high; leading zeros are allowed, so 05 names U05. Nothing
// when the text is not such a number.
std::optional<int> ParseNumber(std::string_view text, int low, int high);

}  // namespace ostrel::device
