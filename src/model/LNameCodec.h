#pragma once
// Names the device keeps (channel, preset and FIR names, passwords) are bytes
// in a Windows code page: the one of the system the program was used on. The
// windows hold UTF-8; these convert both ways. The code page is chosen once at
// start (from the system locale, or a setting) and stays for the whole run:
// a name never reads differently because the window's language changed.
// A name is cut at a character boundary, never inside a double-byte character.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "LUnitRecords.h"

namespace ostrel {

// The Windows code pages a name may be kept in, by their numbers.
enum class NameCodePage : int {
    cp874 = 874,    // Thai
    cp932 = 932,    // Japanese (Shift JIS)
    cp936 = 936,    // Simplified Chinese (GBK)
    cp949 = 949,    // Korean
    cp950 = 950,    // Traditional Chinese (Big5)
    cp1250 = 1250,  // Central European
    cp1251 = 1251,  // Cyrillic
    cp1252 = 1252,  // Western European
    cp1253 = 1253,  // Greek
    cp1254 = 1254,  // Turkish
    cp1255 = 1255,  // Hebrew
    cp1256 = 1256,  // Arabic
    cp1257 = 1257,  // Baltic
    cp1258 = 1258,  // Vietnamese
};

// The code page of a number (936), or none for a number that is not one of them.
std::optional<NameCodePage> NameCodePageOfNumber(int number);

// The code page a Windows system of that locale uses for its ANSI texts:
// "zh_CN.UTF-8" 936, "zh_TW" 950, "ru_RU" 1251, "sr_RS@latin" 1250, "C" 1252.
NameCodePage NameCodePageOfLocale(std::string_view locale);

// The locale of character handling from the environment (LC_ALL, LC_CTYPE,
// LANG, the first that is set and not empty; "C" when none is).
std::string CharacterLocale();

// The code page of the run; the program sets it at start (1252 until then).
void SetNameCodePage(NameCodePage page);
NameCodePage GetNameCodePage();

// A UTF-8 text in the code page, at most maxBytes long: the characters that
// fit whole, in order. A character the code page lacks (and bytes that are
// not UTF-8) becomes '?': callers that take a name from the user check it
// with FirstMissingCharacter first.
std::string EncodeName(std::string_view utf8, std::size_t maxBytes, NameCodePage page);
std::string EncodeName(std::string_view utf8, std::size_t maxBytes);

// The first character of a UTF-8 text that the code page cannot hold, as
// UTF-8; empty when it holds them all.
std::string FirstMissingCharacter(std::string_view utf8, NameCodePage page);
std::string FirstMissingCharacter(std::string_view utf8);

// Code page bytes up to the first zero byte, as UTF-8. A byte that starts no
// character of the code page (a lead byte cut off at the field's end, an
// unassigned byte) becomes '?'.
std::string DecodeName(std::span<const std::uint8_t> bytes, NameCodePage page);
std::string DecodeName(std::span<const std::uint8_t> bytes);
std::string DecodeName(std::string_view bytes);

// The 8-byte name field of a channel or FIR slot, zero-padded.
unit::Name NameField(std::string_view utf8);

}  // namespace ostrel
