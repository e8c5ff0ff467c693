// The setters: write the model for the link group (or one channel), then,
// unless the main window is loading, send one packet for the given channel
// only (the device applies its own link groups). Calls with a channel, band
// or input outside the setter's side are ignored: nothing written, nothing sent.
#include <cstring>

#include "LUnitControl.h"

using namespace unit;

namespace {
// Returns word with only the given bit changed, counted from 0 at the least significant bit. For
// example, word 0x0005 with bit 1 on gives 0x0007, and bit 0 off gives 0x0004.
std::uint16_t WithBit(std::uint16_t word, int bit, bool on) {
    const auto m = static_cast<std::uint16_t>(1u << bit);
    return static_cast<std::uint16_t>(on ? (word | m) : (word & ~m));
}
}  // namespace

// Calls write once for each channel of the edited channel's side whose bit is in the mask, in
// ascending order. It passes absolute channel numbers, SideFirst plus the bit index. For example,
// a side starting at channel 4 with mask 0b0101 writes channels 4 and 6. Mask bits at or above
// SideCount are never visited.
template <class Write>
void LUnitControl::ForGroup(int channel, Write write) {
    // The edited channel is always written, also when its mask is inconsistent
    // and the group found for it does not hold it: the packet changes it.
    const unsigned mask = GetLinkGroupMask(channel) | (1u << SideBit(channel));
    for (int k = 0; k < SideCount(channel); ++k)
        if ((mask >> k) & 1) write(SideFirst(channel) + k);
}

// Nothing goes out while the main window is loading, but callers have already written the model
// either way. No setter here looks at the returned value.
bool LUnitControl::Send(const LCmd& packet, bool urgent) {
    if (main.IsLoading()) return false;
    main.SendCmd(packet, urgent, kFrameFull);
    return true;
}

void LUnitControl::SetGain(int channel, std::uint16_t code) {
    if (!IsChannel(channel)) return;
    // Every group member gets the same gain code, but the packet names only the edited channel.
    ForGroup(channel, [&](int c) { SetWord(FieldOffset(c, kInGain, kOutGain), code); });
    Send(CM_MCS_GAIN(main.GetDeviceId(), static_cast<std::uint8_t>(channel), code), false);
}

void LUnitControl::SetDelay(int channel, std::uint16_t samples) {
    if (!IsChannel(channel)) return;
    ForGroup(channel, [&](int c) { SetWord(FieldOffset(c, kInDelay, kOutDelay), samples); });
    Send(CM_MCS_DELAY(main.GetDeviceId(), static_cast<std::uint8_t>(channel), samples), false);
}

void LUnitControl::SetPolarity(int channel, std::uint16_t value) {
    if (!IsChannel(channel)) return;
    // The model keeps the value as given, while the packet carries only 0 or 1. For example, a
    // value of 2 is stored as 2 and sent as 1.
    ForGroup(channel, [&](int c) { SetWord(FieldOffset(c, kInPolarity, kOutPolarity), value); });
    Send(
        CM_MCS_POLARITY(main.GetDeviceId(), static_cast<std::uint8_t>(channel), value != 0 ? 1 : 0),
        false);
}

void LUnitControl::SetMute(int channel, std::uint8_t on) {
    if (!IsChannel(channel)) return;
    // Each side has one mute word holding a bit per channel at SideBit, so each group member sets
    // or clears its own bit in that shared word.
    const std::size_t word = IsInput(channel) ? kInputMute : kOutputMute;
    ForGroup(channel, [&](int c) { SetWord(word, WithBit(Word(word), SideBit(c), on != 0)); });
    Send(CM_MCS_MUTE(main.GetDeviceId(), static_cast<std::uint8_t>(channel), on), false);
}

void LUnitControl::SetPeqBand(int channel, int band, const PEQ_PARAM& peq, bool bypass) {
    // The band must lie below the band count of the channel's side. Otherwise nothing is written
    // or sent.
    if (!IsChannel(channel) || band < 0 || band >= BandCount(channel)) return;
    ForGroup(channel, [&](int c) {
        // Bands sit back to back, so band 3 starts at the side's PEQ field plus three times
        // PEQ_PARAM::kSize.
        const std::size_t at = FieldOffset(c, kInPeq, kOutPeq) + PEQ_PARAM::kSize * band;
        peq.Write(std::span<std::uint8_t, PEQ_PARAM::kSize>(image.data() + at, PEQ_PARAM::kSize));
        // The per-channel bypass word keeps one bit per band, indexed by the band number.
        SetWord(BandBypassOffset(c), WithBit(Word(BandBypassOffset(c)), band, bypass));
    });
    Send(CM_MCS_PEQ(main.GetDeviceId(), static_cast<std::uint8_t>(channel),
                    static_cast<std::uint8_t>(band), peq, bypass),
         false);
    // This runs even when Send returned false during loading, and only for the edited channel.
    main.SetCurvePending(channel);
}

void LUnitControl::SetHighPass(int output, const FIR_PARAM& fir) {
    if (!IsOutput(output)) return;
    ForGroup(output, [&](int c) {
        const std::size_t r = RecordOffset(c) + kOutFirParam;
        // Within the FIR_PARAM block, the high-pass frequency is the word at byte 2 and the slope
        // is the byte at 6. The low-pass and FIR-settings setters write other bytes of the same
        // block.
        SetWord(r + 2, fir.hpFreq);
        image[r + 6] = fir.hpSlope;
    });
    Send(CM_MCS_HIGH_PASS(main.GetDeviceId(), static_cast<std::uint8_t>(output), fir.hpFreq,
                          fir.hpSlope),
         false);
    main.SetCurvePending(output);
}

void LUnitControl::SetLowPass(int output, const FIR_PARAM& fir) {
    if (!IsOutput(output)) return;
    ForGroup(output, [&](int c) {
        const std::size_t r = RecordOffset(c) + kOutFirParam;
        // The low-pass frequency is the word at byte 4 and its slope is the byte at 7, beside the
        // high-pass fields.
        SetWord(r + 4, fir.lpFreq);
        image[r + 7] = fir.lpSlope;
    });
    Send(CM_MCS_LOW_PASS(main.GetDeviceId(), static_cast<std::uint8_t>(output), fir.lpFreq,
                         fir.lpSlope),
         false);
    main.SetCurvePending(output);
}

void LUnitControl::SetFirSettings(int output, const FIR_PARAM& fir) {
    if (!IsOutput(output)) return;
    ForGroup(output, [&](int c) {
        const std::size_t r = RecordOffset(c) + kOutFirParam;
        // FIR settings take bytes 8 through 15 of the block: type, window, low cut, high cut and
        // taps. They leave the filter fields at bytes 2 through 7 untouched.
        image[r + 8] = fir.firType;
        image[r + 9] = fir.window;
        SetWord(r + 10, fir.lowCut);
        SetWord(r + 12, fir.highCut);
        SetWord(r + 14, fir.taps);
    });
    Send(CM_MCS_FIR(main.GetDeviceId(), static_cast<std::uint8_t>(output), fir), true);
    main.SetCurvePending(output);
}

// Model only: the whole FIR_PARAM block is written to each group member and no packet is sent.
void LUnitControl::SetFirParam(int output, const FIR_PARAM& fir) {
    if (!IsOutput(output)) return;
    ForGroup(output, [&](int c) {
        const std::size_t r = RecordOffset(c) + kOutFirParam;
        fir.Write(std::span<std::uint8_t, FIR_PARAM::kSize>(image.data() + r, FIR_PARAM::kSize));
    });
}

void LUnitControl::SetInputFirTaps(int input, std::uint16_t taps) {
    if (!IsInput(input)) return;
    // Model only; no packet is sent.
    ForGroup(input, [&](int c) { SetWord(RecordOffset(c) + kInFirTaps, taps); });
}

void LUnitControl::SetInputFirBypass(int input, std::uint16_t word) {
    if (!IsInput(input)) return;
    ForGroup(input, [&](int c) { SetWord(RecordOffset(c) + kInFirBypass, word); });
    // The model keeps the full word, but the packet carries only its low byte. For example, 0x0101
    // is stored as is and sent as 0x01.
    Send(CM_MCS_CMD(main.GetDeviceId(), mcs::InputFirBypass, static_cast<std::uint8_t>(input),
                    static_cast<std::uint8_t>(word & 0xFF)),
         true);
}

void LUnitControl::SetCompParam(int input, const COMP_PARAM& comp) {
    if (!IsInput(input)) return;
    ForGroup(input, [&](int c) {
        comp.Write(std::span<std::uint8_t, COMP_PARAM::kSize>(
            image.data() + RecordOffset(c) + kInComp, COMP_PARAM::kSize));
    });
    Send(CM_MCS_COMP(main.GetDeviceId(), static_cast<std::uint8_t>(input), comp), false);
}

void LUnitControl::SetGateParam(int input, const GATE_PARAM& gate) {
    if (!IsInput(input)) return;
    ForGroup(input, [&](int c) {
        gate.Write(std::span<std::uint8_t, GATE_PARAM::kSize>(
            image.data() + RecordOffset(c) + kInGate, GATE_PARAM::kSize));
    });
    Send(CM_MCS_GATE(main.GetDeviceId(), static_cast<std::uint8_t>(input), gate), false);
}

void LUnitControl::SetLimitParam(int output, const LIMIT_PARAM& limit) {
    if (!IsOutput(output)) return;
    ForGroup(output, [&](int c) {
        limit.Write(std::span<std::uint8_t, LIMIT_PARAM::kSize>(
            image.data() + RecordOffset(c) + kOutLimit, LIMIT_PARAM::kSize));
    });
    Send(CM_MCS_LIMIT(main.GetDeviceId(), static_cast<std::uint8_t>(output), limit), false);
}

// Unlike the channel setters, this touches only the given output, not its link group. The input
// number is the bit index in that output's mix mask.
void LUnitControl::SetMatrix(int output, int input, bool on) {
    if (!IsOutput(output) || !IsInput(input)) return;
    const std::size_t at = RecordOffset(output) + kOutMixMask;
    SetWord(at, WithBit(Word(at), input, on));
    // The packet carries the updated mask's low byte, that is, the state of inputs 0 through 7
    // together rather than just the toggled one.
    Send(CM_MCS_MATRIX(main.GetDeviceId(), static_cast<std::uint8_t>(output),
                       static_cast<std::uint8_t>(Word(at) & 0xFF)),
         false);
}

void LUnitControl::SetMixGain(int output, int input, std::uint16_t code) {
    if (!IsOutput(output) || !IsInput(input)) return;
    // Each output holds one 16-bit gain word per input, so input 3 sits at kOutMixGain plus 6.
    SetWord(RecordOffset(output) + kOutMixGain + 2 * input, code);
    Send(CM_MCS_MIX(main.GetDeviceId(), static_cast<std::uint8_t>(output),
                    static_cast<std::uint8_t>(input), code),
         false);
}

void LUnitControl::SetLinkMask(int channel, LinkMask mask) {
    if (!IsChannel(channel)) return;
    // Only this channel's mask is written, never its group's. The packet carries the mask's low
    // byte and goes out urgent.
    SetWord(FieldOffset(channel, kInLinkMask, kOutLinkMask), mask);
    Send(CM_MCS_CMD(main.GetDeviceId(), mcs::LinkMask, static_cast<std::uint8_t>(channel),
                    static_cast<std::uint8_t>(mask & 0xFF)),
         true);
}

void LUnitControl::SetSourceMask(int channel, std::uint8_t on) {
    if (!IsChannel(channel)) return;
    // A single word serves all channels, with the bit indexed by the absolute channel number
    // rather than by SideBit.
    SetWord(kSourceSum, WithBit(Word(kSourceSum), channel, on != 0));
    Send(CM_MCS_CMD(main.GetDeviceId(), mcs::SourceSum, static_cast<std::uint8_t>(channel), on),
         true);
}

void LUnitControl::SetChannelName(int channel, const Name& name) {
    if (!IsChannel(channel)) return;
    // The channel name occupies the first kNameSize bytes of the channel's record.
    std::memcpy(image.data() + RecordOffset(channel), name.data(), kNameSize);
    Send(CM_MCS_CHANNEL_NAME(main.GetDeviceId(), static_cast<std::uint8_t>(channel), name), true);
}

void LUnitControl::SetFirName(int channel, const Name& name) {
    if (!IsChannel(channel)) return;
    // FIR names live in their own table of kNameSize slots indexed by absolute channel number,
    // outside the channel records.
    std::memcpy(image.data() + kFirNames + kNameSize * channel, name.data(), kNameSize);
    Send(CM_MCS_FIR_NAME(main.GetDeviceId(), static_cast<std::uint8_t>(channel), name), true);
}

void LUnitControl::SetDelayUnit(std::uint8_t unitCode) {
    // This is a global byte, stored and sent without a range check.
    image[kDelayUnit] = unitCode;
    Send(CM_MCS_DELAYUNIT(main.GetDeviceId(), unitCode), false);
}

void LUnitControl::CopyChannel(int source, int destination) {
    if (!IsChannel(source) || !IsChannel(destination)) return;
    // Copying works only between two different channels on the same side.
    if (IsInput(source) != IsInput(destination) || source == destination) return;
    // The band bypass word, mute bit and EQ bypass bit move first, because they live outside the
    // block copied below.
    SetWord(BandBypassOffset(destination), Word(BandBypassOffset(source)));
    for (std::size_t word : IsInput(source) ? std::array{kInputMute, kInputEqBypass}
                                            : std::array{kOutputMute, kOutputEqBypass}) {
        const bool on = (Word(word) >> SideBit(source)) & 1;
        SetWord(word, WithBit(Word(word), SideBit(destination), on));
    }
    // Inputs: gate .. delay (record bytes 8..87); outputs: FIR_PARAM .. delay (18..103).
    const std::size_t from = IsInput(source) ? kInGate : kOutFirParam;
    // The copy stops at the link-mask field, so the destination keeps its own link mask. The bytes
    // before from, including the name, are not copied either. No packet is sent.
    const std::size_t to = IsInput(source) ? kInLinkMask : kOutLinkMask;
    std::memmove(image.data() + RecordOffset(destination) + from,
                 image.data() + RecordOffset(source) + from, to - from);
}
