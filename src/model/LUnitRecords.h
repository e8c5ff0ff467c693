#pragma once
// The device's preset image: its byte layout and the records inside it.
// Every 16-bit field is stored low byte first. Channels: 0..3 inputs A..D,
// 4..11 outputs 1..8. Value codes (LConvert.h): frequency index 0..300
// (170 = 1 kHz); PEQ gain code dB*10+120; channel/mix gain = slider position
// + 280 (280 = 0 dB); Q index 0..100 (0.4..128); delay in samples at 96 kHz;
// dynamics threshold = half-dB steps + 180 (0 = -90 dB, 220 = +20 dB);
// attack/release = ms - 1; ratio index 0..15 (1.0 .. 20, 15 = limit).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "LImageSizes.h"

namespace unit {

inline constexpr int kInputs = 4;
inline constexpr int kOutputs = 8;
inline constexpr int kChannels = 12;
inline constexpr int kInputBands = 8;
inline constexpr int kOutputBands = 9;
inline constexpr int kPresets = 30;

// kImageSize (LImageSizes.h) bytes, laid out as below.
inline constexpr std::size_t kNameSize = 8;         // channel and FIR names, no terminator
inline constexpr std::size_t kPresetNameSize = 14;  // preset name, no terminator

// ---- Preset image offsets ----
inline constexpr std::size_t kReserved = 0;       // u16, not in preset files
inline constexpr std::size_t kPresetName = 2;     // 14 bytes
inline constexpr std::size_t kInputRecords = 16;  // 4 x 90
inline constexpr std::size_t kInputRecordSize = 90;
inline constexpr std::size_t kOutputRecords = 376;  // 8 x 106
inline constexpr std::size_t kOutputRecordSize = 106;
inline constexpr std::size_t kInputMute = 1224;   // u16, bit c = input c muted
inline constexpr std::size_t kOutputMute = 1226;  // u16, bit o = output o+1 muted
inline constexpr std::size_t kSourceSum = 1228;   // u16, bit c (0..11) = fed with its pair's sum
inline constexpr std::size_t kInputBandBypass = 1230;   // 4 x u16, bit b = band b bypassed
inline constexpr std::size_t kOutputBandBypass = 1238;  // 8 x u16
inline constexpr std::size_t kFirNames = 1254;          // 12 x 8 bytes, channel order
inline constexpr std::size_t kTestSignalWord = 1350;    // u16, kept for the test-signal dialog
inline constexpr std::size_t kTestSineIndex = 1352;     // u8
inline constexpr std::size_t kTestLevel = 1353;         // u8, the dialog shows its negative
inline constexpr std::size_t kDelayUnit = 1354;         // u8: 0 ms, 1 m, 2 ft
inline constexpr std::size_t kIoSelectMode = 1355;      // u8, kept for the interface dialog
inline constexpr std::size_t kInputPairTypeAB = 1356;   // u8: Analog, AES/EBU, Dante
inline constexpr std::size_t kInputPairTypeCD = 1357;   // u8
inline constexpr std::size_t kOutputPairTypes = 1358;   // bit p = type of outputs 2p+1/2p+2
inline constexpr std::size_t kDanteSource = 1359;       // bit 0 = Dante 1/2, bit 1 = Dante 3/4
inline constexpr std::size_t kInputEqBypass = 1360;     // u16, bit c = input c EQ bypassed
inline constexpr std::size_t kOutputEqBypass = 1362;    // u16, bit o = output o+1 EQ bypassed
static_assert(kInputRecords + kInputs * kInputRecordSize == kOutputRecords);
static_assert(kOutputRecords + kOutputs * kOutputRecordSize == kInputMute);
static_assert(kFirNames + kChannels * kNameSize == kTestSignalWord);
static_assert(kOutputEqBypass + 2 == kImageSize);

// ---- Input record (90 bytes) ----
inline constexpr std::size_t kInName = 0;        // 8 bytes
inline constexpr std::size_t kInGate = 8;        // GATE_PARAM
inline constexpr std::size_t kInPeq = 16;        // 8 x 6
inline constexpr std::size_t kInComp = 64;       // COMP_PARAM
inline constexpr std::size_t kInFirTaps = 78;    // u16, up to 2048
inline constexpr std::size_t kInFirBypass = 80;  // u16, nonzero = FIR bypassed
inline constexpr std::size_t kInGain = 82;       // u16 gain code
inline constexpr std::size_t kInPolarity = 84;   // u16, nonzero = inverted
inline constexpr std::size_t kInDelay = 86;      // u16 samples, 0..65280
inline constexpr std::size_t kInLinkMask = 88;   // u16

// ---- Output record (106 bytes) ----
inline constexpr std::size_t kOutName = 0;       // 8 bytes
inline constexpr std::size_t kOutMixMask = 8;    // u16, bit i = input i routed here
inline constexpr std::size_t kOutMixGain = 10;   // 4 x u16 mix gain codes
inline constexpr std::size_t kOutFirParam = 18;  // FIR_PARAM
inline constexpr std::size_t kOutPeq = 34;       // 9 x 6
inline constexpr std::size_t kOutLimit = 88;     // LIMIT_PARAM
inline constexpr std::size_t kOutGain = 98;
inline constexpr std::size_t kOutPolarity = 100;
inline constexpr std::size_t kOutDelay = 102;
inline constexpr std::size_t kOutLinkMask = 104;

using Image = std::array<std::uint8_t, kImageSize>;
using Name = std::array<std::uint8_t, kNameSize>;
using PresetName = std::array<std::uint8_t, kPresetNameSize>;

inline bool IsInput(int channel) {
    return channel >= 0 && channel < kInputs;
}
inline bool IsOutput(int channel) {
    return channel >= kInputs && channel < kChannels;
}
inline bool IsChannel(int channel) {
    return channel >= 0 && channel < kChannels;
}
// A channel's side, the inputs or the outputs: its first channel, its number
// of channels, its last channel, and the channel's bit within the side's
// words (mute, EQ bypass, link masks).
inline int SideFirst(int channel) {
    return IsInput(channel) ? 0 : kInputs;
}
inline int SideCount(int channel) {
    return IsInput(channel) ? kInputs : kOutputs;
}
inline int SideLast(int channel) {
    return SideFirst(channel) + SideCount(channel) - 1;
}
inline int SideBit(int channel) {
    return channel - SideFirst(channel);
}
inline int BandCount(int channel) {
    return IsInput(channel) ? kInputBands : kOutputBands;
}
// Offset of a channel's band-bypass word: bit b set, band b bypassed.
inline std::size_t BandBypassOffset(int channel) {
    return (IsInput(channel) ? kInputBandBypass : kOutputBandBypass) +
           2 * static_cast<std::size_t>(SideBit(channel));
}
// Offset of a channel's record in the image (the channel must be valid).
inline std::size_t RecordOffset(int channel) {
    return IsInput(channel) ? kInputRecords + kInputRecordSize * channel
                            : kOutputRecords + kOutputRecordSize * (channel - kInputs);
}
inline std::size_t RecordSize(int channel) {
    return IsInput(channel) ? kInputRecordSize : kOutputRecordSize;
}

inline std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}
inline void WriteU16(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t v) {
    bytes[at] = static_cast<std::uint8_t>(v & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace unit

// PEQ band (6 bytes): u16 gain code, u16 frequency index, u8 Q index, u8 type.
// Types: 0 peak, 1 low shelf, 2 high shelf, 3 LP -6, 4 LP -12, 5 HP -6,
// 6 HP -12, 7 all-pass 1st, 8 all-pass 2nd, 9 band pass, 10 band stop.
// A band's bypass is bit b of the channel's band-bypass mask, not in the band.
struct PEQ_PARAM {
    static constexpr std::size_t kSize = 6;
    std::uint16_t gain = 120;
    std::uint16_t freq = 0;
    std::uint8_t q = 35;
    std::uint8_t type = 0;
    static PEQ_PARAM Read(std::span<const std::uint8_t, kSize> b);
    void Write(std::span<std::uint8_t, kSize> b) const;
    bool operator==(const PEQ_PARAM&) const = default;
};

// GATE_PARAM (8 bytes): u16 attack (ms-1, 0..998), u16 release (ms-1, 9..2999),
// u16 ratio index, u16 threshold (0..180 = -90..0 dB).
struct GATE_PARAM {
    static constexpr std::size_t kSize = 8;
    std::uint16_t attack = 0;
    std::uint16_t release = 0;
    std::uint16_t ratio = 0;
    std::uint16_t threshold = 0;
    static GATE_PARAM Read(std::span<const std::uint8_t, kSize> b);
    void Write(std::span<std::uint8_t, kSize> b) const;
    bool operator==(const GATE_PARAM&) const = default;
};

// COMP_PARAM (14 bytes): u16 ratio index, u16 attack (0..998), u16 release
// (9..2999), u16 knee dB (0..12), u16 threshold (0..220 = -90..+20 dB), u16
// side-chain EQ frequency index, u8 side-chain EQ parameter (no editor changes
// it; kept and sent as stored), u8 side-chain EQ type (0..9).
struct COMP_PARAM {
    static constexpr std::size_t kSize = 14;
    std::uint16_t ratio = 0;
    std::uint16_t attack = 0;
    std::uint16_t release = 0;
    std::uint16_t knee = 0;
    std::uint16_t threshold = 0;
    std::uint16_t scFreq = 0;
    std::uint8_t scParam = 0;
    std::uint8_t scType = 0;
    static COMP_PARAM Read(std::span<const std::uint8_t, kSize> b);
    void Write(std::span<std::uint8_t, kSize> b) const;
    bool operator==(const COMP_PARAM&) const = default;
};

// LIMIT_PARAM (10 bytes): u16 ratio index, u16 attack (0..998), u16 release
// (9..2999), u16 knee dB (0..12), u16 threshold (0..220).
struct LIMIT_PARAM {
    static constexpr std::size_t kSize = 10;
    std::uint16_t ratio = 0;
    std::uint16_t attack = 0;
    std::uint16_t release = 0;
    std::uint16_t knee = 0;
    std::uint16_t threshold = 0;
    static LIMIT_PARAM Read(std::span<const std::uint8_t, kSize> b);
    void Write(std::span<std::uint8_t, kSize> b) const;
    bool operator==(const LIMIT_PARAM&) const = default;
};

// FIR_PARAM (16 bytes), an output's crossover and FIR settings:
//  0 u16 mode: 0 IIR, 1 FIR, 2 IIR + FIR
//  2 u16 high-pass (low cut) frequency index    4 u16 low-pass (high cut) index
//  6 u8 high-pass slope code                    7 u8 low-pass slope code
//  8 u8 FIR type: 0 bypass, 1 LP, 2 HP, 3 BP, 4 coefficients from a file
//  9 u8 FIR window 0..10 (RECT .. HARRIS)      10 u16 FIR low-cut index
// 12 u16 FIR high-cut index                    14 u16 FIR taps (up to 1024)
// Slope code 0 = bypassed; 1..20 = BW-6, BL-6, BW-12, BL-12, LR-12, BW-18,
// BL-18, BW-24, BL-24, LR-24, BW-30, BL-30, BW-36, BL-36, LR-36, BW-42, BL-42,
// BW-48, BL-48, LR-48.
struct FIR_PARAM {
    static constexpr std::size_t kSize = 16;
    static constexpr int kModeIir = 0, kModeFir = 1, kModeIirFir = 2;
    static constexpr int kTypeBypass = 0, kTypeLowPass = 1, kTypeHighPass = 2, kTypeBandPass = 3,
                         kTypeFile = 4;
    std::uint16_t mode = 0;
    std::uint16_t hpFreq = 0;
    std::uint16_t lpFreq = 0;
    std::uint8_t hpSlope = 0;
    std::uint8_t lpSlope = 0;
    std::uint8_t firType = 0;
    std::uint8_t window = 0;
    std::uint16_t lowCut = 0;
    std::uint16_t highCut = 0;
    std::uint16_t taps = 0;
    static FIR_PARAM Read(std::span<const std::uint8_t, kSize> b);
    void Write(std::span<std::uint8_t, kSize> b) const;
    bool operator==(const FIR_PARAM&) const = default;
};

// LinkMask (u16, last field of every record): bit k = channel k of the same
// side is in this channel's group. The master (lowest) has its own bit and
// the members'; a member has its own bit clear; unlinked = its own bit alone.
using LinkMask = std::uint16_t;
// MixMask (u16): bit i = input i routed to this output. Not linked.
using MixMask = std::uint16_t;
// MixGain: the mix gain code of each input into an output.
using MixGain = std::array<std::uint16_t, 4>;
