#include "LFirPackets.h"

#include <algorithm>
#include <bit>

namespace ostrel {

int FirChunkCount(int count) {
    if (count <= 0) return 0;
    return (count + kFirCoeffsPerChunk - 1) / kFirCoeffsPerChunk;
}

int FirChunkSize(int count, int chunk) {
    return std::clamp(count - chunk * kFirCoeffsPerChunk, 0, kFirCoeffsPerChunk);
}

void AppendFloatBigEndian(BSTM& out, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    out.push_back(static_cast<std::uint8_t>(bits >> 24));
    out.push_back(static_cast<std::uint8_t>(bits >> 16));
    out.push_back(static_cast<std::uint8_t>(bits >> 8));
    out.push_back(static_cast<std::uint8_t>(bits));
}

void AppendFirChunk(BSTM& out, int count, int chunk, std::span<const float> coeffs) {
    out.push_back(static_cast<std::uint8_t>(count & 0xFF));
    out.push_back(static_cast<std::uint8_t>((count >> 8) & 0xFF));
    const auto m =
        std::min<std::size_t>(static_cast<std::size_t>(FirChunkSize(count, chunk)), coeffs.size());
    for (std::size_t i = 0; i < m; ++i) AppendFloatBigEndian(out, coeffs[i]);
}

}  // namespace ostrel
