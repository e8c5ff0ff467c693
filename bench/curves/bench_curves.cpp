// Curve maths speed: the FIR response against the direct sum, one IIR
// section, a whole output channel, and the drag step (one band re-designed and
// its channel's total re-summed), which must stay far inside a 60 Hz frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "LCrossover.h"
#include "LPlot.h"
#include "LPlotSection.h"

namespace {

using namespace ostrel;

// A 2048-tap FIR as a coefficient file would hold it: a 2 kHz low-pass,
// Blackman window, as floats.
std::vector<float> FileFir(int taps) {
    PlotSection s;
    s.SetFirDesign(firLowPass, 4, 0, 2000, taps);
    return std::vector<float>(FirCoefficientBuffer(), FirCoefficientBuffer() + taps);
}

std::vector<double> AsDoubles(const std::vector<float>& f) {
    return {f.begin(), f.end()};
}

void BM_FirResponse2048Direct(benchmark::State& state) {
    const std::vector<double> c = AsDoubles(FileFir(2048));
    std::vector<double> out(kCurvePoints);
    for (auto _ : state) {
        FirResponseDirect(c.data(), 2048, state.range(0) != 0, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FirResponse2048Direct)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// References for the 2048-tap filter, made once: the direct sum and the same
// sum in long double (which shows which of the two double sums is off where
// they differ: the direct sum's n w arguments round, deep in the stop band).
struct Reference {
    std::vector<double> directDb, directPhase, exactDb;
};
const Reference& FirReference() {
    static const Reference ref = [] {
        const std::vector<double> c = AsDoubles(FileFir(2048));
        Reference r{std::vector<double>(kCurvePoints), std::vector<double>(kCurvePoints),
                    std::vector<double>(kCurvePoints)};
        FirResponseDirect(c.data(), 2048, false, r.directDb.data());
        FirResponseDirect(c.data(), 2048, true, r.directPhase.data());
        for (int i = 0; i < kCurvePoints; ++i) {
            const long double w = GridOmega(i);
            long double re = 0, im = 0;
            for (int n = 0; n < 2048; ++n) {
                re += c[n] * std::cos(n * w);
                im -= c[n] * std::sin(n * w);
            }
            r.exactDb[i] = 20 * std::log10(static_cast<double>(std::sqrt(re * re + im * im)));
        }
        return r;
    }();
    return ref;
}

// The section's response. Counters: the largest difference from the direct
// sum over the points above -140 dB and over all 4096 points (dB or phase
// units), and for magnitude the largest error of each against long double.
void BM_FirResponse2048(benchmark::State& state) {
    const std::vector<float> f = FileFir(2048);
    const bool phase = state.range(0) != 0;
    const Reference& ref = FirReference();
    const std::vector<double>& direct = phase ? ref.directPhase : ref.directDb;
    PlotSection s;
    s.phase = phase;
    for (auto _ : state) {
        s.SetFirCoefficients(f.data(), 2048);
        benchmark::DoNotOptimize(s.resp.data());
    }
    double diffAbove = 0, diffAll = 0, fastErr = 0, directErr = 0;
    for (int i = 0; i < kCurvePoints; ++i) {
        const double d = phase ? std::abs(WrapPhaseUnits(s.resp[i] - direct[i]))
                               : std::abs(s.resp[i] - direct[i]);
        diffAll = std::max(diffAll, d);
        if (ref.directDb[i] >= -140) diffAbove = std::max(diffAbove, d);
        if (!phase) {
            fastErr = std::max(fastErr, std::abs(s.resp[i] - ref.exactDb[i]));
            directErr = std::max(directErr, std::abs(direct[i] - ref.exactDb[i]));
        }
    }
    state.counters["diffAbove-140dB"] = diffAbove;
    state.counters["diffAll"] = diffAll;
    if (!phase) {
        state.counters["errLongDouble"] = fastErr;
        state.counters["directErrLongDouble"] = directErr;
    }
}
BENCHMARK(BM_FirResponse2048)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_IirSection(benchmark::State& state) {
    PlotSection s;
    s.phase = state.range(0) != 0;
    double g = 6;
    for (auto _ : state) {
        s.SetFilter(g, 1000, 1.4, 1);
        g = -g;
        benchmark::DoNotOptimize(s.resp.data());
    }
}
BENCHMARK(BM_IirSection)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void OutputChannel(Plot& p, const std::vector<float>& fir) {
    for (int b = 0; b < 9; ++b) p.sections[b].SetFilter(3 - b, 40.0 * (b + 1) * (b + 1), 2, 1);
    p.sections[kOutputFirSection].SetFirCoefficients(fir.data(), static_cast<int>(fir.size()));
    CalcCrossoverCurve(p, true, 18, 80, 31);      // "BW -48" high-pass
    CalcCrossoverCurve(p, false, 18, 12000, 31);  // "BW -48" low-pass
    p.DrawTotal(4);
}

void BM_OutputChannelTotal(benchmark::State& state) {
    Plot p(nullptr);
    p.SetPhaseMode(state.range(0) != 0);
    const std::vector<float> fir = FileFir(1024);
    for (auto _ : state) {
        OutputChannel(p, fir);
        benchmark::DoNotOptimize(p.sections[kTotalSection].resp.data());
    }
}
BENCHMARK(BM_OutputChannelTotal)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Dragging a band: re-design it and re-sum the channel's total.
void BM_DragBand(benchmark::State& state) {
    Plot p(nullptr);
    p.SetPhaseMode(state.range(0) != 0);
    OutputChannel(p, FileFir(1024));
    double f = 500;
    for (auto _ : state) {
        f = f > 5000 ? 500 : f * 1.01;
        p.sections[3].SetFilter(6, f, 1.4, 1);
        p.DrawTotal(4);
        benchmark::DoNotOptimize(p.sections[kTotalSection].resp.data());
    }
}
BENCHMARK(BM_DragBand)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
