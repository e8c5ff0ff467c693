#pragma once
// Whether a name fits the field the processor keeps it in, by one rule for
// every front end: the name, in the code page of names (LNameCodec.h), takes
// at most the field's bytes. The window's name boxes take no more while it is
// typed; the service refuses a longer one rather than cut it, and tells the
// limit in characters of the name's own script: 14 Latin letters for a
// preset name, 7 Chinese characters in code page 936.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "LNameCodec.h"

namespace ostrel {

// The name's length: its characters, and its bytes in the code page (a
// character the code page lacks counts as the one byte '?' it would become).
struct NameLength {
    std::size_t characters = 0;
    std::size_t bytes = 0;
};
NameLength MeasureName(std::string_view utf8, NameCodePage page);

bool NameFits(std::string_view utf8, std::size_t maxBytes, NameCodePage page);
bool NameFits(std::string_view utf8, std::size_t maxBytes);

// Nothing when the name fits; else why not, `what` naming the field ("a
// preset name"): "a preset name holds at most 14 characters, and this one has
// 22".
std::optional<std::string> NameTooLong(std::string_view utf8, std::size_t maxBytes,
                                       std::string_view what, NameCodePage page);
std::optional<std::string> NameTooLong(std::string_view utf8, std::size_t maxBytes,
                                       std::string_view what);

}  // namespace ostrel
