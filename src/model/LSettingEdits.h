#pragma once
// The edits of the channel pages that take more than one setter call or a
// rule of their own, written once for the window's handlers and for `ostrel
// set`: each writes the model and sends what the window sends for the edit.
// No Qt here.

#include "LUnitControl.h"

namespace ostrel {

// The EQ bypass button: the bit of every channel of the link group (the
// clicked one always among them) set or cleared in the side's word, which is
// stored without a packet of its own; then 0x3C for the clicked channel, not
// urgent, sent whether or not the window is loading.
void SetEqBypass(LUnitControl& model, int channel, bool bypass);

// The Q a band takes when the editor's change handler stores it: a band
// becoming a peak, all-pass or band type gets its default Q back; a band that
// is a shelf or a 1st/2nd-order pass keeps a Q of 3.0 at most; a band
// becoming one gets 0.71. `storedType` is the type the model holds.
int PeqQIndexAfterEdit(int channel, int band, int type, int storedType, int qIndex);
inline constexpr int kPeqGroupBQIndex = 35;  // Q 3.0
inline constexpr int kPeqShelfQIndex = 10;   // Q 0.71
// Shelves and the first/second-order passes: their Q is held at 3.0 or below.
inline constexpr bool PeqQGroupB(int type) {
    return type >= 1 && type <= 6;
}

// One field of a PEQ band changed, as the band's box, slider or editor row
// stores it: the Q rule applied, then the band and its bypass bit through
// SetPeqBand.
enum class PeqField { freq, gain, q, type, bypass };
void EditPeqBand(LUnitControl& model, int channel, int band, PeqField field, int value);

// A crossover filter of an output: its frequency index and slope code (0
// bypassed) through SetHighPass or SetLowPass.
void EditCut(LUnitControl& model, int output, bool highPass, int freqIndex, int slope);

}  // namespace ostrel
