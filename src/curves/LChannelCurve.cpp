/*
 * Computes one channel's total magnitude and phase response, sampled at log-spaced frequencies
 * from 20 Hz to 20 kHz. Total fills a fresh Plot's sections from the model: first the PEQ bands,
 * then, for channels below 4, the input FIR, or, for the others, the output FIR and both crossover
 * sections. It then has the plot draw the total. ComputeChannelCurve runs this once in magnitude
 * mode and once in phase mode, then picks the nearest grid point for each requested frequency. The
 * Set*Section helpers sit outside the anonymous namespace, so other code can call them too.
 */
#include "LChannelCurve.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "LConvert.h"
#include "LCrossover.h"
#include "LCurveTables.h"
#include "LPageItems.h"
#include "LPeqImport.h"
#include "LPeqTables.h"

namespace ostrel {

namespace {

constexpr double kLowHz = 20.0, kHighHz = 20000.0;

// Clamps the count to 0..size. For example, 600 taps over 512 coefficients gives 512, and a
// negative count gives 0.
int TapsWithin(std::span<const float> coefficients, int taps) {
    return std::clamp(taps, 0, static_cast<int>(coefficients.size()));
}

// The sections of channel c as the window's plot holds them after a full
// refresh (its band, FIR, low-cut and high-cut routines, in that order).
void FillSections(Plot& plot, const LUnitControl& model, LMainServices& services, int c) {
    // Band b is written to sections[b], so capping the count at the FIR section's index keeps band
    // writes below that section.
    const int bands = std::min(unit::BandCount(c), kOutputFirSection);
    for (int b = 0; b < bands; ++b) {
        const PEQ_PARAM p = model.GetPeqBand(c, b);
        SetBandSection(plot.sections[std::size_t(b)], CodeToGain(p.gain), IndexToFreq(p.freq),
                       PeqQAt(p.q), p.type, model.GetPeqBandBypass(c, b));
    }
    // Channels 0 to 3 are inputs: they have only the input FIR after their bands, with no output
    // FIR or crossover.
    if (c < 4) {
        SetInputFirSection(plot.sections[kInputFirSection],
                           services.InputFirCoeffs()[std::size_t(c)],
                           services.InputFirTaps()[std::size_t(c)], model.GetInputFirBypass(c));
        return;
    }
    const FIR_PARAM r = model.GetFirParam(c);
    // Output buffers are indexed from the first output channel: channel 4 reads buffer 0.
    const auto o = std::size_t(c - 4);
    SetOutputFirSection(plot.sections[kOutputFirSection], r, services.OutputFirCoeffs()[o],
                        services.OutputFirTaps()[o]);
    SetCrossoverSection(plot, r, true);
    SetCrossoverSection(plot, r, false);
}

// A new Plot on each call, so no section state carries over between the magnitude pass and the
// phase pass.
std::vector<double> Total(const LUnitControl& model, LMainServices& services, int c, bool phase) {
    Plot plot(nullptr);
    plot.SetPhaseMode(phase);
    FillSections(plot, model, services, c);
    plot.DrawTotal(c);
    const auto& total = plot.sections[kTotalSection].resp;
    return std::vector<double>(total.begin(), total.end());
}

}  // namespace

void FlattenSection(PlotSection& s) {
    s.SetPrototypeFilter(0, 32000, 0.05, 10, 0, 0);
}

void SetBandSection(PlotSection& s, double gainDb, double hz, double q, int type, bool bypassed) {
    if (bypassed)
        s.SetFilter(0, hz, q, 10);  // flat
    else
        s.SetFilter(gainDb, hz, q, PeqTypeCode(type));
}

void SetInputFirSection(PlotSection& s, std::span<const float> coefficients, int taps,
                        bool bypassed) {
    // Built once and shared by every call; a bypassed input FIR draws this impulse in place of the
    // coefficients.
    static const std::array<float, kInputFirMaxTaps> impulse = UnitImpulse<kInputFirMaxTaps>();
    // The tap count comes from the device or a file: never read past the buffer.
    const int n = TapsWithin(coefficients, taps);
    s.SetFirCoefficients(bypassed ? impulse.data() : coefficients.data(), n);
}

void SetOutputFirSection(PlotSection& s, const FIR_PARAM& r, std::span<const float> coefficients,
                         int taps) {
    // Types 1 to 3 are designed from the cutoff indices and the tap-count item; type 4 uses the
    // supplied coefficients. Mode 0, or any other type, leaves the section flat.
    if (r.mode != 0 && r.firType >= 1 && r.firType <= 3)
        s.SetFirDesign(r.firType, r.window, IndexToFreq(r.lowCut), IndexToFreq(r.highCut),
                       FirTapsOfItem(r.taps));
    else if (r.mode != 0 && r.firType == 4)
        s.SetFirCoefficients(coefficients.data(), TapsWithin(coefficients, taps));
    else
        FlattenSection(s);  // IIR only, or the FIR bypassed
}

void SetCrossoverSection(Plot& plot, const FIR_PARAM& r, bool highPass) {
    // In mode 1, no crossover curve is calculated: a section is flattened and its block is drawn
    // instead.
    if (r.mode == 1) {
        const int flat = highPass ? kLowPassSection : kHighPassSection;
        FlattenSection(plot.sections[std::size_t(flat)]);
        plot.DrawSectionBlock(flat, 0, highPass ? blockHighPass : blockLowPass);
        return;
    }
    if (highPass)
        CalcCrossoverCurve(plot, true, r.hpSlope, IndexToFreq(r.hpFreq), kHighPassSection);
    else
        CalcCrossoverCurve(plot, false, r.lpSlope, IndexToFreq(r.lpFreq), kHighPassSection);
}

ChannelCurve ComputeChannelCurve(const LUnitControl& model, LMainServices& services, int channel,
                                 int points) {
    // Two full passes are needed, because the plot yields either magnitude or phase, as set by
    // SetPhaseMode.
    const std::vector<double> magnitude = Total(model, services, channel, false);
    const std::vector<double> phase = Total(model, services, channel, true);
    ChannelCurve curve;
    // The grid point nearest each log-spaced frequency.
    int at = 0;
    for (int k = 0; k < points; ++k) {
        // Geometric spacing from 20 Hz to 20 kHz. For example, with points = 3, k = 1 gives 20 ·
        // 1000^0.5 ≈ 632.46 Hz.
        const double hz = kLowHz * std::pow(kHighHz / kLowHz, double(k) / double(points - 1));
        // The index `at` only moves forward and is kept across k, so the whole scan is a single
        // pass over the grid. On a tie, the higher grid point wins.
        while (at + 1 < kCurvePoints &&
               std::abs(GridFrequency(at + 1) - hz) <= std::abs(GridFrequency(at) - hz))
            ++at;
        curve.freqHz.push_back(std::round(GridFrequency(at) * 100.0) / 100.0);
        curve.magnitudeDb.push_back(std::round(magnitude[std::size_t(at)] * 100.0) / 100.0);
        // Multiplying by 180 / kPhaseHalfTurn converts the plot's phase units to degrees. Each
        // value is then rounded to two decimals, like the frequency and magnitude.
        curve.phaseDegrees.push_back(
            std::round(phase[std::size_t(at)] * (180.0 / kPhaseHalfTurn) * 100.0) / 100.0);
    }
    return curve;
}

}  // namespace ostrel
