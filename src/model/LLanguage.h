#pragma once
// The language tables of the main window and their lookup. Plain C++, no Qt.
//
// A table is an ordered list of lines: a line beginning with "//" opens a
// group, a key line holds one SID_ name, and the line right after a key line
// is that key's text, verbatim (several texts begin with spaces). A key may
// occur more than once; only its first occurrence is ever found.

#include <span>
#include <string>
#include <string_view>

namespace ostrel {

using LangTable = std::span<const std::string_view>;

// The language names the main window knows.
inline constexpr std::string_view LanguageEnglish = "English";
inline constexpr std::string_view LanguageChineseGB = "ChineseGB";
inline constexpr std::string_view LanguageChineseBIG5 = "ChineseBIG5";

// moEnglish: begins with the comment line of the menu group and ends with one
// empty line.
LangTable EnglishTable();
// moSimplified: the same keys with Simplified Chinese texts.
LangTable SimplifiedChineseTable();
// The table of a language name. There is no traditional Chinese table: that
// name, and any other unknown name, reads the English table.
LangTable TableForLanguage(std::string_view languageName);

// The line after the first line of the table that equals the key, compared
// without regard to ASCII letter case. Every line takes part in the search,
// comment and text lines included. A key the table lacks gives the table's
// first line; a key found on the last line gives an empty text.
std::string_view LookupLangString(LangTable table, std::string_view key);

// A key's English text, as `ostrel` prints it; no key has no text (where the
// lookup would give the table's first line).
std::string EnglishText(std::string_view key);

}  // namespace ostrel
