#pragma once
// The crossover curve of an output: a high-pass or low-pass filter of a slope
// code, built from up to five prototype stages and summed into one section.

#include "LPlot.h"

namespace ostrel {

// Builds the high-pass (into section base) or low-pass (into base + 1) curve
// of slope code `slope` (0..20; another code is taken as bypass) at `freq` Hz,
// using sections base + 3 .. base + 7 as stages, and draws its block ("HPF"
// or "LPF") at 0 dB. The target keeps the code and prototype values of its
// last stage, which its block reports. Every caller passes base 31.
void CalcCrossoverCurve(Plot& plot, bool highPass, int slope, double freq, int base);

}  // namespace ostrel
