/*
 * Splits a channel's coefficient array into chunks of 12 and wraps each chunk in a device packet,
 * either for the running processor or for a stored preset. ForEachChunk limits the count, then
 * hands each chunk's index and slice to a lambda that builds the packet. The two Build functions
 * differ only in the packet type and the preset byte. The Send functions pick the channel's array
 * from the main window, hold the count to the channel's capacity and send the packets in order.
 */
#include "LFirPackets.h"

#include <algorithm>

#include "LFirBudget.h"
#include "LMainServices.h"

namespace ostrel {

int FirChunkCount(int count) {
    if (count <= 0) return 0;
    // Rounds up: 25 taps give (25 + 11) / 12 = 3 chunks.
    return (count + kFirCoeffsPerChunk - 1) / kFirCoeffsPerChunk;
}

int FirChunkSize(int count, int chunk) {
    // For 25 taps, chunk 2 holds min(12, 25 - 24) = 1 coefficient, and a chunk past the end holds
    // 0.
    return std::clamp(count - chunk * kFirCoeffsPerChunk, 0, kFirCoeffsPerChunk);
}

namespace {

template <class Make>
void ForEachChunk(std::span<const float> coeffs, int& count, Make make) {
    // The 0xFFFF bound keeps the count inside the 16-bit field that each packet carries. A count
    // of 30 over an array of 20 becomes 20, so the chunks hold 12 and 8.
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

namespace {

std::span<const float> ChannelCoeffs(LMainServices& main, int channel) {
    // Inputs index inputFirCoeffs 0..3 directly and outputs index outputFirCoeffs by channel - 4.
    // Any other number gives an empty span, which ForEachChunk turns into a count of 0 and no
    // packets.
    if (channel >= 0 && channel < 4) return main.InputFirCoeffs()[channel];
    if (channel >= 4 && channel < 12) return main.OutputFirCoeffs()[channel - 4];
    return {};
}

}  // namespace

void SendFirCoefficients(LMainServices& main, int channel, int count) {
    const auto packets = BuildExtFirPackets(
        main.GetDeviceId(), channel, ChannelCoeffs(main, channel), ClampFirTaps(channel, count));
    for (const auto& p : packets) main.SendCmd(p, true);
}

void SendFirCoefficientsToEeprom(LMainServices& main, std::uint8_t preset, int channel, int count) {
    const auto packets =
        BuildEepromFirPackets(main.GetDeviceId(), preset, channel, ChannelCoeffs(main, channel),
                              ClampFirTaps(channel, count));
    for (const auto& p : packets) main.SendCmd(p, true);
}

}  // namespace ostrel
