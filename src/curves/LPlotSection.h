#pragma once
// One filter stage of a channel's chain and its response on the curve grid:
// bilinear IIR sections (codes 1..19) and FIR filters, designed or loaded.
//
// Every curve of the program lives on one grid of 4096 log-spaced points,
// f_i = 10^(i log10(48000) / 4096) Hz (1 Hz .. 47,873.85 Hz), evaluated for a
// 96 kHz sample rate. Values are dB, or phase units where 18 = 180 degrees.
//
// Design and evaluation share program-wide scratch areas (one biquad
// coefficient set, one FIR coefficient and one window buffer), so a design and
// the response computed from it are one non-reentrant step: GUI thread only.

#include <array>
#include <cstddef>
#include <memory>
#include <numbers>

namespace ostrel {

inline constexpr int kCurvePoints = 4096;
inline constexpr double kCurveSampleRateHz = 96000.0;
inline constexpr double kCurveNyquistHz = kCurveSampleRateHz / 2;
// Phase units per radian: 18 units are pi.
inline constexpr double kPhaseUnitsPerRadian = 18.0 / std::numbers::pi;
inline constexpr double kPhaseHalfTurn = 18.0;

// A magnitude of exactly zero (an all-zero FIR, a notch on a grid point) or an
// infinite one is stored as these bounds, so every curve value stays finite
// for the plot's pixel arithmetic and the sums of the totals.
inline constexpr double kCurveFloorDb = -300.0;
inline constexpr double kCurveCeilingDb = 300.0;

// FIR scratch buffers hold 4097 doubles (index 0..4096): a design writes
// 2 (taps / 2) + 1 entries, so taps may reach 4097.
inline constexpr int kFirBufferSize = 4097;
inline constexpr int kFirMaxTaps = kFirBufferSize;

// Grid point i (clamped to 0..4095): frequency in Hz and angle in radians per
// sample at 96 kHz.
double GridFrequency(int i);
double GridOmega(int i);
// x position on the plot of a frequency: 4096 log10(f) / log10(48000)
// (1 kHz at 2624.9). A frequency of 0 or less, or not a number, gives 0.
double FreqToPlotX(double hz);

// Brings a phase in units into (-18, 18].
double WrapPhaseUnits(double p);

// Complex numbers as pairs of doubles; the response loops accumulate with these.
struct ComplexPair {
    double re;
    double im;
};
inline ComplexPair ComplexAdd(double re1, double im1, double re2, double im2) {
    return {re1 + re2, im1 + im2};
}
double ComplexAbs(double re, double im);

// The shared biquad set: H(z) = (b0 + b1 z^-1 + b2 z^-2) / (a0 + a1 z^-1 + a2 z^-2).
struct BiquadCoefficients {
    double b0 = 0, b1 = 0, b2 = 0, a0 = 0, a1 = 0, a2 = 0;
};
const BiquadCoefficients& SharedBiquad();

// The shared FIR buffers (kFirBufferSize entries each), for tests and tools.
const double* FirCoefficientBuffer();
const double* FirWindowBuffer();

// FIR filter types of the designer list ("BYPASS", "LOW PASS", "HIGH PASS",
// "BAND PASS"); the designer's type 4 (from a file) loads coefficients instead.
enum FirType { firBypass = 0, firLowPass = 1, firHighPass = 2, firBandPass = 3 };
inline constexpr int kFirTypeCount = 4;

// Window names as the designer's list shows them, by window index.
inline constexpr std::array<const char*, 11> kFirWindowNames = {
    "  RECT  ", "BARTLETT", "HANNING ", "HAMMING ", "BLACKMAN", "  SINE  ",
    "  SINC  ", "NUTTALL ", " KAISER ", "BLACK-NU", " HARRIS "};
inline constexpr int kFirWindowCount = static_cast<int>(kFirWindowNames.size());

// Window `window` at offset k from the centre of a `taps`-long design,
// x = 2 pi k / taps. "SINE" is the Nuttall sum and "KAISER" a four-term cosine
// sum (no Bessel function) under the names the device's designer shows. 0 for
// an unknown window.
double FirWindowValue(int window, int k, int taps);

// The 4096 values of a curve. A copy shares the values with its original
// until either is written: of the 48 sections of each of the 15 plots most
// stay as flat as they started for the program's life, and they share one
// buffer instead of holding 32 KB each. Writing through any non-const access
// first takes a buffer of its own. GUI thread only, as the curves are.
class CurveValues {
  public:
    using Array = std::array<double, kCurvePoints>;

    CurveValues();  // all zero

    const double& operator[](std::size_t i) const { return (*values_)[i]; }
    double& operator[](std::size_t i) { return Own()[i]; }
    const double* data() const { return values_->data(); }
    double* data() { return Own().data(); }
    Array::const_iterator begin() const { return values_->cbegin(); }
    Array::const_iterator end() const { return values_->cend(); }
    Array::iterator begin() { return Own().begin(); }
    Array::iterator end() { return Own().end(); }
    static constexpr std::size_t size() { return kCurvePoints; }
    void fill(double v) { Own().fill(v); }
    bool operator==(const CurveValues& o) const {
        return values_ == o.values_ || *values_ == *o.values_;
    }
    // Values written flat (every one +0.0, as a band at 0 dB gives) go back
    // to the shared zero buffer.
    void ShareIfZero();
    bool SharesZero() const { return values_ == Zeros(); }

  private:
    static const std::shared_ptr<Array>& Zeros();
    Array& Own() {
        if (values_.use_count() != 1) values_ = std::make_shared<Array>(*values_);
        return *values_;
    }
    std::shared_ptr<Array> values_;
};

class PlotSection {
  public:
    float protoA = 0;     // analogue prototype coefficient a (codes 11..16)
    float protoB = 0;     // analogue prototype coefficient b (codes 13, 16)
    int firWindow = 0;    // 0..10
    int firType = 0;      // FirType
    int taps = 0;         // FIR tap count
    double firUpper = 0;  // Hz
    double firLower = 0;  // Hz
    bool phase = false;   // resp holds phase units instead of dB
    int code = 0;         // IIR filter code 1..19
    double freq = 0;      // f0 in Hz
    double gainDb = 0;    // codes 1, 2, 3, 18
    double q = 0;
    CurveValues resp;

    // IIR sections: store the values and compute resp.
    void SetFilter(double gainDb, double freq, double q, int code);
    void SetPrototypeFilter(double gainDb, double freq, double q, int code, double a, double b);
    // Fills the shared coefficient set; false (set unchanged) for a code outside 1..19.
    bool DesignBiquad() const;
    // Designs, then evaluates the shared set (an unknown code re-evaluates the
    // previous design).
    void CalcIirResponse();

    // FIR sections. The tap count is clamped to 0..4097 (the buffers).
    void SetFirDesign(int type, int window, double lower, double upper, int taps);
    // n floats (n clamped to 0..4097; a null pointer loads nothing); the rest
    // of the coefficient buffer is zeroed.
    void SetFirCoefficients(const float* coefficients, int n);
    // Windowed-sinc design into the shared buffers; false (nothing written)
    // for an unknown window or type.
    bool DesignFir() const;
    void CalcFirDesignResponse();
    void CalcFirCoefficientResponse();
};

// The FIR response as the direct sum over taps of c[n] e^(-j n w) with a sine
// and cosine per term (phase: the sum at half the angle, doubled arctangent).
// The sections compute the same values faster; this is the reference.
void FirResponseDirect(const double* c, int taps, bool phase, double* out);

}  // namespace ostrel
