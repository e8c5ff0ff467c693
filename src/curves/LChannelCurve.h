#pragma once
// A channel's response as its plot adds it up: the PEQ bands, the FIR and,
// on an output, the crossovers, each section set from what the processor
// holds. The window's plot routines set the sections one concern at a time
// with these; the service fills them all at once and reads the total at
// log-spaced points from 20 Hz to 20 kHz. No Qt.

#include <span>
#include <vector>

#include "LMainServices.h"
#include "LPlot.h"
#include "LUnitControl.h"

namespace ostrel {

// A section that is not in the path: flat, its block far right at 0 dB.
void FlattenSection(PlotSection& s);

// A PEQ band of type item `type`; bypassed, flat at the band's frequency and
// Q (its block stays where it was).
void SetBandSection(PlotSection& s, double gainDb, double hz, double q, int type, bool bypassed);

// An input's FIR: the first `taps` coefficients (never past the buffer), or
// a unit impulse of as many taps when the FIR is bypassed.
void SetInputFirSection(PlotSection& s, std::span<const float> coefficients, int taps,
                        bool bypassed);

// An output's FIR as its parameters hold it: the designed filter, the
// coefficients loaded (never past the buffer), or flat (IIR only).
void SetOutputFirSection(PlotSection& s, const FIR_PARAM& r, std::span<const float> coefficients,
                         int taps);

// An output's low cut (the high-pass, `highPass`) or high cut from its
// parameters, block drawn; in FIR-only mode no crossover is in the path and
// the section is flat (its block lands crosswise, as the device's editor
// has always drawn it).
void SetCrossoverSection(Plot& plot, const FIR_PARAM& r, bool highPass);

struct ChannelCurve {
    std::vector<double> freqHz;
    std::vector<double> magnitudeDb;
    std::vector<double> phaseDegrees;
};

// `services` gives the FIR coefficients and tap counts the device read.
ChannelCurve ComputeChannelCurve(const LUnitControl& model, LMainServices& services, int channel,
                                 int points = 256);

}  // namespace ostrel
