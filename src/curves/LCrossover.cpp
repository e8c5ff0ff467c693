/*
 * Builds an output's crossover curve by designing each stage of the chosen slope into its own
 * section and summing their curves into the high-pass or low-pass target. The slope code picks a
 * design through SlopeDesignCode, and the design takes its stages from the Butterworth or Bessel
 * tables or a fixed Linkwitz-Riley pair. Both targets share the stage sections, and every call
 * rebuilds them.
 */
#include "LCrossover.h"

#include "LCurveTables.h"

namespace ostrel {

namespace {

constexpr int kStages = 5;

struct Stage {
    int code = 10;  // flat
    double a = 0;
    double b = 0;
};

}  // namespace

void CalcCrossoverCurve(Plot& plot, bool highPass, int slope, double freq, int base) {
    // Sections base through base + 7 must all exist; otherwise nothing is touched.
    if (base < 0 || base + 3 + kStages > kPlotSections) return;
    const int kind = highPass ? blockHighPass : blockLowPass;
    const int firstOrder = highPass ? 14 : 11;
    const int butterworth = highPass ? 15 : 12;
    const int bessel = highPass ? 16 : 13;
    PlotSection& target = plot.sections[highPass ? base : base + 1];
    PlotSection* stage = &plot.sections[base + 3];
    const double q = kCrossoverQ;

    // Every stage starts flat, so stages the design leaves unused add nothing to the sum.
    for (int j = 0; j < kStages; ++j) stage[j].SetPrototypeFilter(0, 1000, q, 10, 0, 0);

    const int design = SlopeDesignCode(slope);
    Stage s[kStages];
    // These designs need no cascade: the target is set directly and the stage sections stay flat.
    if (design == 0 || design == 1) {  // flat, or one first-order stage
        if (design == 0) {
            target.SetPrototypeFilter(0, freq, q, 10, 0, 0);
        } else {
            target.SetPrototypeFilter(0, freq, q, firstOrder, 1, 0);
        }
        plot.DrawSectionBlock(highPass ? base : base + 1, 0, kind);
        return;
    }
    if (design <= 8) {
        // Example: slope 3 gives design 2, whose row {0, 1.4142, ...} sets only stage 1, a single
        // second-order Butterworth stage.
        const auto& row = butterworthStages[design];
        if (row[0] == 1) s[0] = {firstOrder, 1, 0};
        for (int j = 1; j < kStages; ++j) {
            if (row[j] != 0) s[j] = {butterworth, row[j], 0};
        }
    } else if (design <= 16) {
        // design - 8 is the Bessel order, so design 9 reads row 1, a lone first-order stage.
        const auto& row = besselStages[design - 8];
        if (row[0].a != 0) s[0] = {firstOrder, row[0].a, 0};
        for (int j = 1; j < kStages; ++j) {
            if (row[j].a != 0) s[j] = {bessel, row[j].a, row[j].b};
        }
    } else if (design == 17) {  // Linkwitz-Riley 12: two first-order stages
        s[0] = s[1] = {firstOrder, 1, 0};
    } else if (design == 18) {  // Linkwitz-Riley 24: two Butterworth 2nd-order
        s[0] = s[1] = {butterworth, 1.4142f, 0};
    } else if (design == 19) {  // Linkwitz-Riley 36: two Butterworth 3rd-order
        s[0] = s[1] = {firstOrder, 1, 0};
        s[2] = s[3] = {butterworth, 1, 0};
    } else {  // Linkwitz-Riley 48: two Butterworth 4th-order
        s[0] = s[1] = {butterworth, 1.8478f, 0};
        s[2] = s[3] = {butterworth, 0.7654f, 0};
    }

    Stage last;
    for (int j = 0; j < kStages; ++j) {
        if (s[j].code == 10) continue;
        stage[j].SetPrototypeFilter(0, freq, q, s[j].code, s[j].a, s[j].b);
        last = s[j];
    }
    // The target is designed as its last stage (for its block) and then takes
    // the cascade: dB add up, phases add up unwrapped.
    target.SetPrototypeFilter(0, freq, q, last.code, last.a, last.b);
    // The target's own designed curve is replaced by the sum; only its code and prototype values
    // remain, for the block.
    target.resp = stage[0].resp;
    for (int j = 1; j < kStages; ++j) {
        double* const sum = target.resp.data();
        const CurveValues& add = stage[j].resp;
        for (int i = 0; i < kCurvePoints; ++i) sum[i] += add[i];
    }
    plot.DrawSectionBlock(highPass ? base : base + 1, 0, kind);
}

}  // namespace ostrel
