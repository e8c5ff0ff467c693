#pragma once
// The filters of the well-known audio-equaliser cookbook, as measurement
// programs and system-wide equalisers mean them, computed apart from the
// bands' own designs (LPlotSection), at the processor's sample rate; and the
// processor's band that equals each of them.
//
// The two define Q and the corner differently. The processor's peak puts Q
// on the pole side of the section, the cookbook's splits it between poles
// and zeros: the same filter has the processor's Q = cookbook Q x
// 10^(|G|/40). The processor's shelves have their poles at the corner, the
// cookbook's place the corner at the shelf's midpoint: the same filter has
// the processor's corner, in the prewarped scale (tan(pi f / fs)), 10^(|G|/80)
// below the cookbook's for a low shelf and above it for a high shelf, with the
// same Q. The passes, the band pass, the notch and the all-passes are the same
// sections on both sides. Both designs are bilinear with prewarping at f0, so
// these conversions are exact for the digital filters too.

#include "LPlotSection.h"

namespace ostrel {

enum class CookbookForm {
    peak,
    lowShelf,
    highShelf,
    lowPass,   // 2nd order
    highPass,  // 2nd order
    bandPass,  // 0 dB at f0 (constant peak gain)
    notch,
    allPass,    // 2nd order
    lowPass1,   // 1st order, the bilinear 1/(1 + s)
    highPass1,  // 1st order, s/(1 + s)
    allPass1,   // 1st order, (1 - s)/(1 + s)
};

// The cookbook form a file filter takes that becomes the processor's band
// type `bandType` (0..10, "Peak" .. "Bandstop"); a peak for an unknown type.
CookbookForm CookbookFormOfBand(int bandType);

// The cookbook's coefficients, a0 normalised to 1: f0 in Hz (below half the
// sample rate), the gain in dB (peak and shelves), Q (the second-order forms;
// a shelf's Q as the cookbook's, its slope S turned into Q beforehand).
BiquadCoefficients CookbookBiquad(CookbookForm form, double f0, double gainDb, double q,
                                  double sampleRateHz = kCurveSampleRateHz);

// |H| in dB at `omega` radians per sample, within the curves' floor and ceiling.
double BiquadMagnitudeDb(const BiquadCoefficients& c, double omega);

// A band's corner (or centre) and Q.
struct BandShape {
    double freqHz = 0;
    double q = 0;
};
// The processor's band of type `bandType` that equals the cookbook filter
// (f0, G, Q) of the same kind.
BandShape ProcessorShapeOfCookbook(int bandType, double freqHz, double gainDb, double q);
// The reverse: the cookbook filter equal to the processor's band.
BandShape CookbookShapeOfProcessor(int bandType, double freqHz, double gainDb, double q);

}  // namespace ostrel
