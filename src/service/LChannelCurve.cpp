/*
 * Computes a channel's magnitude and phase response for the API by rebuilding, off screen, the
 * plot sections the window would hold for it and reading their sum. FillSections loads each
 * section from the model and from the FIR data in services. Total fills a plot in one mode and
 * copies its summed curve. ComputeChannelCurve calls Total twice, for magnitude and then for
 * phase, and picks the grid point nearest each log-spaced frequency.
 */
#include "LChannelCurve.h"

#include <algorithm>
#include <cmath>

#include "LConvert.h"
#include "LCrossover.h"
#include "LCurveTables.h"
#include "LPageItems.h"
#include "LPeqImport.h"
#include "LPeqTables.h"
#include "LPlot.h"
#include "LUnitControl.h"

namespace ostrel::service {

namespace {

constexpr double kLowHz = 20.0, kHighHz = 20000.0;

// The sections of channel c as the window's plot holds them after a full
// refresh (its band, FIR, low-cut and high-cut routines, in that order).
void FillSections(Plot& plot, const LUnitControl& model, LMainServices& services, int c) {
    // Capped at kOutputFirSection so that the bands never write into the FIR section's slot of
    // plot.sections.
    const int bands = std::min(PeqBandCount(c), kOutputFirSection);
    for (int b = 0; b < bands; ++b) {
        const PEQ_PARAM p = model.GetPeqBand(c, b);
        const double hz = IndexToFreq(p.freq);
        const double q = PeqQAt(p.q);
        if (model.GetPeqBandBypass(c, b))
            plot.sections[std::size_t(b)].SetFilter(0, hz, q, 10);  // flat
        else
            plot.sections[std::size_t(b)].SetFilter(CodeToGain(p.gain), hz, q, PeqTypeCode(p.type));
    }
    // Channels 0..3 take the input FIR from services and stop here, so no crossover is added to
    // them.
    if (c < 4) {
        if (!model.GetInputFirBypass(c)) {
            const auto& coeffs = services.InputFirCoeffs()[std::size_t(c)];
            // Clamped to the coefficients held, so SetFirCoefficients never reads past the vector;
            // a negative count becomes 0.
            const int taps = std::clamp(services.InputFirTaps()[std::size_t(c)], 0,
                                        static_cast<int>(coeffs.size()));
            plot.sections[kInputFirSection].SetFirCoefficients(coeffs.data(), taps);
        }
        return;
    }
    const FIR_PARAM r = model.GetFirParam(c);
    PlotSection& fir = plot.sections[kOutputFirSection];
    if (r.mode != 0 && r.firType >= 1 && r.firType <= 3) {
        fir.SetFirDesign(r.firType, r.window, IndexToFreq(r.lowCut), IndexToFreq(r.highCut),
                         FirTapsOfItem(r.taps));
    } else if (r.mode != 0 && r.firType == 4) {
        // Output channels index the output FIR arrays from 0, so channel 4 reads entry 0.
        const int o = c - 4;
        const auto& coeffs = services.OutputFirCoeffs()[std::size_t(o)];
        const int taps = std::clamp(services.OutputFirTaps()[std::size_t(o)], 0,
                                    static_cast<int>(coeffs.size()));
        fir.SetFirCoefficients(coeffs.data(), taps);
    }
    // FIR only: no crossover in the path.
    if (r.mode == 1) return;
    CalcCrossoverCurve(plot, true, r.hpSlope, IndexToFreq(r.hpFreq), kHighPassSection);
    CalcCrossoverCurve(plot, false, r.lpSlope, IndexToFreq(r.lpFreq), kHighPassSection);
}

std::vector<double> Total(const LUnitControl& model, LMainServices& services, int c, bool phase) {
    // A plot with no parent, filled and summed only so that its total section can be read.
    Plot plot(nullptr);
    plot.SetPhaseMode(phase);
    FillSections(plot, model, services, c);
    plot.DrawTotal(c);
    const auto& total = plot.sections[kTotalSection].resp;
    return std::vector<double>(total.begin(), total.end());
}

}  // namespace

ChannelCurve ComputeChannelCurve(const LUnitControl& model, LMainServices& services, int channel,
                                 int points) {
    const std::vector<double> magnitude = Total(model, services, channel, false);
    const std::vector<double> phase = Total(model, services, channel, true);
    ChannelCurve curve;
    // The grid point nearest each log-spaced frequency.
    int at = 0;
    for (int k = 0; k < points; ++k) {
        // Log spacing: with points = 256, k = 0 gives 20 Hz, k = 255 gives 20000 Hz and k = 85
        // gives 20 * 1000^(1/3), which is 200 Hz.
        const double hz = kLowHz * std::pow(kHighHz / kLowHz, double(k) / double(points - 1));
        // `at` carries over from one point to the next: the targets rise, so each search resumes
        // where the last one stopped, and the whole walk is one pass over the grid.
        while (at + 1 < kCurvePoints &&
               std::abs(GridFrequency(at + 1) - hz) <= std::abs(GridFrequency(at) - hz))
            ++at;
        // Values keep two decimals: 1234.5678 becomes 1234.57.
        curve.freqHz.push_back(std::round(GridFrequency(at) * 100.0) / 100.0);
        curve.magnitudeDb.push_back(std::round(magnitude[std::size_t(at)] * 100.0) / 100.0);
        // Scaled so that a phase of kPhaseHalfTurn becomes 180 degrees.
        curve.phaseDegrees.push_back(
            std::round(phase[std::size_t(at)] * (180.0 / kPhaseHalfTurn) * 100.0) / 100.0);
    }
    return curve;
}

}  // namespace ostrel::service
