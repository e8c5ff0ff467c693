#pragma once
// Names the device keeps (channel, preset and FIR names, passwords) are bytes
// in the code page of the program's language: GBK (Windows code page 936) in
// Chinese, Windows-1252 in English. The windows hold UTF-8; these convert both
// ways. A name is cut at a character boundary, never inside a double-byte
// character, and a character the code page lacks becomes '?'.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "LUnitRecords.h"

namespace ostrel {

enum class NameCodePage { windows1252, gbk };

// "ChineseGB" writes GBK; every other language name Windows-1252.
NameCodePage NameCodePageOf(std::string_view languageName);

// The code page of the program's language; the main window sets it whenever
// its language changes (Windows-1252 until then).
void SetNameCodePage(NameCodePage page);
NameCodePage GetNameCodePage();

// A UTF-8 text in the code page, at most maxBytes long: the characters that
// fit whole, in order. Bytes that are not UTF-8 count as characters the code
// page lacks.
std::string EncodeName(std::string_view utf8, std::size_t maxBytes, NameCodePage page);
std::string EncodeName(std::string_view utf8, std::size_t maxBytes);

// Code page bytes up to the first zero byte, as UTF-8. A byte that starts no
// character of the code page (a lead byte cut off at the field's end, an
// unassigned byte) becomes '?'.
std::string DecodeName(std::span<const std::uint8_t> bytes, NameCodePage page);
std::string DecodeName(std::span<const std::uint8_t> bytes);
std::string DecodeName(std::string_view bytes);

// The 8-byte name field of a channel or FIR slot, zero-padded.
unit::Name NameField(std::string_view utf8);

}  // namespace ostrel
