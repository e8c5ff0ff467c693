/*
 * Turns the text typed in a PEQ or cut-off box into a slider position, and a position back into
 * box text. DecideBandEntry strips the kind's unit suffixes and refuses texts with stray
 * characters, several points or several minus signs. It then clamps the value into the kind's
 * range and maps it onto the grid index through the LConvert functions. A result equal to the
 * current position comes back as nullopt. BandEntryText formats a position as the box shows it.
 */
#include "LBandEntry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "LConvert.h"
#include "LDeviceFacts.h"
#include "LDynamicsEntry.h"
#include "LEntryChars.h"
#include "LPeqTables.h"

namespace ostrel {
namespace {

using entry::AllIn;
using entry::Count;
using entry::kSignedSet;

// Frequency and Q texts take no sign. Commas and spaces pass this check and are left to
// ReadDecimal.
constexpr std::string_view kUnsignedSet = "0123456789., ";

// A frequency's grid index, without overflow for absurd values.
int FreqIndexOf(double hz) {
    // Zero, negative and NaN all fail hz > 0 and give -1, below every index.
    if (!(hz > 0)) return -1;
    // Above 1 MHz the result is simply one past the top, so FreqToIndex never sees such values.
    if (hz > 1e6) return kFreqIndexMax + 1;
    return FreqToIndex(hz);
}

}  // namespace

std::optional<int> DecideBandEntry(BandEntry kind, std::string_view typed, int currentPosition) {
    std::string text(typed);
    const bool freq = kind == BandEntry::peqFreq || kind == BandEntry::cutFreq;
    const bool gain = kind == BandEntry::peqGain;
    bool thousands = false;
    if (freq) {
        StripSuffixGroup(text, kSuffixHz);
        // The Hz suffix ends the text, so it is stripped first to expose a k: "1.5kHz" becomes
        // "1.5" with thousands set.
        thousands = StripSuffixGroup(text, kSuffixKilo);
    } else if (gain) {
        StripSuffixGroup(text, kSuffixDb);
    }
    if (text.empty()) return std::nullopt;
    // A lone sign or point names no number, so it is refused rather than read as zero.
    if (gain && text == "-") return std::nullopt;
    if (text == ".") return std::nullopt;
    if (!AllIn(text, gain ? kSignedSet : kUnsignedSet)) return std::nullopt;
    if (Count(text, '.') > 1 || (gain && Count(text, '-') > 1)) return std::nullopt;
    if (gain) {
        // One decimal: something must follow the point; the rest is dropped.
        const std::size_t point = text.find('.');
        if (point != std::string::npos) {
            if (point + 1 >= text.size()) return std::nullopt;
            // Keeps one digit after the point: "3.47" becomes "3.4".
            text.resize(point + 2);
        }
    }

    double value = ReadDecimal(text);
    double multiplier = thousands ? 1000.0 : 1.0;
    int position = 0;
    switch (kind) {
        case BandEntry::peqFreq:
        case BandEntry::cutFreq: {
            // Limits on the position; a limit text is in Hz, read without k.
            const int index = FreqIndexOf(value * multiplier);
            // An out-of-range frequency is replaced by a limit in Hz and the k multiplier is
            // dropped. For example, "30k" lies past index 300 and becomes 20160 Hz, the top step.
            if (index < 0) value = 19.7, multiplier = 1;
            if (index > kFreqIndexMax) value = 20160, multiplier = 1;
            // The clamp keeps the result within 0..300 whatever FreqToIndex returns for a
            // substituted limit.
            position = std::clamp(FreqIndexOf(value * multiplier), 0, kFreqIndexMax);
            break;
        }
        case BandEntry::peqQ:
            if (value > 128) value = 128;
            // Q is held within the table's 0.4..128 before indexing, so 0 or less takes 0.4.
            if (value <= 0.4) value = 0.4;
            position = std::clamp(QToIndex(value), 0, kPeqQIndexMax);
            break;
        case BandEntry::peqGain: {
            value = std::clamp(value, -12.0, 12.0);
            // Tenths toward zero; the nudge keeps -3.4 from reading as -33.99..
            const double tenths = value * 10;
            // For example, -3.4 dB is -34 tenths, giving position 120 - 34 = 86; +12 dB gives 240.
            position = static_cast<int>(std::trunc(tenths + (tenths < 0 ? -1e-7 : 1e-7))) + 120;
            break;
        }
    }
    // A position equal to currentPosition comes back as nullopt, which tells the caller to restore
    // the box rather than set the slider again.
    return ChangedPosition(position, currentPosition);
}

std::string BandEntryText(BandEntry kind, int position) {
    switch (kind) {
        case BandEntry::peqFreq:
        case BandEntry::cutFreq: {
            const double f = IndexToFreq(position);
            // Index 170 (1 kHz) shows as "1.00KHz"; anything below 1000 Hz shows one decimal in
            // Hz.
            return f >= 1000 ? FormatC("%4.2fKHz", f * 0.001) : FormatC("%4.1fHz", f);
        }
        case BandEntry::peqQ:
            return FormatC("%3.2f", PeqQAt(position));
        case BandEntry::peqGain:
            // The sign is written by hand and only the magnitude is formatted, so 120 shows
            // "+0.0dB" and 86 shows "-3.4dB".
            return position >= 120 ? FormatC("+%1.1fdB", (position - 120) * 0.1)
                                   : FormatC("-%1.1fdB", (120 - position) * 0.1);
    }
    return {};
}

}  // namespace ostrel
