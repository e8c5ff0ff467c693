#pragma once
// Facts of the device's value grids, written once: the model's limits, the
// value boxes, the band editors, the settings table, the filter import and
// the window read them here. Plain constants, no Qt, no includes: the
// tables of every folder may take them. (The channels and their sides are
// unit::kInputs, unit::IsInput ... in LUnitRecords.h.)

namespace ostrel {

// A frequency is an index on the device's 1/30-octave grid, 170 = 1 kHz:
// 0..300, 19.7 Hz .. 20.16 kHz (FreqToIndex, IndexToFreq in LConvert.h).
inline constexpr int kFreqIndexMax = 300;
inline constexpr int kFreqIndexOf1kHz = 170;
inline constexpr double kFreqGridRatio = 1.023373891996775;  // the double nearest to 2^(1/30)

// The FIR designer's cuts, indexes of that grid: the low cut (the high-pass
// slider) 88..299, 150.4 Hz .. 19.70 kHz; the high cut (the low-pass slider)
// 89..300, 153.9 Hz .. 20.16 kHz. So the low cut stays a step below the top.
inline constexpr int kFirLowCutMin = 88;
inline constexpr int kFirLowCutMax = kFreqIndexMax - 1;
inline constexpr int kFirHighCutMin = kFirLowCutMin + 1;
inline constexpr int kFirHighCutMax = kFreqIndexMax;

// A PEQ band's gain code: dB * 10 + 120, 0..240 (-12..+12 dB in 0.1 dB).
inline constexpr int kPeqGainCodeZero = 120;
inline constexpr int kPeqGainCodeMax = 240;

// A channel's gain (input and output gain): a slider position -280..120,
// 0.1 dB steps down to -20 dB, 0.5 dB below. Its device code is the position
// + 280, 0..400 (0 = -60 dB, 280 = 0 dB, 400 = +12 dB); not the PEQ band's
// gain code.
inline constexpr int kGainMinPosition = -280;
inline constexpr int kGainMaxPosition = 120;
inline constexpr int GainCodeOfPosition(int position) {
    return position - kGainMinPosition;
}
inline constexpr int kChannelGainCodeMax = GainCodeOfPosition(kGainMaxPosition);

}  // namespace ostrel
