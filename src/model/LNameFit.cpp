/*
 * Measures a UTF-8 name in characters and in code page bytes, tests it against a byte limit, and
 * words the refusal. Bytes come from EncodeName with no limit, so a character the page lacks
 * counts as its one-byte '?'. NameTooLong measures only names that fail NameFits, and chooses its
 * wording from how bytes relate to characters.
 */
#include "LNameFit.h"

#include <limits>

#include "LUtf8.h"

namespace ostrel {

NameLength MeasureName(std::string_view utf8, NameCodePage page) {
    NameLength length;
    // Characters are counted the way EncodeName walks them: a byte that is not UTF-8 counts as one
    // character.
    for (std::size_t at = 0; at < utf8.size(); ++length.characters) {
        const Utf8Char c = NextUtf8(utf8, at);
        at += c.length == 0 ? 1 : c.length;
    }
    length.bytes = EncodeName(utf8, std::numeric_limits<std::size_t>::max(), page).size();
    return length;
}

bool NameFits(std::string_view utf8, std::size_t maxBytes, NameCodePage page) {
    // Every character takes a byte at least: a longer text needs no measure.
    return utf8.size() <= maxBytes || MeasureName(utf8, page).bytes <= maxBytes;
}

bool NameFits(std::string_view utf8, std::size_t maxBytes) {
    return NameFits(utf8, maxBytes, GetNameCodePage());
}

std::optional<std::string> NameTooLong(std::string_view utf8, std::size_t maxBytes,
                                       std::string_view what, NameCodePage page) {
    if (NameFits(utf8, maxBytes, page)) return std::nullopt;
    const NameLength length = MeasureName(utf8, page);
    const std::string field(what);
    const std::string cp = "code page " + std::to_string(static_cast<int>(page));
    // With no double-byte character, the limit reads as characters. Twenty-two Chinese characters
    // in 936 take 44 bytes, twice the count, so a 14-byte field reads "at most 7 characters of
    // this script". Any mix gets the byte wording.
    if (length.bytes == length.characters)
        return field + " holds at most " + std::to_string(maxBytes) +
               " characters, and this one has " + std::to_string(length.characters);
    if (length.bytes == 2 * length.characters)
        return field + " holds at most " + std::to_string(maxBytes / 2) +
               " characters of this script (" + std::to_string(maxBytes) + " bytes in " + cp +
               ", two a character), and this one has " + std::to_string(length.characters);
    return field + " holds at most " + std::to_string(maxBytes) + " bytes in " + cp + " (" +
           std::to_string(maxBytes) + " single-byte characters, or " +
           std::to_string(maxBytes / 2) + " double-byte ones), and this one takes " +
           std::to_string(length.bytes);
}

std::optional<std::string> NameTooLong(std::string_view utf8, std::size_t maxBytes,
                                       std::string_view what) {
    return NameTooLong(utf8, maxBytes, what, GetNameCodePage());
}

}  // namespace ostrel
