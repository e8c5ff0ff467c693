/*
 * Computes one filter section's frequency response on a fixed grid of log-spaced frequencies,
 * either as dB magnitude or as phase. The PlotSection setters store gain, frequency, Q, code and
 * the prototype constants, then recompute at once. DesignBiquad turns these into normalised biquad
 * coefficients held in the file-wide g_biquad, and CalcIirResponse reads them back and evaluates
 * the transfer function at each grid point. Grid builds the cosine and sine tables on first use.
 * Results go into CurveValues, which can point at one shared all-zero array.
 */
#include "LPlotSection.h"

#include <cmath>
#include <cstring>

#include "LCurveGrid.h"

namespace ostrel {

namespace {

// Holds the coefficients of the latest successful DesignBiquad; a failed design leaves the
// previous ones in place. SharedBiquad exposes it.
BiquadCoefficients g_biquad;

// Analogue-prototype constant of the Bessel stages: 1 / 1.36165.
constexpr double kBesselScale = 0.7344008869083377;

}  // namespace

const CurveGrid& Grid() {
    // A function-local static, built on the first call; later calls return the same tables.
    static const CurveGrid grid = [] {
        CurveGrid g;
        // Points are spaced evenly in log10 frequency from 1 Hz at i = 0; the last point, i =
        // kCurvePoints - 1, stays one step below the Nyquist frequency.
        const double step = std::log10(kCurveNyquistHz) / kCurvePoints;
        for (int i = 0; i < kCurvePoints; ++i) {
            const double f = std::pow(10.0, i * step);
            // w is the normalised angular frequency, pi at Nyquist, and freq converts it back to
            // Hz.
            const double w = std::numbers::pi * f / kCurveNyquistHz;
            g.omega[i] = w;
            g.freq[i] = w * kCurveNyquistHz / std::numbers::pi;
            // The cos and sin of w and 2w give the z^-1 and z^-2 terms of the transfer function.
            g.cos1[i] = std::cos(w);
            g.sin1[i] = std::sin(w);
            g.cos2[i] = std::cos(2 * w);
            g.sin2[i] = std::sin(2 * w);
            g.cosHalf[i] = std::cos(w / 2);
            g.sinHalf[i] = std::sin(w / 2);
        }
        return g;
    }();
    return grid;
}

double GridFrequency(int i) {
    // Indices outside the grid are clamped to its ends.
    return Grid().freq[i < 0 ? 0 : (i >= kCurvePoints ? kCurvePoints - 1 : i)];
}

double GridOmega(int i) {
    return Grid().omega[i < 0 ? 0 : (i >= kCurvePoints ? kCurvePoints - 1 : i)];
}

double FreqToPlotX(double hz) {
    // Zero, negative and non-finite frequencies map to x 0; others use the grid's own log scale,
    // so GridFrequency(i) maps back to about i.
    if (!(hz > 0) || !std::isfinite(hz)) return 0;
    return kCurvePoints * std::log10(hz) / std::log10(kCurveNyquistHz);
}

double WrapPhaseUnits(double p) {
    if (!std::isfinite(p)) return 0;
    constexpr double turn = 2 * kPhaseHalfTurn;
    // With H = kPhaseHalfTurn, values in (-H, H] pass unchanged and others shift by whole turns
    // into that range, so H + 1 becomes 1 - H and -H becomes H.
    if (p > kPhaseHalfTurn || p <= -kPhaseHalfTurn) {
        p -= turn * std::ceil((p - kPhaseHalfTurn) / turn);
        // The division may round across a boundary by an ulp.
        if (p > kPhaseHalfTurn) p -= turn;
        if (p <= -kPhaseHalfTurn) p += turn;
    }
    return p;
}

double ComplexAbs(double re, double im) {
    return std::sqrt(re * re + im * im);
}

double MagnitudeToDb(double magnitude) {
    // The magnitudes of the floor and the ceiling in dB.
    constexpr double floor = 1e-15;
    constexpr double ceiling = 1e15;
    static_assert(kCurveFloorDb == -300 && kCurveCeilingDb == 300);
    // The negated test also catches NaN, which fails every comparison.
    if (!(magnitude >= floor)) return kCurveFloorDb;  // zero or not a number
    // The clamp to +300 dB keeps an infinite ratio off the plot.
    if (magnitude > ceiling) return kCurveCeilingDb;
    // A flat band divides equal magnitudes: its 0 dB needs no logarithm.
    if (magnitude == 1.0) return 0.0;
    return 20 * std::log10(magnitude);
}

double ArctanUnits(double im, double re) {
    // The single-argument arctangent covers only half a turn, and CalcIirResponse corrects the
    // side per code; re = 0 gives an infinite ratio, which atan turns into a quarter turn.
    const double p = std::atan(im / re) * kPhaseUnitsPerRadian;
    return std::isnan(p) ? 0 : p;  // 0/0: no phase at a zero of the response
}

const BiquadCoefficients& SharedBiquad() {
    return g_biquad;
}

// protoA and protoB keep their earlier values, which codes 11 to 16 read.
void PlotSection::SetFilter(double gainDb_, double freq_, double q_, int code_) {
    gainDb = gainDb_;
    freq = freq_;
    q = q_;
    code = code_;
    CalcIirResponse();
}

void PlotSection::SetPrototypeFilter(double gainDb_, double freq_, double q_, int code_, double a,
                                     double b) {
    gainDb = gainDb_;
    freq = freq_;
    q = q_;
    code = code_;
    // Stored as float, the prototype constants keep only about seven significant digits.
    protoA = static_cast<float>(a);
    protoB = static_cast<float>(b);
    CalcIirResponse();
}

bool PlotSection::DesignBiquad() const {
    // Bilinear prewarp: K = tan(pi f / fs), so a frequency at a quarter of the sample rate gives K
    // = 1.
    const double K = std::tan(std::numbers::pi * freq / kCurveSampleRateHz);
    const double K2 = K * K;
    // V is the linear gain of gainDb and Vc its inverse; +6 dB gives V ≈ 1.995.
    const double V = std::pow(10.0, 0.05 * gainDb);
    const double Vc = std::pow(10.0, -0.05 * gainDb);
    const double a = protoA;
    const double b = protoB;
    BiquadCoefficients c;
    // a0 stays 1 because each case divides the other coefficients by its own normaliser.
    c.a0 = 1;
    switch (code) {
        case 1:  // peak: the cut is the inverse of the boost, not the cookbook form
            if (gainDb >= 0) {
                const double D = 1 + K / q + K2;
                c.b0 = (1 + V * K / q + K2) / D;
                c.b1 = 2 * (K2 - 1) / D;
                c.b2 = (1 - V * K / q + K2) / D;
                c.a1 = c.b1;
                c.a2 = (1 - K / q + K2) / D;
            } else {
                // The cut's numerator is the boost's denominator and its denominator is the
                // boost's numerator with Vc, so -6 dB is the reciprocal of +6 dB.
                const double D = 1 + Vc * K / q + K2;
                c.b0 = (1 + K / q + K2) / D;
                c.b1 = 2 * (K2 - 1) / D;
                c.b2 = (1 - K / q + K2) / D;
                c.a1 = c.b1;
                c.a2 = (1 - Vc * K / q + K2) / D;
            }
            break;
        case 2:  // low shelf
            if (gainDb >= 0) {
                const double D = 1 + K / q + K2;
                c.b0 = (1 + std::sqrt(V) * K / q + V * K2) / D;
                c.b1 = 2 * (V * K2 - 1) / D;
                c.b2 = (1 - std::sqrt(V) * K / q + V * K2) / D;
                c.a1 = 2 * (K2 - 1) / D;
                c.a2 = (1 - K / q + K2) / D;
            } else {
                const double D = 1 + std::sqrt(Vc) * K / q + Vc * K2;
                c.b0 = (1 + K / q + K2) / D;
                c.b1 = 2 * (K2 - 1) / D;
                c.b2 = (1 - K / q + K2) / D;
                c.a1 = 2 * (Vc * K2 - 1) / D;
                c.a2 = (1 - std::sqrt(Vc) * K / q + Vc * K2) / D;
            }
            break;
        case 3:  // high shelf
            if (gainDb >= 0) {
                const double D = 1 + K / q + K2;
                c.b0 = (V + std::sqrt(V) * K / q + K2) / D;
                c.b1 = 2 * (K2 - V) / D;
                c.b2 = (V - std::sqrt(V) * K / q + K2) / D;
                c.a1 = 2 * (K2 - 1) / D;
                c.a2 = (1 - K / q + K2) / D;
            } else {
                // Numerator and denominator here use separate normalisers, Db and Da, instead of
                // one shared D.
                const double Db = Vc + std::sqrt(Vc) * K / q + K2;
                const double Da = 1 + std::sqrt(1 / Vc) * K / q + K2 / Vc;
                c.b0 = (1 + K / q + K2) / Db;
                c.b1 = 2 * (K2 - 1) / Db;
                c.b2 = (1 - K / q + K2) / Db;
                c.a1 = 2 * (K2 / Vc - 1) / Da;
                c.a2 = (1 - std::sqrt(1 / Vc) * K / q + K2 / Vc) / Da;
            }
            break;
        case 4:
        case 5:
        case 6: {
            const double D = 1 + K / q + K2;
            if (code == 4) {  // high-pass
                c.b0 = 1 / D;
                c.b1 = -2 / D;
                c.b2 = 1 / D;
            } else if (code == 5) {  // low-pass
                c.b0 = K2 / D;
                c.b1 = 2 * K2 / D;
                c.b2 = K2 / D;
            } else {  // band-pass, 0 dB at f0
                c.b0 = (K / q) / D;
                c.b1 = 0;
                c.b2 = -(K / q) / D;
            }
            c.a1 = 2 * (K2 - 1) / D;
            c.a2 = (1 - K / q + K2) / D;
            break;
        }
        case 7:  // all-pass, 1st order
            c.b0 = (K - 1) / (K + 1);
            c.b1 = 1;
            c.a1 = c.b0;
            break;
        case 8:  // low-pass, 1st order
            c.b0 = K / (1 + K);
            c.b1 = c.b0;
            c.a1 = (K - 1) / (1 + K);
            break;
        case 9:  // high-pass, 1st order, of inverted polarity
            c.b0 = -1 / (1 + K);
            c.b1 = 1 / (1 + K);
            c.a1 = (K - 1) / (1 + K);
            break;
        case 10:  // flat
            c.b0 = 1;
            break;
        case 11: {  // low-pass, 1st order, prototype pole a
            const double x = K / a;
            c.b0 = x / (x + 1);
            c.b1 = c.b0;
            c.a1 = (x - 1) / (x + 1);
            break;
        }
        case 12:
        case 15: {  // Butterworth stage s^2 + a/(sqrt2 Q) s + 1 (Q 0: a s)
            // A q of 0 would divide by zero, so the middle term falls back to a * K.
            const double u = q != 0 ? a * K / (std::numbers::sqrt2 * q) : a * K;
            const double D = 1 + u + K2;
            if (code == 12) {
                c.b0 = K2 / D;
                c.b1 = 2 * K2 / D;
            } else {
                c.b0 = 1 / D;
                c.b1 = -2 / D;
            }
            c.b2 = c.b0;
            c.a1 = 2 * (K2 - 1) / D;
            c.a2 = (1 - u + K2) / D;
            break;
        }
        case 13: {  // Bessel low-pass stage b s^2 + c s + 1
            const double u = q != 0 ? (a / b) * K * kBesselScale / q : (a / b) * K;
            const double Kb = K2 / b;
            const double D = 1 + u + Kb;
            c.b0 = Kb / D;
            c.b1 = 2 * Kb / D;
            c.b2 = c.b0;
            c.a1 = 2 * (Kb - 1) / D;
            c.a2 = (1 - u + Kb) / D;
            break;
        }
        case 14: {  // high-pass, 1st order, prototype pole a
            const double D = 1 + a * K;
            c.b0 = 1 / D;
            c.b1 = -1 / D;
            c.a1 = (a * K - 1) / D;
            break;
        }
        case 16: {  // Bessel high-pass stage s^2 + c s + b
            const double u = q != 0 ? a * K * kBesselScale / q : a * K;
            const double D = 1 + u + b * K2;
            c.b0 = 1 / D;
            c.b1 = -2 / D;
            c.b2 = c.b0;
            c.a1 = 2 * (b * K2 - 1) / D;
            c.a2 = (1 - u + b * K2) / D;
            break;
        }
        case 17: {  // all-pass, 2nd order
            const double D = 1 + K / q + K2;
            c.b0 = (1 - K / q + K2) / D;
            c.b1 = (2 * K2 - 2) / D;
            c.b2 = (1 + K / q + K2) / D;
            c.a1 = c.b1;
            c.a2 = c.b0;
            break;
        }
        case 18:  // pure gain
            c.b0 = V;
            break;
        case 19: {  // band-stop
            const double D = 1 + K / q + K2;
            c.b0 = (1 + K2) / D;
            c.b1 = 2 * (K2 - 1) / D;
            c.b2 = c.b0;
            c.a1 = c.b1;
            c.a2 = (1 - K / q + K2) / D;
            break;
        }
        // Unknown codes design nothing and return false.
        default:
            return false;
    }
    // g_biquad is written only after a complete design.
    g_biquad = c;
    return true;
}

const std::shared_ptr<CurveValues::Array>& CurveValues::Zeros() {
    // A single shared all-zero array, created on first use.
    static const auto zeros = std::make_shared<Array>(Array{});
    return zeros;
}

// A new CurveValues points at the shared zeros without allocating.
CurveValues::CurveValues() : values_(Zeros()) {}

void CurveValues::ShareIfZero() {
    // Already shared: there is nothing to compare.
    if (values_ == Zeros()) return;
    // Bitwise, so a -0.0 keeps its sign in a buffer of its own.
    if (std::memcmp(values_->data(), Zeros()->data(), sizeof(Array)) == 0) values_ = Zeros();
}

void PlotSection::CalcIirResponse() {
    // Must run first, because the rest reads its result from g_biquad.
    DesignBiquad();
    const BiquadCoefficients& c = g_biquad;
    // A section whose numerator is its denominator (a band at 0 dB, as most
    // stay) is flat: 0 dB and no phase at every point, as the loop would
    // write them, without the 4096 points' arithmetic. The second-order
    // all-pass (17) keeps its loop: its phase turns at its frequency.
    if (code != 17 && c.b0 == c.a0 && c.b1 == c.a1 && c.b2 == c.a2) {
        resp = CurveValues();
        return;
    }
    const CurveGrid& g = Grid();
    double* const resp = this->resp.data();  // written whole: a buffer of its own once
    for (int i = 0; i < kCurvePoints; ++i) {
        ComplexPair A{c.a0, 0};
        // A = a0 + a1 e^{-jw} + a2 e^{-2jw}, built from the grid's cosine and sine tables; B is
        // built the same way from the b coefficients.
        A = ComplexAdd(A.re, A.im, c.a1 * g.cos1[i], -c.a1 * g.sin1[i]);
        A = ComplexAdd(A.re, A.im, c.a2 * g.cos2[i], -c.a2 * g.sin2[i]);
        ComplexPair B{c.b0, 0};
        B = ComplexAdd(B.re, B.im, c.b1 * g.cos1[i], -c.b1 * g.sin1[i]);
        B = ComplexAdd(B.re, B.im, c.b2 * g.cos2[i], -c.b2 * g.sin2[i]);
        if (!phase) {
            // The magnitude is |B| / |A| in dB, clamped by MagnitudeToDb.
            resp[i] = MagnitudeToDb(ComplexAbs(B.re, B.im) / ComplexAbs(A.re, A.im));
            continue;
        }
        // B/A times |A|^2; the single-argument arctangent gives -9..+9, which
        // the filter's known half-plane then corrects.
        const double re = A.re * B.re + A.im * B.im;
        const double im = A.re * B.im - A.im * B.re;
        double p = ArctanUnits(im, re);
        // Codes 4, 9, 15 and 16 keep the phase non-negative by adding a half turn; codes 5, 7, 8,
        // 12 and 13 keep it non-positive by taking one away.
        switch (code) {
            case 4:
            case 9:
            case 15:
            case 16:
                if (p < 0) p += kPhaseHalfTurn;
                break;
            case 5:
            case 7:
            case 8:
            case 12:
            case 13:
                if (p > 0) p -= kPhaseHalfTurn;
                break;
            case 17:
                if (p > 0) p -= kPhaseHalfTurn;
                // After that shift, points above the section's frequency get half a turn added
                // back.
                if (g.freq[i] > freq) p += kPhaseHalfTurn;
                break;
            case 2:
                // Shelves choose the side by the sign of the gain; at exactly 0 dB the arctangent
                // stays as it is.
                if (gainDb > 0 && p > 0) p -= kPhaseHalfTurn;
                if (gainDb < 0 && p < 0) p += kPhaseHalfTurn;
                break;
            case 3:
                if (gainDb > 0 && p < 0) p += kPhaseHalfTurn;
                if (gainDb < 0 && p > 0) p -= kPhaseHalfTurn;
                break;
            default:
                break;
        }
        resp[i] = p;
    }
    // Returns the buffer to the shared zeros when every point came out as +0.0.
    this->resp.ShareIfZero();
}

}  // namespace ostrel
