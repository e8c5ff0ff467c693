#pragma once
// FIR capacities, the tap cost of a channel and the 4096-tap budget that the
// processor runs over all 12 channels together.

#include <cstdint>

class LUnitControl;

namespace ostrel {

inline constexpr int kInputFirCapacity = 2048;   // coefficients per input slot
inline constexpr int kOutputFirCapacity = 1024;  // coefficients per output slot
inline constexpr int kFirTapBudget = 4096;       // taps the DSP runs in total

// Coefficient capacity of channel 0..11 (inputs 2048, outputs 1024); 0 for any
// other number.
int FirCapacity(int channel);

// A tap count from a file or the device, brought into 0..FirCapacity(channel)
// before it sizes a copy or a run of packets.
int ClampFirTaps(int channel, int taps);

// Cost of an input: its tap count while active, 0 while bypassed.
int InputFirCost(int taps, int bypassWord);

// Cost of an output from its FIR_PARAM fields: a designed filter (type 1..3)
// costs index * 32 + 256 in every mode, IIR included; a file filter (type 4)
// costs its count in mode FIR (1) or IIR + FIR (2); type 0 and IIR mode are
// free. A damaged type above 4 counts as a file filter, as the device runs
// its coefficients.
int OutputFirCost(int mode, int firType, int tapsField);

// The taps an output runs now, as the link selection's total and the channel
// copy count them: nothing in mode IIR (0), where the FIR is out of the
// signal path, nor for type 0; in modes FIR and IIR + FIR a designed filter
// its index * 32 + 256, a file filter its count. Unlike OutputFirCost, a
// design parked in IIR mode counts 0 here.
int OutputFirRunTaps(int mode, int firType, int tapsField);

// The budget test: refused when the change would leave more than 4096 taps
// in use. A give-back (delta < 0) is always accepted, also while the count
// stands above 4096 (a model read from a file or the device may, and so may a
// copy of a design parked in IIR mode), since callers undo a refused change
// and a refused give-back would leave them stuck above the budget. A change
// that costs nothing is refused while the count stands above 4096: switching
// a parked design from IIR back to FIR costs nothing in the count, yet would
// make the processor run it.
bool FirBudgetRefuses(int tapsInUse, int delta);

// The cost of channel 0..11 in the model's current image (0 for another number).
int ChannelFirCost(const LUnitControl& model, int channel);

// The taps channel 0..11 runs in the model's current image, as the link
// selection and the channel copy count them: an input as its cost, an output
// by OutputFirRunTaps (0 for another number).
int ChannelFirRunTaps(const LUnitControl& model, int channel);

// The taps in use over all 12 channels: what the full refresh recounts.
int CountFirTapsInUse(const LUnitControl& model);

}  // namespace ostrel
