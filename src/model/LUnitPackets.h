#pragma once
// The parameter packets: one class per command, fixed code, payload in the
// order below. ch = channel 0..11; u16 = low byte first; a record travels as
// its bytes in model order, so the bytes after the channel equal the model's.

#include <cstdint>
#include <span>

#include "LCmd.h"
#include "LUnitRecords.h"

// 0x15: unit (0 ms, 1 m, 2 ft).
class CM_MCS_DELAYUNIT : public LCmd {
  public:
    CM_MCS_DELAYUNIT(std::uint8_t deviceId, std::uint8_t unit);
};

// 0x26: 14 preset name bytes.
class CM_MCS_PRESETNAME : public LCmd {
  public:
    CM_MCS_PRESETNAME(std::uint8_t deviceId,
                      std::span<const std::uint8_t, unit::kPresetNameSize> name);
};

// 0x30: ch, COMP_PARAM (14 bytes).
class CM_MCS_COMP : public LCmd {
  public:
    CM_MCS_COMP(std::uint8_t deviceId, std::uint8_t channel, const COMP_PARAM& comp);
};

// 0x31: ch, low-pass frequency index u16, low-pass slope code.
class CM_MCS_LOW_PASS : public LCmd {
  public:
    CM_MCS_LOW_PASS(std::uint8_t deviceId, std::uint8_t channel, std::uint16_t freq,
                    std::uint8_t slope);
};

// 0x32: ch, high-pass frequency index u16, high-pass slope code.
class CM_MCS_HIGH_PASS : public LCmd {
  public:
    CM_MCS_HIGH_PASS(std::uint8_t deviceId, std::uint8_t channel, std::uint16_t freq,
                     std::uint8_t slope);
};

// 0x33: ch, band, gain code u16, frequency index u16, Q index, type, bypass (1/0).
class CM_MCS_PEQ : public LCmd {
  public:
    CM_MCS_PEQ(std::uint8_t deviceId, std::uint8_t channel, std::uint8_t band, const PEQ_PARAM& peq,
               bool bypass);
};

// 0x34: ch, gain code u16 (slider position + 280).
class CM_MCS_GAIN : public LCmd {
  public:
    CM_MCS_GAIN(std::uint8_t deviceId, std::uint8_t channel, std::uint16_t code);
};

// 0x35: ch, mute byte (1 muted, 0 not).
class CM_MCS_MUTE : public LCmd {
  public:
    CM_MCS_MUTE(std::uint8_t deviceId, std::uint8_t channel, std::uint8_t on);
};

// 0x36: ch, 1 inverted / 0 normal.
class CM_MCS_POLARITY : public LCmd {
  public:
    CM_MCS_POLARITY(std::uint8_t deviceId, std::uint8_t channel, std::uint8_t inverted);
};

// 0x38: ch, delay in samples at 96 kHz u16.
class CM_MCS_DELAY : public LCmd {
  public:
    CM_MCS_DELAY(std::uint8_t deviceId, std::uint8_t channel, std::uint16_t samples);
};

// 0x3A: output ch, routing byte (low byte of the output's MixMask).
class CM_MCS_MATRIX : public LCmd {
  public:
    CM_MCS_MATRIX(std::uint8_t deviceId, std::uint8_t channel, std::uint8_t routing);
};

// 0x3D: ch, 8 name bytes.
class CM_MCS_CHANNEL_NAME : public LCmd {
  public:
    CM_MCS_CHANNEL_NAME(std::uint8_t deviceId, std::uint8_t channel,
                        std::span<const std::uint8_t, unit::kNameSize> name);
};

// 0x3E: ch, GATE_PARAM (8 bytes).
class CM_MCS_GATE : public LCmd {
  public:
    CM_MCS_GATE(std::uint8_t deviceId, std::uint8_t channel, const GATE_PARAM& gate);
};

// 0x3F: ch, LIMIT_PARAM (10 bytes).
class CM_MCS_LIMIT : public LCmd {
  public:
    CM_MCS_LIMIT(std::uint8_t deviceId, std::uint8_t channel, const LIMIT_PARAM& limit);
};

// 0x41: output ch, input 0..3, mix gain code u16.
class CM_MCS_MIX : public LCmd {
  public:
    CM_MCS_MIX(std::uint8_t deviceId, std::uint8_t channel, std::uint8_t input, std::uint16_t code);
};

// 0x4B: ch, FIR type, window, low-cut index u16, high-cut index u16, taps u16
// (FIR_PARAM bytes 8..15).
class CM_MCS_FIR : public LCmd {
  public:
    CM_MCS_FIR(std::uint8_t deviceId, std::uint8_t channel, const FIR_PARAM& fir);
};

// 0x5B: ch, 8 FIR name bytes.
class CM_MCS_FIR_NAME : public LCmd {
  public:
    CM_MCS_FIR_NAME(std::uint8_t deviceId, std::uint8_t channel,
                    std::span<const std::uint8_t, unit::kNameSize> name);
};
