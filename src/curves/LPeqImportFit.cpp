// A file filter placed on the device's grid as the closest band, and the
// measure of an import against the file's own filters.
#include <algorithm>
#include <cmath>

#include "LConvert.h"
#include "LCookbook.h"
#include "LCurveTables.h"
#include "LPeqImport.h"
#include "LPeqTables.h"
#include "LSettingEdits.h"

namespace ostrel {
namespace {

// A band's gain in tenths of a dB either side of 0 dB.
constexpr int kGainTenthsMax = kPeqGainCodeMax - kPeqGainCodeZero;
constexpr double kRatedLowHz = 20.0;
constexpr double kRatedHighHz = 20000.0;
const double kFreqStep = std::pow(2.0, 1.0 / 30);
const double kQHalfStep = std::pow(2.0, 1.0 / 24);

// The rated points and their e^(-jw), e^(-2jw), once: a fit tries some
// thirty bands a filter.
struct RatedGrid {
    std::vector<int> points;
    std::vector<double> c1, s1, c2, s2;
    RatedGrid() {
        for (int i = 0; i < kCurvePoints; ++i) {
            const double f = GridFrequency(i);
            if (f < kRatedLowHz || f > kRatedHighHz) continue;
            const double w = GridOmega(i);
            points.push_back(i);
            c1.push_back(std::cos(w));
            s1.push_back(std::sin(w));
            c2.push_back(std::cos(2 * w));
            s2.push_back(std::sin(2 * w));
        }
    }
};
const RatedGrid& Rated() {
    static const RatedGrid grid;
    return grid;
}

using Curve = std::vector<double>;

// As BiquadMagnitudeDb, on the rated points.
Curve CurveOf(const BiquadCoefficients& c) {
    const RatedGrid& g = Rated();
    Curve out(g.points.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double br = c.b0 + c.b1 * g.c1[i] + c.b2 * g.c2[i];
        const double bi = c.b1 * g.s1[i] + c.b2 * g.s2[i];
        const double ar = c.a0 + c.a1 * g.c1[i] + c.a2 * g.c2[i];
        const double ai = c.a1 * g.s1[i] + c.a2 * g.s2[i];
        const double num = br * br + bi * bi, den = ar * ar + ai * ai;
        const double db = !(num > 0)   ? kCurveFloorDb
                          : !(den > 0) ? kCurveCeilingDb
                                       : 10 * std::log10(num / den);
        out[i] = std::clamp(db, kCurveFloorDb, kCurveCeilingDb);
    }
    return out;
}

// A band of the processor as its curve maths design it.
Curve ProcessorCurve(int bandType, double freqHz, double gainDb, double q) {
    PlotSection s;
    s.code = PeqTypeCode(bandType);
    s.freq = freqHz;
    s.gainDb = gainDb;
    s.q = q;
    s.DesignBiquad();
    return CurveOf(SharedBiquad());
}

Curve FileCurve(const FileFilter& f, bool processorValues) {
    if (processorValues) return ProcessorCurve(f.bandType, f.freqHz, f.gainDb, f.q);
    return CurveOf(CookbookBiquad(CookbookFormOfBand(f.bandType), f.freqHz, f.gainDb, f.q));
}

Curve DeviceCurve(const PEQ_PARAM& b) {
    return ProcessorCurve(b.type, IndexToFreq(b.freq), CodeToGain(b.gain), PeqQAt(b.q));
}

double Floored(double db) {
    return std::max(db, kImportRatedFloorDb);
}

// The measure of two curves: the largest floored difference, where it lies
// (index into the rated points), and the mean square as a tie-break.
struct Distance {
    double largest = 0;
    std::size_t at = 0;
    double meanSquare = 0;
    bool operator<(const Distance& o) const {
        if (std::fabs(largest - o.largest) > 1e-9) return largest < o.largest;
        return meanSquare < o.meanSquare - 1e-12;
    }
};
Distance Measure(const Curve& a, const Curve& b) {
    Distance d;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double e = std::fabs(Floored(a[i]) - Floored(b[i]));
        if (e > d.largest) d.largest = e, d.at = i;
        d.meanSquare += e * e;
    }
    if (!a.empty()) d.meanSquare /= double(a.size());
    return d;
}

double FreqIndexOf(double hz) {
    return std::log(hz * 0.001) / std::log(kFreqStep) + 170;
}

std::string ValueText(double v) {
    return FormatC("%g", v);
}

// The Q table's entries around `q`: the two it lies between (or the one it
// is), and the next beyond, held at `top`.
std::vector<int> QNeighbours(double q, int top) {
    int above = 0;
    while (above < kPeqQIndexMax && PeqQAt(above) < q) ++above;
    std::vector<int> out;
    for (int i : {above - 1, above, above + 1}) out.push_back(std::clamp(i, 0, top));
    return out;
}

}  // namespace

std::vector<int> ImportRatedPoints() {
    return Rated().points;
}

bool FitBand(const FileFilter& f, bool processorValues, ImportedBand& b, PeqReason& why) {
    // The cookbook is designed at the processor's rate: its Fc must lie below half of it.
    if (!(f.freqHz > 0) || !(f.freqHz < kCurveNyquistHz)) {
        why = {"FC_NONE", {ValueText(f.freqHz)}};
        return false;
    }
    // Far beyond the range is refused before it is rounded (no overflow).
    const double tenths = std::fabs(f.gainDb) < 100 ? f.gainDb * 10 : 1e4;
    if (std::lround(tenths) < -kGainTenthsMax || std::lround(tenths) > kGainTenthsMax) {
        why = {"GAIN_RANGE", {ValueText(f.gainDb)}};
        return false;
    }
    const BandShape shape = processorValues
                                ? BandShape{f.freqHz, f.q}
                                : ProcessorShapeOfCookbook(f.bandType, f.freqHz, f.gainDb, f.q);
    // A corner is refused when neither the file's nor the processor's lies on
    // the grid; one that the conversion moved off it takes the grid's end.
    const double fileX = FreqIndexOf(f.freqHz), x = FreqIndexOf(shape.freqHz);
    if (fileX < -0.5 && x < -0.5) {
        why = {"FC_LOW", {ValueText(f.freqHz)}};
        return false;
    }
    if (fileX > kFreqIndexMax + 0.5 && x > kFreqIndexMax + 0.5) {
        why = {"FC_HIGH", {ValueText(f.freqHz)}};
        return false;
    }
    // A Q the conversion changed is named as the processor's too.
    const bool converted = shape.q != f.q;
    const std::vector<std::string> qTexts{FormatC("%.3g", f.q), FormatC("%.3g", shape.q)};
    if (!(shape.q > 0.4 / kQHalfStep)) {
        why = {converted ? "Q_LOW_AS" : "Q_LOW", qTexts};
        return false;
    }
    if (shape.q > 128 * kQHalfStep) {
        why = {converted ? "Q_HIGH_AS" : "Q_HIGH", qTexts};
        return false;
    }
    const bool groupB = PeqQGroupB(f.bandType);
    if (groupB && PeqNearestQIndex(shape.q) > kPeqGroupBQIndex) {
        // Shelves and passes keep their Q through the conversion.
        why = {"Q_SHELF", {qTexts[0], PeqTypeName(f.bandType)}};
        return false;
    }

    // The candidates: each value rounded alone first (it stays on a tie),
    // the band today's one-for-one rounding of the file's values gave, then
    // every combination of the neighbours.
    const int qTop = groupB ? kPeqGroupBQIndex : kPeqQIndexMax;
    const bool gainShapes = f.bandType <= 2;
    const bool qShapes = f.bandType != 3 && f.bandType != 5 && f.bandType != 7;
    auto freqAt = [](double v) {
        return std::clamp(static_cast<int>(std::lround(v)), 0, kFreqIndexMax);
    };
    const int gainNear = static_cast<int>(std::lround(tenths));
    std::vector<int> freqs{freqAt(x), freqAt(std::floor(x)), freqAt(std::ceil(x))};
    std::vector<int> qs{std::min(PeqNearestQIndex(shape.q), qTop)};
    if (qShapes)
        for (int q : QNeighbours(shape.q, qTop)) qs.push_back(q);
    std::vector<int> gains{gainNear};
    if (gainShapes) {
        gains.push_back(static_cast<int>(std::floor(tenths + 1e-9)));
        gains.push_back(static_cast<int>(std::ceil(tenths - 1e-9)));
    }
    auto band = [&](int freq, int q, int gain) {
        PEQ_PARAM p;
        p.freq = static_cast<std::uint16_t>(freq);
        p.q = static_cast<std::uint8_t>(q);
        p.gain = static_cast<std::uint16_t>(kPeqGainCodeZero +
                                            std::clamp(gain, -kGainTenthsMax, kGainTenthsMax));
        p.type = static_cast<std::uint8_t>(f.bandType);
        return p;
    };
    std::vector<PEQ_PARAM> candidates{band(freqs[0], qs[0], gainNear),
                                      band(std::clamp(FreqToIndex(f.freqHz), 0, kFreqIndexMax),
                                           std::min(PeqNearestQIndex(f.q), qTop), gainNear)};
    for (int fi : freqs)
        for (int qi : qs)
            for (int gi : gains) {
                const PEQ_PARAM c = band(fi, qi, gi);
                if (std::find(candidates.begin(), candidates.end(), c) == candidates.end())
                    candidates.push_back(c);
            }

    const Curve file = FileCurve(f, processorValues);
    std::optional<Distance> best;
    for (const PEQ_PARAM& c : candidates) {
        const Distance d = Measure(file, DeviceCurve(c));
        if (!best || d < *best) {
            best = d;
            b.device = c;
        }
    }
    b.file = f;
    b.file.processorFreqHz = shape.freqHz;
    b.file.processorQ = shape.q;
    b.bypass = !f.on;
    b.differenceDb = best->largest;
    return true;
}

void RateImport(PeqImport& import) {
    const RatedGrid& g = Rated();
    Curve file(g.points.size(), 0.0), device(g.points.size(), 0.0);
    for (ImportedBand& b : import.bands) {
        if (b.bypass) continue;  // flat on both sides
        const Curve one = FileCurve(b.file, import.processorValues);
        const Curve band = DeviceCurve(b.device);
        b.differenceDb = Measure(one, band).largest;
        for (std::size_t i = 0; i < file.size(); ++i) {
            file[i] += one[i];
            device[i] += band[i];
        }
    }
    const Distance d = Measure(file, device);
    import.largestDifferenceDb = d.largest;
    import.largestDifferenceAtHz = g.points.empty() ? 0 : GridFrequency(g.points[d.at]);
}

}  // namespace ostrel
