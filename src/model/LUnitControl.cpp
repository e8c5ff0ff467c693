/*
 * Holds the program's copy of the processor's preset image and reads its fields. Each parameter
 * record has a Read and a Write that put its fields at fixed byte positions, with 16-bit fields
 * going through ReadU16 and WriteU16. MakeDefaultImage builds the default image once, behind
 * DefaultImage; the constructor and LoadDefaults copy it into `image`. The getters find a field
 * with RecordOffset, or with FieldOffset when the offset differs between inputs and outputs, and
 * give zero, false or an empty value for a channel, band or pair out of range. The free functions
 * at the end check bounds before touching the main window's FIR coefficient arrays.
 */
#include "LUnitControl.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "LDeviceFacts.h"

using namespace unit;
using ostrel::kFreqIndexMax;
using ostrel::kPeqGainCodeZero;
// A channel gain of 0 dB (the mixer's and the channels' gains start there).
constexpr int kGainCodeZeroDb = ostrel::GainCodeOfPosition(0);

// ---- Records ----

PEQ_PARAM PEQ_PARAM::Read(std::span<const std::uint8_t, kSize> b) {
    // PEQ layout: gain word at 0, frequency word at 2, q at byte 4, type at byte 5. Read and Write
    // must keep the same positions.
    return {ReadU16(b, 0), ReadU16(b, 2), b[4], b[5]};
}
void PEQ_PARAM::Write(std::span<std::uint8_t, kSize> b) const {
    WriteU16(b, 0, gain);
    WriteU16(b, 2, freq);
    b[4] = q;
    b[5] = type;
}

GATE_PARAM GATE_PARAM::Read(std::span<const std::uint8_t, kSize> b) {
    return {ReadU16(b, 0), ReadU16(b, 2), ReadU16(b, 4), ReadU16(b, 6)};
}
void GATE_PARAM::Write(std::span<std::uint8_t, kSize> b) const {
    WriteU16(b, 0, attack);
    WriteU16(b, 2, release);
    WriteU16(b, 4, ratio);
    WriteU16(b, 6, threshold);
}

// Six words at even offsets 0..10, then two single bytes at 12 and 13, in the same order Write
// uses.
COMP_PARAM COMP_PARAM::Read(std::span<const std::uint8_t, kSize> b) {
    return {ReadU16(b, 0), ReadU16(b, 2),  ReadU16(b, 4), ReadU16(b, 6),
            ReadU16(b, 8), ReadU16(b, 10), b[12],         b[13]};
}
void COMP_PARAM::Write(std::span<std::uint8_t, kSize> b) const {
    WriteU16(b, 0, ratio);
    WriteU16(b, 2, attack);
    WriteU16(b, 4, release);
    WriteU16(b, 6, knee);
    WriteU16(b, 8, threshold);
    WriteU16(b, 10, scFreq);
    b[12] = scParam;
    b[13] = scType;
}

LIMIT_PARAM LIMIT_PARAM::Read(std::span<const std::uint8_t, kSize> b) {
    return {ReadU16(b, 0), ReadU16(b, 2), ReadU16(b, 4), ReadU16(b, 6), ReadU16(b, 8)};
}
void LIMIT_PARAM::Write(std::span<std::uint8_t, kSize> b) const {
    WriteU16(b, 0, ratio);
    WriteU16(b, 2, attack);
    WriteU16(b, 4, release);
    WriteU16(b, 6, knee);
    WriteU16(b, 8, threshold);
}

FIR_PARAM FIR_PARAM::Read(std::span<const std::uint8_t, kSize> b) {
    // Three words, then four single bytes at 6..9, then three words at 10..15, matching Write.
    return {ReadU16(b, 0), ReadU16(b, 2), ReadU16(b, 4),  b[6],           b[7],
            b[8],          b[9],          ReadU16(b, 10), ReadU16(b, 12), ReadU16(b, 14)};
}
void FIR_PARAM::Write(std::span<std::uint8_t, kSize> b) const {
    WriteU16(b, 0, mode);
    WriteU16(b, 2, hpFreq);
    WriteU16(b, 4, lpFreq);
    b[6] = hpSlope;
    b[7] = lpSlope;
    b[8] = firType;
    b[9] = window;
    WriteU16(b, 10, lowCut);
    WriteU16(b, 12, highCut);
    WriteU16(b, 14, taps);
}

namespace {

template <class Record>
Record ReadAt(const Image& img, std::size_t at) {
    // Precondition: at + kSize must lie inside the image, because the span built from a pointer is
    // not bounds-checked.
    return Record::Read(
        std::span<const std::uint8_t, Record::kSize>(img.data() + at, Record::kSize));
}

template <class Record>
void WriteAt(Image& img, std::size_t at, const Record& r) {
    r.Write(std::span<std::uint8_t, Record::kSize>(img.data() + at, Record::kSize));
}

void PutText(Image& img, std::size_t at, std::size_t size, const char* text) {
    const std::size_t n = std::strlen(text);
    // Copies at most size bytes and adds no terminator. A text of size bytes or more fills the
    // field with no NUL, and a shorter one leaves the field's later bytes as they were.
    std::memcpy(img.data() + at, text, n < size ? n : size);
}

Image MakeDefaultImage() {
    // Value-initialized to zeros, so every field not written below starts at 0 and shorter names
    // end up zero-padded.
    Image img{};
    PutText(img, kPresetName, kPresetNameSize, "Default Preset");
    static const std::uint16_t inFreqs[kInputBands] = {11, 48, 90, 131, 170, 209, 248, 290};
    static const std::uint16_t outFreqs[kOutputBands] = {31, 63, 95, 127, 158, 190, 222, 253, 285};
    static const char* const inNames[kInputs] = {"InA", "InB", "InC", "InD"};
    static const char* const inFirNames[kInputs] = {"InAFile", "InBFile", "InCFile", "InDFile"};
    for (int c = 0; c < kInputs; ++c) {
        const std::size_t r = RecordOffset(c);
        PutText(img, r + kInName, kNameSize, inNames[c]);
        // The values follow the field order of Read and Write; each band then gets the zero-gain
        // code and its own frequency from the table.
        WriteAt(img, r + kInGate, GATE_PARAM{0, 99, 15, 0});
        for (int b = 0; b < kInputBands; ++b)
            WriteAt(img, r + kInPeq + PEQ_PARAM::kSize * b,
                    PEQ_PARAM{kPeqGainCodeZero, inFreqs[b], 35, 0});
        WriteAt(img, r + kInComp, COMP_PARAM{0, 49, 499, 0, 220, 170, 35, 0});
        WriteU16(img, r + kInFirTaps, 512);
        WriteU16(img, r + kInFirBypass, 1);
        WriteU16(img, r + kInGain, kGainCodeZeroDb);
        // Each input's link mask holds only its own bit (input 2 gives 0b100), so every channel
        // starts as a group of one.
        WriteU16(img, r + kInLinkMask, static_cast<std::uint16_t>(1u << c));
        // FIR names live in one table after the records, indexed by channel number; outputs come
        // after the inputs.
        PutText(img, kFirNames + kNameSize * c, kNameSize, inFirNames[c]);
    }
    for (int o = 0; o < kOutputs; ++o) {
        // Output o has channel number o + kInputs, so the side-first accessors see outputs after
        // every input.
        const int c = o + kInputs;
        const std::size_t r = RecordOffset(c);
        char name[24];  // room for any int, so no build warns of a cut
        std::snprintf(name, sizeof name, "Out%d", o + 1);
        PutText(img, r + kOutName, kNameSize, name);
        // Output o starts mixing input o % kInputs alone, so the outputs wrap around the inputs.
        WriteU16(img, r + kOutMixMask, static_cast<std::uint16_t>(1u << (o % kInputs)));
        // Every mix gain starts at 0 dB, including those of inputs the mask leaves out.
        for (int i = 0; i < kInputs; ++i) WriteU16(img, r + kOutMixGain + 2 * i, kGainCodeZeroDb);
        WriteAt(img, r + kOutFirParam,
                FIR_PARAM{2, 0, kFreqIndexMax, 0, 0, 0, 6, 110, kFreqIndexMax, 512});
        for (int b = 0; b < kOutputBands; ++b)
            WriteAt(img, r + kOutPeq + PEQ_PARAM::kSize * b,
                    PEQ_PARAM{kPeqGainCodeZero, outFreqs[b], 35, 0});
        WriteAt(img, r + kOutLimit, LIMIT_PARAM{15, 49, 499, 0, 220});
        WriteU16(img, r + kOutGain, kGainCodeZeroDb);
        // Link bits count positions within the side, so output o sets bit o, not bit o + kInputs.
        WriteU16(img, r + kOutLinkMask, static_cast<std::uint16_t>(1u << o));
        std::snprintf(name, sizeof name, "Out%dFile", o + 1);
        PutText(img, kFirNames + kNameSize * c, kNameSize, name);
    }
    img[kTestLevel] = 40;
    img[kIoSelectMode] = 1;
    return img;
}

}  // namespace

// ---- Model ----

LUnitControl::LUnitControl(LMainServices& main) : main(main) {
    // Only the image is filled; the flags, header, chunk area and preset slots keep their zero
    // member initializers.
    LoadDefaults();
}

const Image& LUnitControl::DefaultImage() {
    // A function-local static, built on the first call and then shared read-only by LoadDefaults
    // and GetDefaultPeqBand.
    static const Image img = MakeDefaultImage();
    return img;
}

void LUnitControl::LoadDefaults() {
    // Replaces the whole current image, names and links included; presetFlags and the stored
    // presets are left as they are.
    image = DefaultImage();
}

std::size_t LUnitControl::FieldOffset(int channel, std::size_t inOffset, std::size_t outOffset) {
    // Input and output records place the same field at different offsets. Callers check the
    // channel before calling, since this does not.
    return RecordOffset(channel) + (IsInput(channel) ? inOffset : outOffset);
}

std::uint16_t LUnitControl::GetGain(int channel) const {
    return IsChannel(channel) ? Word(FieldOffset(channel, kInGain, kOutGain)) : 0;
}

std::uint16_t LUnitControl::GetDelay(int channel) const {
    return IsChannel(channel) ? Word(FieldOffset(channel, kInDelay, kOutDelay)) : 0;
}

bool LUnitControl::GetPolarity(int channel) const {
    return IsChannel(channel) && Word(FieldOffset(channel, kInPolarity, kOutPolarity)) != 0;
}

bool LUnitControl::GetMute(int channel) const {
    if (!IsChannel(channel)) return false;
    // Mutes are one word per side, with the channel's bit at SideBit(channel).
    return (Word(IsInput(channel) ? kInputMute : kOutputMute) >> SideBit(channel)) & 1;
}

PEQ_PARAM LUnitControl::GetPeqBand(int channel, int band) const {
    // BandCount depends on the side, so a band valid for an output can be out of range for an
    // input.
    if (!IsChannel(channel) || band < 0 || band >= BandCount(channel)) return PEQ_PARAM{0, 0, 0, 0};
    return ReadAt<PEQ_PARAM>(image,
                             FieldOffset(channel, kInPeq, kOutPeq) + PEQ_PARAM::kSize * band);
}

PEQ_PARAM LUnitControl::GetDefaultPeqBand(int channel, int band) {
    if (!IsChannel(channel) || band < 0 || band >= BandCount(channel)) return PEQ_PARAM{0, 0, 0, 0};
    // Static, because it reads the default image, not the current one; it needs no instance.
    return ReadAt<PEQ_PARAM>(DefaultImage(),
                             FieldOffset(channel, kInPeq, kOutPeq) + PEQ_PARAM::kSize * band);
}

bool LUnitControl::GetPeqBandBypass(int channel, int band) const {
    if (!IsChannel(channel) || band < 0 || band >= BandCount(channel)) return false;
    // One bypass word per channel, with bit n for band n.
    return (Word(BandBypassOffset(channel)) >> band) & 1;
}

GATE_PARAM LUnitControl::GetGateParam(int input) const {
    return IsInput(input) ? ReadAt<GATE_PARAM>(image, RecordOffset(input) + kInGate) : GATE_PARAM{};
}

COMP_PARAM LUnitControl::GetCompParam(int input) const {
    return IsInput(input) ? ReadAt<COMP_PARAM>(image, RecordOffset(input) + kInComp) : COMP_PARAM{};
}

LIMIT_PARAM LUnitControl::GetLimitParam(int output) const {
    return IsOutput(output) ? ReadAt<LIMIT_PARAM>(image, RecordOffset(output) + kOutLimit)
                            : LIMIT_PARAM{};
}

// Only outputs carry this record; an input gets a value-initialized FIR_PARAM.
FIR_PARAM LUnitControl::GetFirParam(int channel) const {
    return IsOutput(channel) ? ReadAt<FIR_PARAM>(image, RecordOffset(channel) + kOutFirParam)
                             : FIR_PARAM{};
}

std::uint16_t LUnitControl::GetInputFirTaps(int input) const {
    return IsInput(input) ? Word(RecordOffset(input) + kInFirTaps) : 0;
}

bool LUnitControl::GetInputFirBypass(int input) const {
    return IsInput(input) && Word(RecordOffset(input) + kInFirBypass) != 0;
}

LinkMask LUnitControl::GetLinkMask(int channel) const {
    return IsChannel(channel) ? Word(FieldOffset(channel, kInLinkMask, kOutLinkMask)) : 0;
}

LinkMask LUnitControl::GetLinkGroupMask(int channel) const {
    if (!IsChannel(channel)) return 0;
    const int k = SideBit(channel);
    const LinkMask own = GetLinkMask(channel);
    // A channel whose own mask holds its own bit heads its group, and that mask is the whole
    // group.
    if ((own >> k) & 1) return own;
    // A member: its group is the mask of the lowest channel that claims it.
    for (int c = SideFirst(channel); c < channel; ++c) {
        const LinkMask m = GetLinkMask(c);
        if ((m >> k) & 1) return m;
    }
    // No channel claims it (an inconsistent image from a device or a file, or
    // a moment inside the link dialog's Set): it stands alone, so that an
    // edit of it reaches no channel of another group.
    return static_cast<LinkMask>(1u << k);
}

int LUnitControl::GetLinkCount(int channel) const {
    if (!IsChannel(channel)) return 0;
    // Bits beyond the side's channel count are ignored. With SideCount 4 the filter is 0b1111, so
    // 0b10110 counts 2.
    const unsigned sideBits = (1u << SideCount(channel)) - 1;
    return std::popcount(GetLinkGroupMask(channel) & sideBits);
}

MixMask LUnitControl::GetMixMask(int output) const {
    return IsOutput(output) ? Word(RecordOffset(output) + kOutMixMask) : 0;
}

std::uint16_t LUnitControl::GetMixGain(int output, int input) const {
    if (!IsOutput(output) || !IsInput(input)) return 0;
    // The mix gains are consecutive words, two bytes per input, in input order.
    return Word(RecordOffset(output) + kOutMixGain + 2 * input);
}

std::span<const std::uint8_t> LUnitControl::GetChannelRecord(int channel) const {
    if (!IsChannel(channel)) return {};
    // A view into `image`: it follows later writes to the image and must not outlive this object.
    return std::span<const std::uint8_t>(image).subspan(RecordOffset(channel), RecordSize(channel));
}

Name LUnitControl::GetChannelName(int channel) const {
    Name n{};
    // The first kNameSize bytes of the record, copied raw with any padding.
    if (IsChannel(channel)) std::memcpy(n.data(), image.data() + RecordOffset(channel), kNameSize);
    return n;
}

Name LUnitControl::GetFirName(int channel) const {
    Name n{};
    if (IsChannel(channel))
        std::memcpy(n.data(), image.data() + kFirNames + kNameSize * channel, kNameSize);
    return n;
}

std::uint16_t LUnitControl::GetEqBypassMask(int channel) const {
    if (!IsChannel(channel)) return 0;
    return Word(IsInput(channel) ? kInputEqBypass : kOutputEqBypass);
}

std::uint8_t LUnitControl::GetInputPairType(int pair) const {
    // Pair 0 reads the AB byte, and any other value, even a negative or large one, reads the CD
    // byte.
    return image[pair == 0 ? kInputPairTypeAB : kInputPairTypeCD];
}

bool LUnitControl::GetOutputPairType(int pair) const {
    // Four flags packed into bits 0..3 of one byte.
    return pair >= 0 && pair < 4 && ((image[kOutputPairTypes] >> pair) & 1);
}

bool LUnitControl::GetDanteOutputSource(int q) const {
    return q >= 0 && q < 2 && ((image[kDanteSource] >> q) & 1);
}

PresetName LUnitControl::GetPresetName() const {
    PresetName n{};
    std::memcpy(n.data(), image.data() + kPresetName, kPresetNameSize);
    return n;
}

bool LUnitControl::IsPresetPresent(int index) const {
    // Index i is device preset i + 1, and its flag is nonzero when that preset is stored.
    return index >= 0 && index < kPresets && presetFlags[static_cast<std::size_t>(index)] != 0;
}

// ---- FIR coefficient accessors of the main window ----

float GetInputFirCoefficient(LMainServices& main, int input, int k) {
    // k is bounded by the side's largest tap count, not by the channel's current taps. Out of
    // range reads as 0.
    if (input < 0 || input >= kInputs || k < 0 || k >= static_cast<int>(kInputFirMaxTaps)) return 0;
    return main.InputFirCoeffs()[input][k];
}

float GetOutputFirCoefficient(LMainServices& main, int output, int k) {
    if (output < 0 || output >= kOutputs || k < 0 || k >= static_cast<int>(kOutputFirMaxTaps))
        return 0;
    return main.OutputFirCoeffs()[output][k];
}

void SetInputFirCoefficient(LMainServices& main, int input, int k, float value) {
    // An out-of-range channel or index leaves the arrays unchanged and reports nothing.
    if (input < 0 || input >= kInputs || k < 0 || k >= static_cast<int>(kInputFirMaxTaps)) return;
    main.InputFirCoeffs()[input][k] = value;
}

void SetOutputFirCoefficient(LMainServices& main, int output, int k, float value) {
    if (output < 0 || output >= kOutputs || k < 0 || k >= static_cast<int>(kOutputFirMaxTaps))
        return;
    main.OutputFirCoeffs()[output][k] = value;
}
