#pragma once
// Payloads of the two FIR coefficient packets. A channel's coefficients travel
// 12 to a packet, chunk k carrying coefficients 12k onward; every chunk also
// carries the channel's total tap count. Coefficients are IEEE 754 singles,
// most significant byte first (1.0 = 3F 80 00 00) - the opposite of the FIR
// image, which stores them least significant byte first.
//
//   0x4E 'N' CM_MCS_EXT_FIR:        channel, chunk, count lo, count hi, m floats
//   0x5A 'Z' CM_MCS_FIR_EXT_EEPROM: preset 1..30, channel, chunk, count lo, count hi, m floats
// with m = min(12, count - 12k).

#include <cstdint>
#include <span>

#include "LBstm.h"

namespace ostrel {

inline constexpr int kFirCoeffsPerChunk = 12;

// ceil(count / 12); 0 for a count of 0 or less.
int FirChunkCount(int count);

// Coefficients in chunk k of a transfer of count taps: min(12, count - 12k), at least 0.
int FirChunkSize(int count, int chunk);

void AppendFloatBigEndian(BSTM& out, float value);

// Appends the chunk's tap count and coefficients: count lo, count hi, then
// FirChunkSize(count, chunk) floats taken from the front of coeffs (never more
// than coeffs holds).
void AppendFirChunk(BSTM& out, int count, int chunk, std::span<const float> coeffs);

}  // namespace ostrel
