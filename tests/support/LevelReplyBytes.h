#pragma once
// The device's level reply as bytes: 42 bytes, each of the 12 channels' level
// as the upper three bytes of its float (bits 16-23, 24-31, 8-15 in that
// order), then the flags (two bytes) and the free DSP units (four), both
// least significant byte first. Channels not given read 0. For the meters'
// arithmetic and the window's face alike.

#include <cstdint>
#include <cstring>
#include <vector>

#include "LMeters.h"

namespace testsupport {

inline std::vector<std::uint8_t> LevelReplyBytes(const std::vector<float>& levels,
                                                 std::uint16_t flags, std::uint32_t freeUnits) {
    std::vector<std::uint8_t> p(ostrel::meters::kLevelReplySize, 0);
    for (std::size_t c = 0; c < levels.size() && c < 12; ++c) {
        std::uint32_t bits;
        std::memcpy(&bits, &levels[c], sizeof bits);
        p[3 * c] = static_cast<std::uint8_t>(bits >> 16);
        p[3 * c + 1] = static_cast<std::uint8_t>(bits >> 24);
        p[3 * c + 2] = static_cast<std::uint8_t>(bits >> 8);
    }
    p[36] = static_cast<std::uint8_t>(flags);
    p[37] = static_cast<std::uint8_t>(flags >> 8);
    for (int k = 0; k < 4; ++k) p[38 + k] = static_cast<std::uint8_t>(freeUnits >> (8 * k));
    return p;
}

// Every channel at the same level.
inline std::vector<std::uint8_t> LevelReplyBytes(float level, std::uint16_t flags,
                                                 std::uint32_t freeUnits) {
    return LevelReplyBytes(std::vector<float>(12, level), flags, freeUnits);
}

}  // namespace testsupport
