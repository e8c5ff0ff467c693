/*
 * Decodes the 42-byte level reply into linear levels, lamp flags and free DSP units. It also turns
 * one level into a count of lit meter segments and a free count into a load percentage.
 */
#include "LMeters.h"

#include <cmath>
#include <cstring>

namespace ostrel::meters {

std::optional<LevelReply> DecodeLevelReply(std::span<const std::uint8_t> p) {
    if (p.size() < kLevelReplySize) return std::nullopt;
    LevelReply r;
    for (int c = 0; c < kChannels; ++c) {
        const std::size_t at = static_cast<std::size_t>(3 * c);
        // The swapped top two bytes and the middle byte rebuild a float's upper 24 bits.
        const std::uint32_t bits = (std::uint32_t{p[at + 1]} << 24) | (std::uint32_t{p[at]} << 16) |
                                   (std::uint32_t{p[at + 2]} << 8);
        float v = 0;
        // A pattern from 0xFF000000 up is read as 0.
        if (bits < 0xFF000000u) std::memcpy(&v, &bits, sizeof v);
        r.level[static_cast<std::size_t>(c)] = v;
    }
    r.flags = static_cast<std::uint16_t>(p[36] | (p[37] << 8));
    r.freeUnits = std::uint32_t{p[38]} | (std::uint32_t{p[39]} << 8) |
                  (std::uint32_t{p[40]} << 16) | (std::uint32_t{p[41]} << 24);
    return r;
}

int MeterSegments(float level, bool input) {
    double x = level;
    // A NaN or a non-positive level reads as silence.
    if (!(x > 0)) x = 1e-7;
    const double db = 20.0 * std::log10(x + 1e-7);
    const auto& t = input ? InputMeterThresholds : OutputMeterThresholds;
    int s = 0;
    // The loop counts only the leading thresholds below the level. At level 1.0 (0 dB), all eight
    // input thresholds less 17 dB lie below, giving 8. At 0.1 (-20 dB), -67, -37, -27 and -22 lie
    // below and -17 does not, giving 4.
    while (s < static_cast<int>(t.size()) &&
           t[static_cast<std::size_t>(s)] - kThresholdOffsetDb < db)
        ++s;
    return s;
}

float DspLoadPercent(std::uint32_t freeUnits) {
    // A free count of 4809 gives 0% and a free count of 0 gives 100%.
    return (kDspCapacity - static_cast<float>(freeUnits)) * 100.0f / kDspCapacity;
}

}  // namespace ostrel::meters
