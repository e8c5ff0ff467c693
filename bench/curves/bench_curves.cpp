// Curve maths speed: the FIR response against the direct sum, one IIR
// section, a whole output channel, the drag step (one band re-designed and
// its channel's total re-summed), which must stay far inside a 60 Hz frame,
// and a nine-filter import with its difference figure.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "LCrossover.h"
#include "LPeqImport.h"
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

// A measurement program's filter text of nine filters onto an output: read,
// mapped, snapped to the device's grid and rated (the largest difference over
// 20 Hz..20 kHz, eighteen responses summed).
void BM_PeqImportNine(benchmark::State& state) {
    const std::string text =
        "Filter Settings file\r\nEqualiser: Generic\r\nPreamp: -6.1 dB\r\n"
        "Filter  1: ON  PK       Fc   31.70 Hz  Gain  -7.40 dB  Q  5.210\r\n"
        "Filter  2: ON  LSC      Fc  105.0 Hz   Gain   4.3 dB  Q 0.81\r\n"
        "Filter  3: ON  PK       Fc  212.3 Hz   Gain  -3.15 dB  BW Oct 0.5\r\n"
        "Filter  4: ON  NO       Fc  530 Hz     Q 12.0\r\n"
        "Filter  5: ON  PK       Fc 1270 Hz     Gain   2.25 dB  Q 3.33\r\n"
        "Filter  6: ON  PK       Fc 2500 Hz     Gain  -1.0 dB  Q 1.41\r\n"
        "Filter  7: ON  HSC      Fc 6300 Hz     Gain  -2.7 dB  Q 0.66\r\n"
        "Filter  8: ON  LPQ      Fc 17500 Hz    Q 0.85\r\n"
        "Filter  9: ON  HP       Fc   22 Hz\r\n";
    for (auto _ : state) {
        const PeqImportResult r = ImportPeqText(text, 6);
        if (!r.import || r.import->bands.size() != 9) state.SkipWithError("the file was refused");
        benchmark::DoNotOptimize(r.import->largestDifferenceDb);
    }
}
BENCHMARK(BM_PeqImportNine)->Unit(benchmark::kMillisecond);

}  // namespace
