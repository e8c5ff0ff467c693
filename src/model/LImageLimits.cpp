/*
 * Clamps every value field of a preset image to the range its control and the device take. Tables
 * of FieldLimit give an offset, a width and bounds for each field of an input record, an output
 * record, a PEQ band and the image as a whole. ClampImage walks the channels. It applies the
 * record table at each record's offset and the band table at each band, then the global table from
 * offset 0. ClampFields reads, clamps, writes back and counts the fields it changed.
 */
#include "LImageLimits.h"

#include <algorithm>
#include <array>

#include "LChannelEntry.h"
#include "LDeviceFacts.h"
#include "LDynamicsTables.h"
#include "LPeqTables.h"
#include "LUnitRecords.h"

namespace unit {
namespace {

using ostrel::DynRange;
using ostrel::kChannelGainCodeMax;
using ostrel::kFreqIndexMax;
using ostrel::kPeqGainCodeMax;

// Narrows to the 16-bit bound that a FieldLimit holds.
constexpr std::uint16_t U(int v) {
    return static_cast<std::uint16_t>(v);
}
// A 2-byte field whose bounds are a dynamics range taken as it stands.
constexpr FieldLimit W(std::size_t at, DynRange r) {
    return {at, 2, U(r.min), U(r.max)};
}
constexpr FieldLimit W(std::size_t at, int min, int max) {
    return {at, 2, U(min), U(max)};
}
// A 1-byte field: its bounds are compared against the single byte read.
constexpr FieldLimit B(std::size_t at, int min, int max) {
    return {at, 1, U(min), U(max)};
}

constexpr int kPeqTypeMax = 10;       // band stop
constexpr int kMixGainCodeMax = 280;  // 0 dB: a mix only attenuates
constexpr int kInputFirTapsMax = 2048;
constexpr int kOutputFirTapsMax = 1024;
constexpr int kFirModeMax = 2;     // IIR + FIR
constexpr int kSlopeCodeMax = 20;  // LR-48
constexpr int kFirTypeMax = 4;     // coefficients from a file
constexpr int kFirWindowMax = 10;  // HARRIS
constexpr int kPairTypeMax = 2;    // Dante
constexpr int kDelayUnitMax = 2;   // feet
// A threshold is stored as its control position + 180.
constexpr DynRange Threshold(DynRange r) {
    return {r.min + ostrel::kThresholdOffset, r.max + ostrel::kThresholdOffset};
}

// Dynamics records: GATE_PARAM attack, release, ratio, threshold; COMP_PARAM
// ratio, attack, release, knee, threshold, side-chain frequency, (parameter
// byte kept as stored), side-chain type; LIMIT_PARAM ratio, attack, release,
// knee, threshold.
constexpr std::array kInput = {
    W(kInGate + 0, ostrel::kAttackRange),
    W(kInGate + 2, ostrel::kReleaseRange),
    W(kInGate + 4, ostrel::kRatioRange),
    W(kInGate + 6, Threshold(ostrel::kGateThresholdRange)),
    W(kInComp + 0, ostrel::kRatioRange),
    W(kInComp + 2, ostrel::kAttackRange),
    W(kInComp + 4, ostrel::kReleaseRange),
    W(kInComp + 6, ostrel::kKneeRange),
    W(kInComp + 8, Threshold(ostrel::kCompThresholdRange)),
    W(kInComp + 10, ostrel::kScFreqRange),
    B(kInComp + 13, ostrel::kScTypeRange.min, ostrel::kScTypeRange.max),
    W(kInFirTaps, 0, kInputFirTapsMax),
    W(kInGain, 0, kChannelGainCodeMax),
    W(kInDelay, 0, ostrel::kDelayMaxSamples),
};

constexpr std::array kOutput = {
    W(kOutMixGain + 0, 0, kMixGainCodeMax),
    W(kOutMixGain + 2, 0, kMixGainCodeMax),
    W(kOutMixGain + 4, 0, kMixGainCodeMax),
    W(kOutMixGain + 6, 0, kMixGainCodeMax),
    W(kOutFirParam + 0, 0, kFirModeMax),
    W(kOutFirParam + 2, 0, kFreqIndexMax),
    W(kOutFirParam + 4, 0, kFreqIndexMax),
    B(kOutFirParam + 6, 0, kSlopeCodeMax),
    B(kOutFirParam + 7, 0, kSlopeCodeMax),
    B(kOutFirParam + 8, 0, kFirTypeMax),
    B(kOutFirParam + 9, 0, kFirWindowMax),
    W(kOutFirParam + 10, 0, kFreqIndexMax),
    W(kOutFirParam + 12, 0, kFreqIndexMax),
    W(kOutFirParam + 14, 0, kOutputFirTapsMax),
    W(kOutLimit + 0, ostrel::kRatioRange),
    W(kOutLimit + 2, ostrel::kAttackRange),
    W(kOutLimit + 4, ostrel::kReleaseRange),
    W(kOutLimit + 6, ostrel::kKneeRange),
    W(kOutLimit + 8, Threshold(ostrel::kCompThresholdRange)),
    W(kOutGain, 0, kChannelGainCodeMax),
    W(kOutDelay, 0, ostrel::kDelayMaxSamples),
};

// PEQ_PARAM: gain code, frequency index, Q index, type.
constexpr std::array kBand = {
    W(0, 0, kPeqGainCodeMax),
    W(2, 0, kFreqIndexMax),
    B(4, 0, ostrel::kPeqQIndexMax),
    B(5, 0, kPeqTypeMax),
};

constexpr std::array kGlobal = {
    B(kDelayUnit, 0, kDelayUnitMax),
    B(kInputPairTypeAB, 0, kPairTypeMax),
    B(kInputPairTypeCD, 0, kPairTypeMax),
};

// Returns how many fields of one table, placed at base, needed a change.
int ClampFields(std::span<std::uint8_t> image, std::size_t base,
                std::span<const FieldLimit> limits) {
    int changed = 0;
    for (const FieldLimit& f : limits) {
        const std::size_t at = base + f.offset;
        // A field that reaches past the image is left out, so a shorter image, such as a stored
        // preset's bytes 0..1349, is clamped only as far as it reaches.
        if (at + f.width > image.size()) continue;
        // A word is read low byte first; a byte field is widened to 16 bits so one clamp serves
        // both widths.
        const std::uint16_t v = f.width == 2 ? ReadU16(image, at) : image[at];
        // The comparison is unsigned: a mix gain word of 0x0123 (291) becomes 280, and a value
        // below min is raised to it.
        const std::uint16_t c = std::clamp(v, f.min, f.max);
        // A value already inside its bounds is neither written nor counted.
        if (c == v) continue;
        ++changed;
        if (f.width == 2)
            WriteU16(image, at, c);
        else
            image[at] = static_cast<std::uint8_t>(c);
    }
    return changed;
}

}  // namespace

std::span<const FieldLimit> InputRecordLimits() {
    return kInput;
}
std::span<const FieldLimit> OutputRecordLimits() {
    return kOutput;
}
std::span<const FieldLimit> PeqBandLimits() {
    return kBand;
}
std::span<const FieldLimit> GlobalLimits() {
    return kGlobal;
}

int ClampImage(std::span<std::uint8_t> image) {
    int changed = 0;
    // Each channel's record starts at RecordOffset. IsInput picks the input or output table, and
    // the channel's PEQ bands start at kInPeq or kOutPeq within that record.
    for (int c = 0; c < kChannels; ++c) {
        const bool input = IsInput(c);
        const std::size_t r = RecordOffset(c);
        changed += ClampFields(image, r, input ? InputRecordLimits() : OutputRecordLimits());
        // Band b starts PEQ_PARAM::kSize * b bytes after the first band; BandCount gives how many
        // bands that channel has.
        for (int b = 0; b < BandCount(c); ++b)
            changed += ClampFields(image, r + (input ? kInPeq : kOutPeq) + PEQ_PARAM::kSize * b,
                                   PeqBandLimits());
    }
    // The image-wide fields are measured from the start of the image, not from a record.
    return changed + ClampFields(image, 0, GlobalLimits());
}

}  // namespace unit
