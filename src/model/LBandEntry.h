#pragma once
// Typed values of the PEQ band boxes (frequency, Q, gain under the band
// sliders) and of the crossover cut-off boxes. A box never writes the model:
// its text becomes a position of its partner slider, whose change handler
// carries it on. A refused text, or one naming the position the slider
// already has, restores the box. No Qt here.

#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

enum class BandEntry {
    peqFreq,  // isEqFreq: index 0..300 on the 1/30-octave grid; Hz, k
    peqQ,     // isEqBw: Q index 0..100; plain number
    peqGain,  // isEqGain: code 0..240 = dB x 10 + 120; dB, one decimal
    cutFreq,  // isLowCutFreq / isHighCutFreq: index 0..300; Hz, k
};

// The slider position a typed text names, or nullopt: refused, or equal to
// `currentPosition` (restore the box).
std::optional<int> DecideBandEntry(BandEntry kind, std::string_view text, int currentPosition);

// The box text of a slider position: "977.2Hz" / "1.00KHz", "3.00", "+3.0dB" / "-3.4dB".
std::string BandEntryText(BandEntry kind, int position);

}  // namespace ostrel
