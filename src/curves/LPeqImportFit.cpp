// A file filter placed on the device's grid as the closest band, and the
// measure of an import against the file's own filters.
//
// The measure is the largest difference of two responses, each taken no
// lower than kImportRatedFloorDb, from 20 Hz to 20 kHz. It is taken on the
// curve grid's points there, and then, since a notch's walls are steeper
// than the grid is fine, again on a fine grid around every point where the
// difference peaks near its largest and around each filter's own frequency.
// Curves are kept as power ratios: a difference in dB is a ratio of powers,
// so a measure takes one logarithm, not one a point.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <set>
#include <tuple>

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
// Powers: a section's response is held within the curve's bounds, and the
// measure takes a sum of them no lower than the rated floor.
const double kSectionFloor = std::pow(10.0, kCurveFloorDb / 10);
const double kSectionCeiling = std::pow(10.0, kCurveCeilingDb / 10);
const double kRatedFloor = std::pow(10.0, kImportRatedFloorDb / 10);
// The fine grid: this many points between a peak's neighbours on the curve
// grid, three times over (each time around the best of the one before): a
// step of a few millionths of the frequency at last.
constexpr int kFineSteps = 24;
constexpr int kFinePasses = 3;
// The peaks of the difference on the curve grid looked at closely: the
// highest few, down to 1.5 dB below the largest (between two grid points a
// notch's wall rises by less), and never below three quarters of it.
constexpr int kPeaksLooked = 8;
constexpr double kCloseLookDb = 1.5;
constexpr double kLeastLookedDb = 0.01;

// One point where responses are taken: its frequency and e^(-jw), e^(-2jw).
struct Point {
    double hz, c1, s1, c2, s2;
};

// The rated points of the curve grid, once: a fit tries some thirty bands a
// filter.
const std::vector<Point>& Rated() {
    static const std::vector<Point> grid = [] {
        std::vector<Point> points;
        for (int i = 0; i < kCurvePoints; ++i) {
            const double f = GridFrequency(i);
            if (f < kRatedLowHz || f > kRatedHighHz) continue;
            const double w = GridOmega(i);
            points.push_back({f, std::cos(w), std::sin(w), std::cos(2 * w), std::sin(2 * w)});
        }
        return points;
    }();
    return grid;
}

// The power of a biquad at a point, held within the curve's bounds.
double PowerAt(const BiquadCoefficients& c, const Point& p) {
    const double br = c.b0 + c.b1 * p.c1 + c.b2 * p.c2;
    const double bi = c.b1 * p.s1 + c.b2 * p.s2;
    const double ar = c.a0 + c.a1 * p.c1 + c.a2 * p.c2;
    const double ai = c.a1 * p.s1 + c.a2 * p.s2;
    const double num = br * br + bi * bi, den = ar * ar + ai * ai;
    if (!(num > 0)) return kSectionFloor;
    if (!(den > 0)) return kSectionCeiling;
    return std::clamp(num / den, kSectionFloor, kSectionCeiling);
}

// A response: the sections whose powers multiply (whose dB add), and the
// frequencies where they act most (the fine grid looks there too).
struct Response {
    std::vector<BiquadCoefficients> sections;
    std::vector<double> centresHz;
    // The powers on the curve grid's rated points, when kept (the file's
    // filter, which every band tried for it is measured against).
    std::vector<double> gridPowers;
    void KeepGridPowers() {
        gridPowers.clear();
        for (const Point& p : Rated()) gridPowers.push_back(PowerAt(p));
    }
    double PowerAt(const Point& p) const {
        double power = 1;
        for (const BiquadCoefficients& s : sections) power *= ostrel::PowerAt(s, p);
        return power;
    }
};

BiquadCoefficients ProcessorBiquad(int bandType, double freqHz, double gainDb, double q) {
    // One section for every design: a section holds a whole curve, which
    // the design does not touch.
    thread_local PlotSection s;
    s.code = PeqTypeCode(bandType);
    s.freq = freqHz;
    s.gainDb = gainDb;
    s.q = q;
    s.DesignBiquad();
    return SharedBiquad();
}

BiquadCoefficients FileBiquad(const FileFilter& f, bool processorValues) {
    if (processorValues) return ProcessorBiquad(f.bandType, f.freqHz, f.gainDb, f.q);
    return CookbookBiquad(CookbookFormOfBand(f.bandType), f.freqHz, f.gainDb, f.q);
}

BiquadCoefficients DeviceBiquad(const PEQ_PARAM& b) {
    return ProcessorBiquad(b.type, IndexToFreq(b.freq), CodeToGain(b.gain), PeqQAt(b.q));
}

// The ratio (at least 1) of two responses' floored powers at a point.
double RatioAt(const Response& a, const Response& b, const Point& p) {
    const double pa = std::max(a.PowerAt(p), kRatedFloor);
    const double pb = std::max(b.PowerAt(p), kRatedFloor);
    return pa > pb ? pa / pb : pb / pa;
}

// The measure of two responses: the largest floored difference and where it
// lies, and the mean square of the ratios' excess as a tie-break.
struct Distance {
    double largest = 0;  // dB
    double atHz = 0;
    double meanSquare = 0;
    bool operator<(const Distance& o) const {
        if (std::fabs(largest - o.largest) > 1e-9) return largest < o.largest;
        return meanSquare < o.meanSquare - 1e-12;
    }
};

// The largest ratio on a fine grid from `lowHz` to `highHz`, then on one as
// fine again around the best of it, and so on. (So close together, the
// points lie evenly in angle, which turns from one to the next by a
// rotation: no sine is taken a point.)
void LookClosely(const Response& a, const Response& b, double lowHz, double highHz, double& ratio,
                 double& atHz) {
    constexpr double kRadiansPerHz = 2 * std::numbers::pi / kCurveSampleRateHz;
    double low = std::max(lowHz, kRatedLowHz) * kRadiansPerHz;
    double high = std::min(highHz, kRatedHighHz) * kRadiansPerHz;
    for (int pass = 0; pass < kFinePasses && low < high; ++pass) {
        const double step = (high - low) / kFineSteps;
        const double cd = std::cos(step), sd = std::sin(step);
        double c = std::cos(low), s = std::sin(low);
        double best = low, bestRatio = 0;
        for (int k = 0; k <= kFineSteps; ++k) {
            const double w = low + k * step;
            const double r = RatioAt(a, b, {w / kRadiansPerHz, c, s, c * c - s * s, 2 * s * c});
            if (r > ratio) ratio = r, atHz = w / kRadiansPerHz;
            if (r >= bestRatio) best = w, bestRatio = r;
            const double next = c * cd - s * sd;
            s = s * cd + c * sd;
            c = next;
        }
        low = std::max(best - step, kRatedLowHz * kRadiansPerHz);
        high = std::min(best + step, kRatedHighHz * kRadiansPerHz);
    }
}

// The measure; one whose curve grid alone passes `above` (dB) cannot come
// out lower, and its measure is that of the points taken so far.
Distance Measure(const Response& a, const Response& b,
                 double above = std::numeric_limits<double>::infinity()) {
    const std::vector<Point>& grid = Rated();
    const bool kept = a.gridPowers.size() == grid.size();
    const double limit = std::isfinite(above) ? std::pow(10.0, above / 10) * (1 + 1e-9)
                                              : std::numeric_limits<double>::infinity();
    thread_local std::vector<double> ratios;
    ratios.resize(grid.size());
    double ratio = 1, atHz = grid.empty() ? 0 : grid.front().hz, sum = 0;
    Distance d;
    // First at the filters' own frequencies, where a narrow one shows a
    // band further off even between the grid's points; then the grid from
    // the second response's own frequency outwards, where it shows soonest.
    for (const Response* r : {&a, &b})
        for (double hz : r->centresHz) {
            if (hz < kRatedLowHz || hz > kRatedHighHz) continue;
            const double w = 2 * std::numbers::pi * hz / kCurveSampleRateHz;
            const double c = std::cos(w), s = std::sin(w);
            const double at = RatioAt(a, b, {hz, c, s, c * c - s * s, 2 * s * c});
            if (at > ratio) ratio = at, atHz = hz;
        }
    if (ratio > limit) {
        d.largest = 10 * std::log10(ratio);
        d.atHz = atHz;
        d.meanSquare = std::numeric_limits<double>::infinity();
        return d;
    }
    const std::size_t n = grid.size();
    std::size_t start = 0;
    if (!b.centresHz.empty())
        while (start + 1 < n && grid[start].hz < b.centresHz.front()) ++start;
    std::size_t up = start, down = start;  // the next above, one past the next below
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = (k % 2 == 0 && up < n) || down == 0 ? up++ : --down;
        const double pa = std::max(kept ? a.gridPowers[i] : a.PowerAt(grid[i]), kRatedFloor);
        const double pb = std::max(b.PowerAt(grid[i]), kRatedFloor);
        ratios[i] = pa > pb ? pa / pb : pb / pa;
        if (ratios[i] > ratio) ratio = ratios[i], atHz = grid[i].hz;
        sum += (ratios[i] - 1) * (ratios[i] - 1);
        if (ratio > limit) {
            d.largest = 10 * std::log10(ratio);
            d.atHz = atHz;
            d.meanSquare = std::numeric_limits<double>::infinity();
            return d;
        }
    }
    d.meanSquare = grid.empty() ? 0 : sum / double(grid.size());
    {
        // Around the grid's peaks near the largest, and each filter's own
        // frequency, one grid step either side.
        const double gridStep = grid.size() > 1 ? grid[1].hz / grid[0].hz : 1.01;
        const double coarseDb = 10 * std::log10(ratio);
        const double lowest =
            std::pow(10.0, std::max(coarseDb - kCloseLookDb, 0.75 * coarseDb) / 10);
        std::vector<std::size_t> peaks;
        for (std::size_t i = 0; i < grid.size(); ++i)
            if ((i == 0 || ratios[i] >= ratios[i - 1]) &&
                (i + 1 == grid.size() || ratios[i] >= ratios[i + 1]) && ratios[i] >= lowest)
                peaks.push_back(i);
        if (peaks.size() > kPeaksLooked) {
            std::nth_element(peaks.begin(), peaks.begin() + kPeaksLooked - 1, peaks.end(),
                             [&](std::size_t x, std::size_t y) { return ratios[x] > ratios[y]; });
            peaks.resize(kPeaksLooked);
        }
        // A difference of a hundredth of a dB is no peak to look for.
        if (coarseDb < kLeastLookedDb) peaks.clear();
        for (std::size_t i : peaks)
            LookClosely(a, b, grid[i].hz / gridStep, grid[i].hz * gridStep, ratio, atHz);
        for (const Response* r : {&a, &b})
            for (double hz : r->centresHz)
                LookClosely(a, b, hz / gridStep, hz * gridStep, ratio, atHz);
    }
    d.largest = 10 * std::log10(ratio);
    d.atHz = atHz;
    return d;
}

Response FileResponse(const FileFilter& f, bool processorValues) {
    return {{FileBiquad(f, processorValues)}, {f.freqHz}, {}};
}

Response DeviceResponse(const PEQ_PARAM& b) {
    return {{DeviceBiquad(b)}, {IndexToFreq(b.freq)}, {}};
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

    // The candidates to start from: each value rounded alone first (it stays
    // on a tie), the band one-for-one rounding of the file's values gives,
    // then every combination of the neighbours. From the closest of them the
    // search goes on step by step while a band a step or two away on the
    // grid (frequency, Q, gain) lies closer, as far as that takes it.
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

    Response file = FileResponse(f, processorValues);
    file.KeepGridPowers();
    std::set<std::tuple<int, int, int>> tried;
    std::optional<Distance> best;
    // True when the band lies closer by its largest difference: the search
    // goes on from it. (One closer by the tie-break alone is taken, but no
    // search goes on from it.)
    const auto tryBand = [&](const PEQ_PARAM& c) {
        if (!tried.insert({c.freq, c.q, c.gain}).second) return false;
        const Distance d = Measure(file, DeviceResponse(c), best ? best->largest : kCurveCeilingDb);
        if (best && !(d < *best)) return false;
        const bool closer = !best || d.largest < best->largest - 1e-6;
        best = d;
        b.device = c;
        return closer;
    };
    // A band that is the file's filter (a flat one among them: a peak or a
    // shelf of 0 dB) is as close as any can be.
    const auto exact = [&] { return best && best->largest < 1e-9; };
    for (const PEQ_PARAM& c : candidates)
        if (!exact()) tryBand(c);
    // A step away on each grid the band's type has, until none lies closer;
    // then two steps away, and on from a closer one found there.
    const auto around = [&](int reach) {
        const PEQ_PARAM at = b.device;
        const int gainAt = int(at.gain) - kPeqGainCodeZero;
        const int qReach = qShapes ? reach : 0, gainReach = gainShapes ? reach : 0;
        bool moved = false;
        for (int df = -reach; df <= reach; ++df)
            for (int dq = -qReach; dq <= qReach; ++dq)
                for (int dg = -gainReach; dg <= gainReach; ++dg) {
                    const int fi = at.freq + df, qi = at.q + dq, gi = gainAt + dg;
                    if (fi < 0 || fi > kFreqIndexMax || qi < 0 || qi > qTop ||
                        gi < -kGainTenthsMax || gi > kGainTenthsMax)
                        continue;
                    moved = tryBand(band(fi, qi, gi)) || moved;
                }
        return moved;
    };
    // (Bounded: each move is closer, and the grid is finite.)
    for (int moves = 0; moves < kFreqIndexMax && !exact() && (around(1) || around(2)); ++moves) {
    }
    b.file = f;
    b.file.processorFreqHz = shape.freqHz;
    b.file.processorQ = shape.q;
    b.bypass = !f.on;
    b.differenceDb = best->largest;
    return true;
}

void RateImport(PeqImport& import) {
    Response file, device;
    for (ImportedBand& b : import.bands) {
        if (b.bypass) continue;  // flat on both sides
        const Response one = FileResponse(b.file, import.processorValues);
        const Response band = DeviceResponse(b.device);
        b.differenceDb = Measure(one, band).largest;
        file.sections.push_back(one.sections.front());
        file.centresHz.push_back(one.centresHz.front());
        device.sections.push_back(band.sections.front());
        device.centresHz.push_back(band.centresHz.front());
    }
    const Distance d = Measure(file, device);
    import.largestDifferenceDb = d.largest;
    import.largestDifferenceAtHz = d.atHz;
}

}  // namespace ostrel
