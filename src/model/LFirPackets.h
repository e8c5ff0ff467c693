#pragma once
// Cutting a channel's coefficients into the two FIR coefficient packets
// (LCmd.h): 0x4E 'N' CM_MCS_EXT_FIR for the running processor and 0x5A 'Z'
// CM_MCS_FIR_EXT_EEPROM for one of its stored presets. Chunk k carries
// coefficients 12k .. 12k + m - 1, m = min(12, count - 12k), and every chunk
// carries the transfer's total count. The packets are sent urgent, so the send
// queue never lets one chunk replace the one before it (same code).

#include <cstdint>
#include <span>
#include <vector>

#include "LCmd.h"

class LMainServices;

namespace ostrel {

inline constexpr int kFirCoeffsPerChunk = 12;

// ceil(count / 12); 0 for a count of 0 or less.
int FirChunkCount(int count);

// Coefficients in chunk k of a transfer of count taps: min(12, count - 12k), at least 0.
int FirChunkSize(int count, int chunk);

// The 'N' packets that send coeffs[0 .. count - 1] in ascending chunk order.
// count is first limited to the coefficients given (the channel's array), so
// a damaged tap count can neither read past the array nor announce more taps
// than are sent.
std::vector<CM_MCS_EXT_FIR> BuildExtFirPackets(std::uint8_t deviceId, int channel,
                                               std::span<const float> coeffs, int count);

// The 'Z' packets for stored preset `preset` (1..30), limited likewise.
std::vector<CM_MCS_FIR_EXT_EEPROM> BuildEepromFirPackets(std::uint8_t deviceId, std::uint8_t preset,
                                                         int channel, std::span<const float> coeffs,
                                                         int count);

// Sends coefficients 0..count - 1 of channel 0..11's array (the main window's
// inputFirCoeffs / outputFirCoeffs) as 'N' packets, urgent. The count is held
// to the channel's capacity; another channel number or a count of 0 sends
// nothing. TfmMain::SendFirCoefficients.
void SendFirCoefficients(LMainServices& main, int channel, int count);

// The same as 'Z' packets for stored preset 1..30. The caller advances the
// progress bar (LSequences::SendFirCoefficientsToEeprom).
void SendFirCoefficientsToEeprom(LMainServices& main, std::uint8_t preset, int channel, int count);

}  // namespace ostrel
