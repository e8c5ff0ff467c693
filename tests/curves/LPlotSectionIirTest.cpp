// IIR sections against their analogue prototypes, evaluated directly at the
// bilinear image of each grid point, s = j tan(w/2) / tan(pi f0 / 96000).

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "LPlotSection.h"

namespace ostrel {
namespace l_plot_section_iir_test {
namespace {

using cplx = std::complex<double>;

// One row of the oracle table: the section code, gain in dB, f0 in Hz and Q, plus a and b for the
// crossover codes, which stay 0 for every other code.
struct Params {
    int code;
    double gainDb, f0, q;
    float a = 0, b = 0;  // the section stores the prototype values as floats
};

// The analogue prototype of each code, s normalised to j at f0.
cplx Prototype(const Params& p, cplx s) {
    // V is the linear amplitude of gainDb, so 6 dB gives V ≈ 1.995, and Vc is its reciprocal; a
    // cut puts the matching boost's numerator in the denominator, so a -6 dB band is the exact
    // inverse of a +6 dB band with the same f0 and Q.
    const double V = std::pow(10.0, p.gainDb / 20), Vc = 1 / V;
    const double Q = p.q, a = p.a, b = p.b;
    const cplx s2 = s * s;
    // At s = j the shared denominator is j/Q, so the code 1 peak there is (Vj/Q)/(j/Q) = V, which
    // is the full gain at f0.
    const cplx base = s2 + s / Q + 1.0;
    switch (p.code) {
        case 1:
            return p.gainDb >= 0 ? (s2 + V * s / Q + 1.0) / base : base / (s2 + Vc * s / Q + 1.0);
        case 2:
            // At s = 0 this gives V, and for large s it gives 1, so code 2 lifts the lows; code 3
            // below swaps the ends and lifts the highs.
            return p.gainDb >= 0 ? (s2 + std::sqrt(V) * s / Q + V) / base
                                 : base / (s2 + std::sqrt(Vc) * s / Q + Vc);
        case 3:
            return p.gainDb >= 0 ? (V * s2 + std::sqrt(V) * s / Q + 1.0) / base
                                 : base / (Vc * s2 + std::sqrt(Vc) * s / Q + 1.0);
        case 4:
            return s2 / base;
        case 5:
            return 1.0 / base;
        case 6:
            return (s / Q) / base;
        case 7:
            return (1.0 - s) / (1.0 + s);
        case 8:
            return 1.0 / (1.0 + s);
        case 9:
            // The design is -s/(1 + s); its phase is shown as that of the
            // textbook s/(1 + s), and the magnitudes are equal.
            return s / (1.0 + s);
        case 10:
            return 1.0;
        case 11:
            return 1.0 / (1.0 + a * s);
        case 12:
        case 15: {
            // With Q nonzero, the damping a is scaled by 1/(√2 Q), so the crossover's Q 0.71
            // leaves a almost unchanged (×0.996); Q 0 takes a as it stands instead of dividing by
            // zero.
            const double c = Q != 0 ? a / (std::sqrt(2.0) * Q) : a;
            return (p.code == 12 ? 1.0 : s2) / (s2 + c * s + 1.0);
        }
        case 13: {
            // Q 0 again takes a unscaled.
            const double c = Q != 0 ? 0.7344008869 * a / Q : a;
            return 1.0 / (b * s2 + c * s + 1.0);
        }
        case 14:
            return s / (s + static_cast<double>(a));
        case 16: {
            const double c = Q != 0 ? 0.7344008869 * a / Q : a;
            return s2 / (s2 + c * s + static_cast<double>(b));
        }
        case 17:
            return (s2 - s / Q + 1.0) / base;
        case 18:
            return V;
        case 19:
            return (s2 + 1.0) / base;
    }
    // Codes outside the switch give 0, whose log is -inf; the oracle table never uses them.
    return 0.0;
}

// There are six frequencies from below 20 Hz to 32 kHz, each with 105 band rows, 30 pass rows, 4
// first-order rows, 5 gain rows and 30 crossover rows: 174 per frequency, 1044 in all.
std::vector<Params> OracleTable() {
    std::vector<Params> t;
    const double freqs[] = {19.7, 100, 1000, 5000, 20158.7, 32000};
    for (double f : freqs) {
        for (int code : {1, 2, 3}) {
            // The gains ±0.1 and 0 sit on both sides of the gainDb >= 0 branch; at 0 the boost
            // form has V = 1, so the numerator equals base.
            for (double g : {-12.0, -6.0, -0.1, 0.0, 0.1, 6.0, 12.0}) {
                for (double q : {0.4, 0.71, 2.0, 10.0, 128.0}) t.push_back({code, g, f, q});
            }
        }
        for (int code : {4, 5, 6, 17, 19}) {
            for (double q : {0.05, 0.4, 0.7071, 2.0, 10.0, 128.0}) t.push_back({code, 0, f, q});
        }
        for (int code : {7, 8, 9, 10}) t.push_back({code, 0, f, 0.71});
        for (double g : {-60.0, -12.0, 0.0, 3.5, 12.0}) t.push_back({18, g, f, 0.71});
        // Crossover stages with the prototype rows' values (first-order poles,
        // Butterworth dampings, Bessel pairs) and the crossover's Q 0.71.
        for (float a : {1.0f, 0.756f, 0.5937f}) {
            t.push_back({11, 0, f, 0.71, a});
            t.push_back({14, 0, f, 0.71, a});
        }
        for (float a : {1.4142f, 0.3902f, 1.9616f}) {
            // Q 0.0 drives the Q != 0 fallback in both Prototype and the section.
            for (double q : {0.71, 0.0}) {
                t.push_back({12, 0, f, q, a});
                t.push_back({15, 0, f, q, a});
            }
        }
        for (auto [a, b] : {std::pair{1.3617f, 0.618f}, std::pair{0.3728f, 0.2087f},
                            std::pair{1.1112f, 0.3126f}}) {
            for (double q : {0.71, 0.0}) {
                t.push_back({13, 0, f, q, a, b});
                t.push_back({16, 0, f, q, a, b});
            }
        }
    }
    return t;
}

TEST(IirSection, EveryCodeMatchesItsAnaloguePrototype) {
    const std::vector<Params> table = OracleTable();
    // Both sections get each design, so every row checks the magnitude curve and the phase curve.
    PlotSection mag, phase;
    phase.phase = true;
    for (const Params& p : table) {
        SCOPED_TRACE(::testing::Message() << "code " << p.code << " G " << p.gainDb << " f0 "
                                          << p.f0 << " Q " << p.q << " a " << p.a << " b " << p.b);
        mag.SetPrototypeFilter(p.gainDb, p.f0, p.q, p.code, p.a, p.b);
        phase.SetPrototypeFilter(p.gainDb, p.f0, p.q, p.code, p.a, p.b);
        // GridOmega is 2π f / 96000, so dividing tan(ω/2) by K puts s at exactly j on the grid
        // frequency equal to f0, which is where the prototypes are normalised.
        const double K = std::tan(std::numbers::pi * p.f0 / 96000);
        for (int i = 0; i < kCurvePoints; ++i) {
            const cplx H = Prototype(p, cplx(0, std::tan(GridOmega(i) / 2) / K));
            const double db = 20 * std::log10(std::abs(H));
            // Phase units are 18 per π radians, so one unit is 10° and ±180° is ±18.
            const double units = std::arg(H) * 18 / std::numbers::pi;
            ASSERT_NEAR(mag.resp[i], db, 1e-5) << "point " << i;
            // The difference is wrapped, so a shown 18 against a prototype of -18 (the same angle)
            // counts as a match.
            ASSERT_NEAR(WrapPhaseUnits(phase.resp[i] - units), 0, 1e-5)
                << "point " << i << " shown " << phase.resp[i] << " prototype " << units;
        }
    }
}

// With 0 dB, codes 1 to 3 and code 10 draw exactly 0 in both modes; code 18 draws its gain as
// magnitude and 0 as phase, since V is a positive real.
TEST(IirSection, FlatCodesAndPureGain) {
    PlotSection s;
    for (bool phase : {false, true}) {
        s.phase = phase;
        for (int code : {10, 1, 2, 3}) {
            s.SetFilter(0, 1000, 0.71, code);
            for (double v : s.resp) ASSERT_NEAR(v, 0, 1e-12) << code;
        }
        // A band at 0 dB anywhere, of any width, is exactly flat: +0.0 at
        // every point, the shared zeros.
        for (int code : {1, 2, 3})
            for (double hz : {20.0, 99.2, 1000.0, 19912.0})
                for (double q : {0.4, 0.71, 12.0}) {
                    // The 6 dB peak gives the curve a buffer of its own, so the next design checks
                    // that returning to 0 dB drops that buffer instead of writing zeros into it.
                    s.SetFilter(6, 500, 1.0, 1);  // a curve of its own first
                    s.SetFilter(0, hz, q, code);
                    ASSERT_TRUE(s.resp.SharesZero()) << code << " " << hz << " " << q;
                }
        s.SetFilter(-7.5, 1000, 0.71, 18);
        for (double v : s.resp) ASSERT_NEAR(v, phase ? 0 : -7.5, 1e-12);
    }
}

// A band back at 0 dB drops its own buffer for the shared zeros; a curve
// with any value of its own keeps one, and writing a shared curve leaves
// the others flat.
TEST(IirSection, FlatResponsesShareOneBuffer) {
    PlotSection a, b, fir;
    a.SetFilter(6, 1000, 1.0, 1);
    EXPECT_FALSE(a.resp.SharesZero());
    a.SetFilter(0, 1000, 1.0, 1);
    b.SetFilter(0, 250, 2.0, 1);
    EXPECT_TRUE(a.resp.SharesZero());
    EXPECT_TRUE(b.resp.SharesZero());
    // Const references only read, so both still point at the one zero buffer.
    const CurveValues &ra = a.resp, &rb = b.resp;  // reading takes no buffer
    EXPECT_EQ(ra.data(), rb.data());
    // Writing through the non-const index gives a its own copy; b keeps sharing and still reads 0.
    a.resp[7] = 1.5;
    EXPECT_EQ(ra[7], 1.5);
    EXPECT_EQ(rb[7], 0.0);
    EXPECT_TRUE(b.resp.SharesZero());
    b.SetFilter(-7.5, 1000, 0.71, 18);  // pure gain: flat, but not zero
    EXPECT_FALSE(b.resp.SharesZero());
    EXPECT_EQ(rb[0], -7.5);
    const float unit = 1.0f;  // a unit impulse: 0 dB everywhere
    // One tap of 1.0 gives 0 dB at every point, so the FIR path also returns to the shared zeros.
    fir.taps = 1;
    fir.SetFirCoefficients(&unit, 1);
    fir.CalcFirCoefficientResponse();
    EXPECT_TRUE(fir.resp.SharesZero());
}

TEST(IirSection, PeakAndShelvesReachTheirGain) {
    PlotSection s;
    const int at1k = 2625;  // the grid point nearest 1 kHz
    for (double g : {12.0, -12.0}) {
        s.SetFilter(g, 1000, 1.0, 1);
        EXPECT_NEAR(s.resp[at1k], g, 0.01);
        // The peak falls back near 0 dB at both ends; the low shelf (code 2) holds +6 at point 0
        // and the high shelf (code 3) holds it at the top point.
        EXPECT_NEAR(s.resp[0], 0, 1e-3);
        EXPECT_NEAR(s.resp[kCurvePoints - 1], 0, 0.01);
    }
    s.SetFilter(6, 1000, 0.71, 2);
    EXPECT_NEAR(s.resp[0], 6, 1e-3);
    EXPECT_NEAR(s.resp[kCurvePoints - 1], 0, 1e-3);
    s.SetFilter(6, 1000, 0.71, 3);
    EXPECT_NEAR(s.resp[0], 0, 1e-3);
    EXPECT_NEAR(s.resp[kCurvePoints - 1], 6, 1e-3);
}

TEST(IirSection, SecondOrderPassesAndTheirPhaseHalfPlanes) {
    PlotSection s;
    s.SetFilter(0, 1000, 0.7071, 4);
    // Point i lies at 4096·log10(f)/log10(48000), so 1 kHz falls between points 2624 and 2625 and
    // is interpolated; a Q 0.7071 high-pass there has |H| = Q, which is -3.01 dB.
    const double x = 4096 * std::log10(1000.0) / std::log10(48000.0);  // 2624.9
    const int below = static_cast<int>(x), above = below + 1;
    const double at1k = s.resp[below] + (s.resp[above] - s.resp[below]) * (x - below);
    EXPECT_NEAR(at1k, -3.01, 0.01);
    s.phase = true;
    s.SetFilter(0, 1000, 0.7071, 4);
    // At small s the high-pass is -|s|²/(1 + j|s|/Q), whose phase sits just under +18; the
    // low-pass phase only falls from 0 and never turns positive.
    EXPECT_NEAR(s.resp[0], 18, 0.01);
    EXPECT_NEAR(s.resp[kCurvePoints - 1], 0, 0.5);
    s.SetFilter(0, 1000, 0.7071, 5);
    EXPECT_NEAR(s.resp[0], 0, 0.01);
    EXPECT_LT(s.resp[kCurvePoints - 1], -17.5);
    for (double v : s.resp) EXPECT_LE(v, 0);
}

TEST(IirSection, SecondOrderAllPassJumpsFromMinusToPlus18AtF0) {
    PlotSection s;
    s.phase = true;
    s.SetFilter(0, 1000, 0.71, 17);
    EXPECT_NEAR(s.resp[0], 0, 0.02);  // -2 atan(0.001 / 0.71)
    // Points 2624 and 2625 straddle 1 kHz, so the all-pass phase passes through ±18 between them,
    // from below -17 to above 17.
    EXPECT_LT(s.resp[2624], -17);
    EXPECT_GT(s.resp[2625], 17);
    EXPECT_NEAR(s.resp[kCurvePoints - 1], 0, 0.5);
}

TEST(IirSection, FirstOrderHighPassShowsTheTextbookCurve) {
    PlotSection s;
    for (bool phase : {false, true}) {
        s.phase = phase;
        // Code 9 is compared at every seventh point against s/(1 + s), using the same bilinear s
        // as the oracle, in magnitude and in phase.
        s.SetFilter(0, 500, 0.71, 9);
        for (int i = 0; i < kCurvePoints; i += 7) {
            const cplx textbook =
                cplx(0, 1) * std::tan(GridOmega(i) / 2) / std::tan(std::numbers::pi * 500 / 96000);
            const cplx H = textbook / (1.0 + textbook);
            const double expected =
                phase ? std::arg(H) * 18 / std::numbers::pi : 20 * std::log10(std::abs(H));
            ASSERT_NEAR(s.resp[i], expected, 1e-6) << i;
        }
    }
}

TEST(IirSection, RepeatsExactlyAndAnUnknownCodeReusesThePreviousDesign) {
    PlotSection a, b;
    a.SetFilter(4, 2500, 3, 1);
    b.SetFilter(4, 2500, 3, 1);
    // The same design drawn in two sections gives bit-identical curves.
    EXPECT_EQ(a.resp, b.resp);
    // Codes 0 and 20 are outside 1 to 19; b keeps a's curve, SharedBiquad's b0 is the same as
    // before them, and DesignBiquad returns false.
    const BiquadCoefficients before = SharedBiquad();
    b.SetFilter(-6, 100, 0.5, 0);
    EXPECT_EQ(a.resp, b.resp);
    b.SetFilter(-6, 100, 0.5, 20);
    EXPECT_EQ(a.resp, b.resp);
    EXPECT_EQ(SharedBiquad().b0, before.b0);
    EXPECT_FALSE(b.DesignBiquad());
}

// A notch exactly on a grid point and designs that callers never make (f0 at
// Nyquist, Q of 0) still give finite curves.
TEST(IirSection, ExactZerosAndDegenerateDesignsStayFinite) {
    PlotSection s;
    for (bool phase : {false, true}) {
        s.phase = phase;
        // GridFrequency(2625) puts the code 19 notch exactly on a grid point, where |H| is 0; the
        // curve stays finite there and below -100 dB in magnitude.
        s.SetFilter(0, GridFrequency(2625), 10, 19);
        for (double v : s.resp) ASSERT_TRUE(std::isfinite(v));
        if (!phase) {
            EXPECT_LT(s.resp[2625], -100);
        }
        // f0 at 48000 Hz makes K = tan(π/2); the next designs use Q 0 and f0 0.
        s.SetFilter(0, 48000, 0.71, 5);
        for (double v : s.resp) ASSERT_TRUE(std::isfinite(v));
        s.SetFilter(6, 1000, 0, 1);
        for (double v : s.resp) ASSERT_TRUE(std::isfinite(v));
        s.SetFilter(0, 0, 0.71, 8);
        for (double v : s.resp) ASSERT_TRUE(std::isfinite(v));
    }
}

// The values fit GridFrequency(i) = 48000^(i/4096): point 0 is 1 Hz and point 4095 is 47873.85 Hz;
// a zero, negative or NaN frequency maps to x = 0.
TEST(CurveGrid, FrequenciesAndPlotPositions) {
    EXPECT_DOUBLE_EQ(GridFrequency(0), 1.0);
    EXPECT_NEAR(GridFrequency(4095), 47873.85, 0.01);
    EXPECT_NEAR(GridOmega(4095), std::numbers::pi * 47873.85 / 48000, 1e-6);
    EXPECT_NEAR(FreqToPlotX(1000), 2624.9, 0.05);
    EXPECT_NEAR(FreqToPlotX(20000), 3763.3, 0.05);
    EXPECT_NEAR(FreqToPlotX(32000), 3941.9, 0.05);
    EXPECT_EQ(FreqToPlotX(0), 0);
    EXPECT_EQ(FreqToPlotX(-5), 0);
    EXPECT_EQ(FreqToPlotX(std::nan("")), 0);
}

TEST(CurveGrid, PhaseWrapsFullyIntoTheHalfOpenRange) {
    // Multiples of 36 are added or taken away until the value lies in (-18, 18]: 70 - 72 = -2, -18
    // becomes 18 because -18 is excluded, and 1e6 + 0.5 leaves 28.5 after 27777 turns, which
    // becomes -7.5.
    const std::pair<double, double> cases[] = {
        {0, 0},    {18, 18},          {-18, 18},    {20, -16},     {-20, 16},
        {60, -12}, {70, -2},          {100, -8},    {-100, 8},     {54, 18},
        {-54, 18}, {1e6 + 0.5, -7.5}, {17.5, 17.5}, {-17.5, -17.5}};
    for (auto [in, out] : cases) EXPECT_NEAR(WrapPhaseUnits(in), out, 1e-9) << in;
    // The sweep checks the half-open bound on both sides across ±2000 in steps of 0.37.
    for (double p = -2000; p < 2000; p += 0.37) {
        const double w = WrapPhaseUnits(p);
        ASSERT_GT(w, -18);
        ASSERT_LE(w, 18);
    }
}

}  // namespace
}  // namespace l_plot_section_iir_test
}  // namespace ostrel
