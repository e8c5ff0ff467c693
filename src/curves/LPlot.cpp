#include "LPlot.h"

#include <algorithm>
#include <utility>

#include "LColours.h"

namespace ostrel {

namespace {

// Every section of every plot starts as the same flat shelf: computed once for
// the program, and copied straight into place (no zeroing first).
const PlotSection& FlatSection() {
    static const PlotSection flat = [] {
        PlotSection s;
        s.SetFilter(0, 1000, 0.4, 3);
        return s;
    }();
    return flat;
}

}  // namespace

Plot::Plot(LPlotView* plotControl_)
    : plotControl(plotControl_), sections(kPlotSections, FlatSection()) {}

void Plot::SetPhaseMode(bool on) {
    phaseMode = on;
    for (PlotSection& s : sections) s.phase = on;
}

void Plot::DrawSectionBlock(int i, double gain, int kind) {
    if (!IsSection(i) || !plotControl) return;
    const PlotSection& s = sections[i];
    plotControl->DrawBlock(static_cast<float>(gain), FreqToPlotX(s.freq), BandColour(i), i, false,
                           kind);
    plotControl->SetBlockParameter(i, s.freq, s.gainDb, s.q, s.code);
}

bool Plot::DrawTotal(int colourIndex) {
    auto& total = sections[kTotalSection].resp;
    // Added in section order 0, 1, ..., 32, point by point; a flat section
    // (the shared zeros, as most bands stay) adds nothing.
    total = sections[0].resp;
    double* const sum = total.data();
    for (int k = 1; k < kSummedSections; ++k) {
        if (sections[k].resp.SharesZero()) continue;
        const double* const r = std::as_const(sections[k].resp).data();
        for (int i = 0; i < kCurvePoints; ++i) sum[i] += r[i];
    }
    if (phaseMode) {
        // Wrapped fully: a chain of many sections can turn through several turns.
        for (double& p : total) p = WrapPhaseUnits(p);
    }
    if (!plotControl) return false;
    return plotControl->FFTDraw(total.data(), kCurvePoints, kTotalSection,
                                ChannelColour(colourIndex), psLine);
}

bool Plot::DrawSection(int i, TColor colour) {
    if (!IsSection(i) || !plotControl) return false;
    return plotControl->FFTDraw(sections[i].resp.data(), kCurvePoints, i, colour, psLine);
}

bool Plot::RemoveCurve(int i) {
    return plotControl ? plotControl->RemovePlot(i) : false;
}

void Plot::ShowSectionParam(int type, int i, double gain, double q, bool show) {
    if (!plotControl) return;
    if (!show) {
        plotControl->SetCurveDisplay(false);
        return;
    }
    i = std::clamp(i, 0, kPlotSections - 1);
    const PlotSection& s = sections[i];
    plotControl->DrawParam(type, gain, FreqToPlotX(s.freq), static_cast<float>(s.freq), q,
                           kSelectedBandColour);
    plotControl->DrawCurveFill(type, s.resp.data(), kCurvePoints);
    plotControl->SetCurveDisplay(true);
}

}  // namespace ostrel
