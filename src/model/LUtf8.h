#pragma once
// UTF-8 one character at a time, strictly: an overlong form, a surrogate or
// a stray byte is no character. The password rule and the command line's
// escaping read text by these same rules.

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel {

// The character at text[at]: its code point and length in bytes, or a
// length of 0 where the bytes there are no UTF-8.
struct Utf8Char {
    char32_t code = 0;
    std::size_t length = 0;
};
Utf8Char NextUtf8(std::string_view text, std::size_t at = 0);

// Appends the code point's UTF-8 bytes.
void AppendUtf8(std::string& out, char32_t code);

// A control character: C0, DEL and C1 (U+0080..U+009F, which a terminal may
// take as the start of an escape sequence).
constexpr bool IsControlCharacter(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

}  // namespace ostrel
