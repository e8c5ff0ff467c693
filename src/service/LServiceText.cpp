/*
 * Checks and cleans text on its way out of the process. FirstNonUtf8 and LogSafe walk the text one
 * character at a time with NextUtf8, where a length of zero marks a byte that starts no valid
 * character. JsonText dumps a document and replaces such bytes instead of failing. LogLine
 * prefixes and escapes a line, then writes it under one static mutex so that lines from different
 * threads never interleave.
 */
#include "LServiceText.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "LUtf8.h"

namespace ostrel::service {

std::size_t FirstNonUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char c = NextUtf8(text, at);
        // A zero length is a byte that begins no valid character, so that byte's offset is the
        // answer.
        if (c.length == 0) return at;
        at += c.length;
    }
    return std::string_view::npos;
}

std::string JsonText(const Json& doc) {
    // An indent of -1 gives one compact line, and false leaves non-ASCII unescaped. The replace
    // handler writes U+FFFD for a bad byte where dump would otherwise throw.
    return doc.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string LogSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char c = NextUtf8(text, at);
        if (c.length == 0 || IsControlCharacter(c.code)) {
            // A C1 control is two bytes: each is written, as a stray byte is.
            for (std::size_t k = 0; k < std::max<std::size_t>(c.length, 1); ++k) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02x",
                              static_cast<unsigned char>(text[at + k]));
                out += escape;
            }
            // A stray byte has length 0, so this steps one byte and the loop always advances. For
            // example, "a\nb" becomes "a\x0ab".
            at += std::max<std::size_t>(c.length, 1);
            continue;
        }
        out.append(text, at, c.length);
        at += c.length;
    }
    return out;
}

void LogLine(std::string_view text) {
    static std::mutex mutex;
    // The line is built and escaped before the lock is taken, so the lock covers only the write
    // and the flush.
    const std::string line = "ostreld: " + LogSafe(text) + "\n";
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace ostrel::service
