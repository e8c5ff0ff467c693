// FIR sections: the windowed-sinc design and the two response routines.

#include <algorithm>
#include <cmath>

#include "LCurveGrid.h"
#include "LPlotSection.h"

namespace ostrel {

namespace {

std::array<double, kFirBufferSize> g_firCoefficients{};
std::array<double, kFirBufferSize> g_firWindow{};

int ClampTaps(int taps) {
    return std::clamp(taps, 0, kFirMaxTaps);
}

// H = sum c[n] z^n with z = (zr, zi) at kLanes grid points side by side, by
// Horner's rule: one complex multiply-add per tap and point instead of a sine
// and a cosine. The lanes are independent chains, which the compiler keeps in
// vector registers.
constexpr int kLanes = 8;

void HornerLanes(const double* c, int taps, const double* zr, const double* zi, double* outRe,
                 double* outIm) {
    double re[kLanes] = {};
    double im[kLanes] = {};
    for (int n = taps - 1; n >= 0; --n) {
        const double cn = c[n];
        for (int p = 0; p < kLanes; ++p) {
            const double r = re[p] * zr[p] - im[p] * zi[p] + cn;
            const double m = re[p] * zi[p] + im[p] * zr[p];
            re[p] = r;
            im[p] = m;
        }
    }
    for (int p = 0; p < kLanes; ++p) {
        outRe[p] = re[p];
        outIm[p] = im[p];
    }
}

static_assert(kCurvePoints % kLanes == 0);

// The response of the first `taps` coefficients: magnitude of the sum at w, or
// phase as twice the arctangent of the sum at w / 2 (for a linear-phase
// filter, its phase wrapped into -18..+18).
void FirResponse(const double* c, int taps, bool phase, double* out) {
    // Taps past the last coefficient that is not zero add nothing to the sum:
    // a bypassed input (a unit impulse) or a short file in the long buffer
    // costs its own length, not the buffer's, at every redraw and at start.
    while (taps > 0 && c[taps - 1] == 0) --taps;
    const CurveGrid& g = Grid();
    const double* cosTable = phase ? g.cosHalf.data() : g.cos1.data();
    const double* sinTable = phase ? g.sinHalf.data() : g.sin1.data();
    for (int i0 = 0; i0 < kCurvePoints; i0 += kLanes) {
        double zr[kLanes], zi[kLanes], re[kLanes], im[kLanes];
        for (int p = 0; p < kLanes; ++p) {
            zr[p] = cosTable[i0 + p];
            zi[p] = -sinTable[i0 + p];  // z = e^(-j w)
        }
        HornerLanes(c, taps, zr, zi, re, im);
        for (int p = 0; p < kLanes; ++p) {
            out[i0 + p] =
                phase ? 2 * ArctanUnits(im[p], re[p]) : MagnitudeToDb(ComplexAbs(re[p], im[p]));
        }
    }
}

}  // namespace

const double* FirCoefficientBuffer() {
    return g_firCoefficients.data();
}
const double* FirWindowBuffer() {
    return g_firWindow.data();
}

double FirWindowValue(int window, int k, int taps) {
    const double x = taps > 0 ? 2 * std::numbers::pi * k / taps : 0;
    switch (window) {
        case 0:  // "  RECT  "
            return 1;
        case 1:  // "BARTLETT"
            return taps > 0 ? 1 - 2.0 * std::abs(k) / taps : 1;
        case 2:  // "HANNING "
            return 0.5 * (1 + std::cos(x));
        case 3:  // "HAMMING "
            return 0.54 + 0.46 * std::cos(x);
        case 4:  // "BLACKMAN"
            return 0.42 + 0.5 * std::cos(x) + 0.08 * std::cos(2 * x);
        case 5:  // "  SINE  ": the device computes the Nuttall sum under this name
        case 7:  // "NUTTALL "
            return 0.355768 + 0.487396 * std::cos(x) + 0.144232 * std::cos(2 * x) +
                   0.012604 * std::cos(3 * x);
        case 6:  // "  SINC  "
            return k == 0 ? 1 : std::sin(x) / x;
        case 8:  // " KAISER ": a four-term cosine sum, centre value 0.999
            return 0.402 + 0.498 * std::cos(x) + 0.098 * std::cos(2 * x) + 0.001 * std::cos(3 * x);
        case 9:  // "BLACK-NU"
            return 0.3635819 + 0.4891775 * std::cos(x) + 0.1365995 * std::cos(2 * x) +
                   0.0106411 * std::cos(3 * x);
        case 10:  // " HARRIS "
            return 0.35875 + 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) +
                   0.01168 * std::cos(3 * x);
        default:
            return 0;
    }
}

void PlotSection::SetFirDesign(int type, int window, double lower, double upper, int taps_) {
    firType = type;
    firWindow = window;
    firLower = lower;
    firUpper = upper;
    taps = ClampTaps(taps_);
    CalcFirDesignResponse();
}

void PlotSection::SetFirCoefficients(const float* coefficients, int n) {
    n = coefficients ? ClampTaps(n) : 0;
    taps = n;
    for (int i = 0; i < n; ++i) g_firCoefficients[i] = coefficients[i];
    std::fill(g_firCoefficients.begin() + n, g_firCoefficients.end(), 0.0);
    CalcFirCoefficientResponse();
}

bool PlotSection::DesignFir() const {
    const int n = ClampTaps(taps);
    const int M = n / 2;
    if (firWindow < 0 || firWindow >= kFirWindowCount) return false;
    for (int k = -M; k <= M; ++k) g_firWindow[M + k] = FirWindowValue(firWindow, k, n);

    constexpr double pi = std::numbers::pi;
    const double wu = 2 * pi * firUpper / kCurveSampleRateHz;
    const double wl = 2 * pi * firLower / kCurveSampleRateHz;
    double* h = g_firCoefficients.data();
    switch (firType) {
        case firBypass:  // a unit impulse at the first tap, not windowed
            h[0] = 1;
            std::fill(h + 1, h + 2 * M + 1, 0.0);
            return true;
        case firLowPass:
            for (int k = -M; k <= M; ++k) h[M + k] = k ? std::sin(k * wu) / (k * pi) : wu / pi;
            break;
        case firHighPass:
            for (int k = -M; k <= M; ++k)
                h[M + k] = k ? -std::sin(k * wl) / (k * pi) : (pi - wl) / pi;
            break;
        case firBandPass:
            for (int k = -M; k <= M; ++k)
                h[M + k] = k ? (std::sin(k * wu) - std::sin(k * wl)) / (k * pi) : (wu - wl) / pi;
            break;
        default:
            return false;
    }
    // Not normalised: the pass-band gain is the sum of the windowed ideal response.
    for (int i = 0; i <= 2 * M; ++i) h[i] *= g_firWindow[i];
    return true;
}

void PlotSection::CalcFirDesignResponse() {
    DesignFir();
    // A designed filter shows the same phase as the same coefficients loaded
    // from a file would.
    CalcFirCoefficientResponse();
}

void PlotSection::CalcFirCoefficientResponse() {
    FirResponse(g_firCoefficients.data(), ClampTaps(taps), phase, resp.data());
    resp.ShareIfZero();
}

void FirResponseDirect(const double* c, int taps, bool phase, double* out) {
    const CurveGrid& g = Grid();
    taps = ClampTaps(taps);
    for (int i = 0; i < kCurvePoints; ++i) {
        const double w = phase ? g.omega[i] / 2 : g.omega[i];
        ComplexPair H{0, 0};
        for (int n = 0; n < taps; ++n) {
            H = ComplexAdd(H.re, H.im, c[n] * std::cos(-n * w), c[n] * std::sin(-n * w));
        }
        out[i] = phase ? 2 * ArctanUnits(H.im, H.re) : MagnitudeToDb(ComplexAbs(H.re, H.im));
    }
}

}  // namespace ostrel
