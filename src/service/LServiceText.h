#pragma once
// Text that leaves `ostreld`: every document it writes and every line it
// logs. What a peer sends is checked to be UTF-8 before anything reads it
// (LRequestChecks.h); what a processor sends (its identity, a name) may still
// hold any byte, so a document is written with such a byte replaced rather
// than refused, and a log line shows it escaped. No Qt.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace ostrel::service {

using Json = nlohmann::ordered_json;

// The offset of the first byte of `text` that is no part of a UTF-8
// character (a stray byte, an overlong form, a surrogate); npos when none is.
std::size_t FirstNonUtf8(std::string_view text);

// The document's JSON text; a byte that is no UTF-8 becomes U+FFFD.
std::string JsonText(const Json& doc);

// The text with every byte that is no UTF-8 and every control character
// written as \xNN, so that a log line stays one line of text.
std::string LogSafe(std::string_view text);

// "ostreld: TEXT" on standard error, one whole line at a time from any thread.
void LogLine(std::string_view text);

}  // namespace ostrel::service
