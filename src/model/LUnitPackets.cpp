/*
 * Builds the parameter packets. Each constructor starts an LCmd with the device id and its fixed
 * command code, then appends the channel byte and the fields in the order the header lists. The
 * preset-name and delay-unit packets have no channel byte. Records go through AddRecord, so the
 * bytes after the channel match the record's model layout. CM_MCS_FIR is the exception: it appends
 * FIR_PARAM's FIR fields one by one, and mode and crossover values travel in their own packets.
 */
#include "LUnitPackets.h"

namespace {
// Record must provide kSize and a Write that takes a span of that size.
template <class Record>
void AddRecord(LCmd& p, const Record& r) {
    // The array is zeroed first, so any byte Write does not set goes out as 0.
    std::array<std::uint8_t, Record::kSize> bytes{};
    r.Write(bytes);
    p.AddBytes(bytes);
}
}  // namespace

CM_MCS_DELAYUNIT::CM_MCS_DELAYUNIT(std::uint8_t deviceId, std::uint8_t unit)
    : LCmd(deviceId, mcs::DelayUnit) {
    // This packet carries no channel byte, only the unit code.
    AddByte(unit);
}

CM_MCS_PRESETNAME::CM_MCS_PRESETNAME(std::uint8_t deviceId,
                                     std::span<const std::uint8_t, unit::kPresetNameSize> name)
    : LCmd(deviceId, mcs::PresetName) {
    // All 14 name bytes are sent as they are, with no terminator.
    AddBytes(name);
}

CM_MCS_COMP::CM_MCS_COMP(std::uint8_t deviceId, std::uint8_t channel, const COMP_PARAM& comp)
    : LCmd(deviceId, mcs::Comp) {
    AddByte(channel);
    AddRecord(*this, comp);
}

CM_MCS_LOW_PASS::CM_MCS_LOW_PASS(std::uint8_t deviceId, std::uint8_t channel, std::uint16_t freq,
                                 std::uint8_t slope)
    : LCmd(deviceId, mcs::LowPass) {
    AddByte(channel);
    AddWord(freq);
    AddByte(slope);
}

CM_MCS_HIGH_PASS::CM_MCS_HIGH_PASS(std::uint8_t deviceId, std::uint8_t channel, std::uint16_t freq,
                                   std::uint8_t slope)
    : LCmd(deviceId, mcs::HighPass) {
    AddByte(channel);
    AddWord(freq);
    AddByte(slope);
}

CM_MCS_PEQ::CM_MCS_PEQ(std::uint8_t deviceId, std::uint8_t channel, std::uint8_t band,
                       const PEQ_PARAM& peq, bool bypass)
    : LCmd(deviceId, mcs::Peq) {
    AddByte(channel);
    AddByte(band);
    AddRecord(*this, peq);
    // Band bypass follows the 6 PEQ bytes as one extra byte, because PEQ_PARAM does not hold it.
    AddByte(bypass ? 1 : 0);
}

CM_MCS_GAIN::CM_MCS_GAIN(std::uint8_t deviceId, std::uint8_t channel, std::uint16_t code)
    : LCmd(deviceId, mcs::Gain) {
    AddByte(channel);
    AddWord(code);
}

CM_MCS_MUTE::CM_MCS_MUTE(std::uint8_t deviceId, std::uint8_t channel, std::uint8_t on)
    : LCmd(deviceId, mcs::Mute) {
    AddByte(channel);
    AddByte(on);
}

CM_MCS_POLARITY::CM_MCS_POLARITY(std::uint8_t deviceId, std::uint8_t channel, std::uint8_t inverted)
    : LCmd(deviceId, mcs::Polarity) {
    AddByte(channel);
    AddByte(inverted);
}

CM_MCS_DELAY::CM_MCS_DELAY(std::uint8_t deviceId, std::uint8_t channel, std::uint16_t samples)
    : LCmd(deviceId, mcs::Delay) {
    AddByte(channel);
    AddWord(samples);
}

CM_MCS_MATRIX::CM_MCS_MATRIX(std::uint8_t deviceId, std::uint8_t channel, std::uint8_t routing)
    : LCmd(deviceId, mcs::Matrix) {
    AddByte(channel);
    AddByte(routing);
}

CM_MCS_CHANNEL_NAME::CM_MCS_CHANNEL_NAME(std::uint8_t deviceId, std::uint8_t channel,
                                         std::span<const std::uint8_t, unit::kNameSize> name)
    : LCmd(deviceId, mcs::ChannelName) {
    AddByte(channel);
    AddBytes(name);
}

CM_MCS_GATE::CM_MCS_GATE(std::uint8_t deviceId, std::uint8_t channel, const GATE_PARAM& gate)
    : LCmd(deviceId, mcs::Gate) {
    AddByte(channel);
    AddRecord(*this, gate);
}

CM_MCS_LIMIT::CM_MCS_LIMIT(std::uint8_t deviceId, std::uint8_t channel, const LIMIT_PARAM& limit)
    : LCmd(deviceId, mcs::Limit) {
    AddByte(channel);
    AddRecord(*this, limit);
}

CM_MCS_MIX::CM_MCS_MIX(std::uint8_t deviceId, std::uint8_t channel, std::uint8_t input,
                       std::uint16_t code)
    : LCmd(deviceId, mcs::Mix) {
    AddByte(channel);
    // The input index (0..3) comes before the u16 mix gain code.
    AddByte(input);
    AddWord(code);
}

CM_MCS_FIR::CM_MCS_FIR(std::uint8_t deviceId, std::uint8_t channel, const FIR_PARAM& fir)
    : LCmd(deviceId, mcs::Fir) {
    AddByte(channel);
    // Only firType, window, lowCut, highCut and taps are sent, in FIR_PARAM byte order from offset
    // 8; mode and the crossover fields are left out.
    AddByte(fir.firType);
    AddByte(fir.window);
    AddWord(fir.lowCut);
    AddWord(fir.highCut);
    AddWord(fir.taps);
}

CM_MCS_FIR_NAME::CM_MCS_FIR_NAME(std::uint8_t deviceId, std::uint8_t channel,
                                 std::span<const std::uint8_t, unit::kNameSize> name)
    : LCmd(deviceId, mcs::FirName) {
    AddByte(channel);
    AddBytes(name);
}
