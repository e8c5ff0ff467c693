/*
 * Designs the cookbook equaliser sections and converts band shapes between the cookbook's and the
 * processor's definitions of corner and Q. CookbookFormOfBand maps a processor band type to a
 * form. CookbookBiquad turns that form, f0, gain and Q into normalised coefficients, and
 * BiquadMagnitudeDb evaluates those coefficients on the unit circle. Both shape conversions pick
 * their case through the same type-to-form table, so a band type converts the way it is designed.
 */
#include "LCookbook.h"

#include <array>
#include <cmath>
#include <numbers>

namespace ostrel {
namespace {

// Indexed by the processor's band type 0..10, so the order must follow the band editor's types;
// CookbookFormOfBand gives a peak outside that range.
constexpr std::array<CookbookForm, 11> kFormOfBand = {
    CookbookForm::peak,    CookbookForm::lowShelf,  CookbookForm::highShelf, CookbookForm::lowPass1,
    CookbookForm::lowPass, CookbookForm::highPass1, CookbookForm::highPass,  CookbookForm::allPass1,
    CookbookForm::allPass, CookbookForm::bandPass,  CookbookForm::notch,
};

BiquadCoefficients Normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
    return {b0 / a0, b1 / a0, b2 / a0, 1.0, a1 / a0, a2 / a0};
}

// tan(pi f / fs) scaled by `factor`, back to a frequency: the prewarped
// scale in which both designs place their corners.
double ScaledCorner(double freqHz, double factor) {
    // The tan and atan round trip keeps the result inside plus or minus half the sample rate for
    // any finite factor.
    const double k = std::tan(std::numbers::pi * freqHz / kCurveSampleRateHz) * factor;
    return std::atan(k) * kCurveSampleRateHz / std::numbers::pi;
}

}  // namespace

CookbookForm CookbookFormOfBand(int bandType) {
    return bandType >= 0 && bandType < static_cast<int>(kFormOfBand.size())
               ? kFormOfBand[std::size_t(bandType)]
               : CookbookForm::peak;
}

BiquadCoefficients CookbookBiquad(CookbookForm form, double f0, double gainDb, double q,
                                  double sampleRateHz) {
    const double w0 = 2 * std::numbers::pi * f0 / sampleRateHz;
    const double cw = std::cos(w0);
    // alpha = sin(w0)/(2Q) carries Q; a = 10^(G/40) is the square root of the linear gain, so +12
    // dB gives a ≈ 1.995.
    const double alpha = std::sin(w0) / (2 * q);
    const double a = std::pow(10.0, gainDb / 40);
    // The shelves' 2 sqrt(a) alpha term; only the two shelf cases use it.
    const double ra = 2 * std::sqrt(a) * alpha;
    const double k = std::tan(w0 / 2);  // the first-order forms
    switch (form) {
        case CookbookForm::peak:
            return Normalised(1 + alpha * a, -2 * cw, 1 - alpha * a, 1 + alpha / a, -2 * cw,
                              1 - alpha / a);
        case CookbookForm::lowShelf:
            return Normalised(a * ((a + 1) - (a - 1) * cw + ra), 2 * a * ((a - 1) - (a + 1) * cw),
                              a * ((a + 1) - (a - 1) * cw - ra), (a + 1) + (a - 1) * cw + ra,
                              -2 * ((a - 1) + (a + 1) * cw), (a + 1) + (a - 1) * cw - ra);
        case CookbookForm::highShelf:
            return Normalised(a * ((a + 1) + (a - 1) * cw + ra), -2 * a * ((a - 1) + (a + 1) * cw),
                              a * ((a + 1) + (a - 1) * cw - ra), (a + 1) - (a - 1) * cw + ra,
                              2 * ((a - 1) - (a + 1) * cw), (a + 1) - (a - 1) * cw - ra);
        case CookbookForm::lowPass:
            return Normalised((1 - cw) / 2, 1 - cw, (1 - cw) / 2, 1 + alpha, -2 * cw, 1 - alpha);
        case CookbookForm::highPass:
            return Normalised((1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + alpha, -2 * cw, 1 - alpha);
        case CookbookForm::bandPass:
            return Normalised(alpha, 0, -alpha, 1 + alpha, -2 * cw, 1 - alpha);
        case CookbookForm::notch:
            return Normalised(1, -2 * cw, 1, 1 + alpha, -2 * cw, 1 - alpha);
        case CookbookForm::allPass:
            return Normalised(1 - alpha, -2 * cw, 1 + alpha, 1 + alpha, -2 * cw, 1 - alpha);
        case CookbookForm::lowPass1:
            return Normalised(k, k, 0, 1 + k, k - 1, 0);
        case CookbookForm::highPass1:
            return Normalised(1, -1, 0, 1 + k, k - 1, 0);
        case CookbookForm::allPass1:
            return Normalised(k - 1, k + 1, 0, 1 + k, k - 1, 0);
    }
    // Only a value outside the eleven enumerators reaches this pass-through section.
    return Normalised(1, 0, 0, 1, 0, 0);
}

double BiquadMagnitudeDb(const BiquadCoefficients& c, double omega) {
    // Both polynomials are evaluated at z^-1 = e^(-j omega); only squared magnitudes are used, so
    // the sign of the imaginary parts does not matter.
    const double c1 = std::cos(omega), s1 = std::sin(omega);
    const double c2 = std::cos(2 * omega), s2 = std::sin(2 * omega);
    const double br = c.b0 + c.b1 * c1 + c.b2 * c2, bi = c.b1 * s1 + c.b2 * s2;
    const double ar = c.a0 + c.a1 * c1 + c.a2 * c2, ai = c.a1 * s1 + c.a2 * s2;
    const double num = br * br + bi * bi, den = ar * ar + ai * ai;
    // The negated tests also send not-a-number to the floor (numerator) or the ceiling
    // (denominator).
    if (!(num > 0)) return kCurveFloorDb;
    if (!(den > 0)) return kCurveCeilingDb;
    const double db = 10 * std::log10(num / den);
    return db < kCurveFloorDb ? kCurveFloorDb : db > kCurveCeilingDb ? kCurveCeilingDb : db;
}

BandShape ProcessorShapeOfCookbook(int bandType, double freqHz, double gainDb, double q) {
    // Only |G| enters, so a boost and a cut of the same size convert alike.
    const double g = std::fabs(gainDb);
    switch (CookbookFormOfBand(bandType)) {
        case CookbookForm::peak:
            // Example: cookbook Q 1 at 12 dB becomes processor Q 1 x 10^0.3 ≈ 2.0.
            return {freqHz, q * std::pow(10.0, g / 40)};
        case CookbookForm::lowShelf:
            // The low shelf's corner moves down in the prewarped scale; at 12 dB the factor is
            // 10^(-0.15) ≈ 0.708, and the high shelf uses its reciprocal.
            return {ScaledCorner(freqHz, std::pow(10.0, -g / 80)), q};
        case CookbookForm::highShelf:
            return {ScaledCorner(freqHz, std::pow(10.0, g / 80)), q};
        default:
            return {freqHz, q};
    }
}

BandShape CookbookShapeOfProcessor(int bandType, double freqHz, double gainDb, double q) {
    const double g = std::fabs(gainDb);
    switch (CookbookFormOfBand(bandType)) {
        case CookbookForm::peak:
            return {freqHz, q / std::pow(10.0, g / 40)};
        case CookbookForm::lowShelf:
            // The factors are the inverses of those above, so the two conversions undo each other.
            return {ScaledCorner(freqHz, std::pow(10.0, g / 80)), q};
        case CookbookForm::highShelf:
            return {ScaledCorner(freqHz, std::pow(10.0, -g / 80)), q};
        default:
            return {freqHz, q};
    }
}

}  // namespace ostrel
