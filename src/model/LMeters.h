#pragma once
// The level reply (0x40) and what the meters make of it. No Qt here.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "LReplies.h"

namespace ostrel::meters {

inline constexpr int kChannels = 12;
inline constexpr float kDspCapacity = 4809.0f;  // processing units of the DSP
// dB at which segment k lights, before the 17 dB offset below.
inline constexpr std::array<float, 8> InputMeterThresholds = {-50, -20, -10, -5, 0, 5, 12, 14};
inline constexpr std::array<float, 8> OutputMeterThresholds = {-50, -20, -10, -5, 0, 5, 12, 20};
inline constexpr float kThresholdOffsetDb = 17.0f;
inline constexpr float kAlarmLoadPercent = 99.0f;
inline constexpr int kAlarmHoldReplies = 3;

// Payload of reply 0x40, 42 bytes: 12 levels of 3 bytes (channel c at 3c:
// float bits 23..16, 31..24, 15..8; bits 7..0 are 0), the meter-flag word
// (u16 LE, bit c = channel c's lamp may light), the DSP's free units (u32 LE).
struct LevelReply {
    std::array<float, kChannels> level{};  // linear, 1.0 = 0 dB; 0 for a pattern >= 0xFF000000
    std::uint16_t flags = 0;
    std::uint32_t freeUnits = 0;
};
inline constexpr std::size_t kLevelReplySize = mcs::kLevelsSize;

// Nothing for a payload shorter than 42 bytes: the reply is dropped whole.
std::optional<LevelReply> DecodeLevelReply(std::span<const std::uint8_t> payload);
// Segments lit for a level: the leading thresholds (less 17 dB) below its dB.
int MeterSegments(float level, bool input);
// Load in percent, single precision; a free count above the capacity is negative.
float DspLoadPercent(std::uint32_t freeUnits);

}  // namespace ostrel::meters
