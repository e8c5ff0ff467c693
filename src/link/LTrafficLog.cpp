#include "LTrafficLog.h"

std::string TrafficLine(std::string_view prefix, const std::uint8_t* bytes, std::size_t count) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string line;
    line.reserve(prefix.size() + 3 * count);
    line.append(prefix);
    for (std::size_t i = 0; i < count; ++i) {
        line.push_back(kHex[bytes[i] >> 4]);
        line.push_back(kHex[bytes[i] & 0x0F]);
        line.push_back(' ');
    }
    return line;
}
