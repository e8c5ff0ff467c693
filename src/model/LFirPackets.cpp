#include "LFirPackets.h"

#include <algorithm>

namespace ostrel {

int FirChunkCount(int count) {
    if (count <= 0) return 0;
    return (count + kFirCoeffsPerChunk - 1) / kFirCoeffsPerChunk;
}

int FirChunkSize(int count, int chunk) {
    return std::clamp(count - chunk * kFirCoeffsPerChunk, 0, kFirCoeffsPerChunk);
}

namespace {

template <class Make>
void ForEachChunk(std::span<const float> coeffs, int& count, Make make) {
    count = std::clamp(count, 0, static_cast<int>(std::min<std::size_t>(coeffs.size(), 0xFFFF)));
    for (int k = 0; k < FirChunkCount(count); ++k) {
        const auto first = static_cast<std::size_t>(k * kFirCoeffsPerChunk);
        make(k, coeffs.subspan(first, static_cast<std::size_t>(FirChunkSize(count, k))));
    }
}

}  // namespace

std::vector<CM_MCS_EXT_FIR> BuildExtFirPackets(std::uint8_t deviceId, int channel,
                                               std::span<const float> coeffs, int count) {
    std::vector<CM_MCS_EXT_FIR> packets;
    ForEachChunk(coeffs, count, [&](int k, std::span<const float> part) {
        packets.emplace_back(deviceId, static_cast<std::uint8_t>(channel),
                             static_cast<std::uint8_t>(k), static_cast<std::uint16_t>(count), part);
    });
    return packets;
}

std::vector<CM_MCS_FIR_EXT_EEPROM> BuildEepromFirPackets(std::uint8_t deviceId, std::uint8_t preset,
                                                         int channel, std::span<const float> coeffs,
                                                         int count) {
    std::vector<CM_MCS_FIR_EXT_EEPROM> packets;
    ForEachChunk(coeffs, count, [&](int k, std::span<const float> part) {
        packets.emplace_back(deviceId, preset, static_cast<std::uint8_t>(channel),
                             static_cast<std::uint8_t>(k), static_cast<std::uint16_t>(count), part);
    });
    return packets;
}

}  // namespace ostrel
