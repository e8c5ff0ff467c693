#include "LTrafficLog.h"

namespace {
// The lock commands carry a password (0x2D submission, 0x2F machine lock,
// 0x5C user lock); their lines show the frame head and "**" for every byte
// after the command code, checksum included, so no password reaches a log.
bool CarriesPassword(std::uint8_t code) {
    return code == 0x2D || code == 0x2F || code == 0x5C;
}

// Where the bytes after the command code of the first password frame start
// (10 02 a b len code ...), wherever it sits in the line (a read can hold
// several frames, a HID report leads with its ID); 0 when there is none.
// Everything from there to the end of the line is masked.
std::size_t MaskedFrom(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t p = 0; p + 5 < count; ++p)
        if (bytes[p] == 0x10 && bytes[p + 1] == 0x02 && CarriesPassword(bytes[p + 5])) return p + 6;
    return 0;
}
}  // namespace

std::string TrafficLine(std::string_view prefix, const std::uint8_t* bytes, std::size_t count) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string line;
    line.reserve(prefix.size() + 3 * count);
    line.append(prefix);
    const std::size_t masked = MaskedFrom(bytes, count);
    for (std::size_t i = 0; i < count; ++i) {
        if (masked != 0 && i >= masked) {
            line.append("** ");
            continue;
        }
        line.push_back(kHex[bytes[i] >> 4]);
        line.push_back(kHex[bytes[i] & 0x0F]);
        line.push_back(' ');
    }
    return line;
}
