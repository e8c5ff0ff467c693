// Dragging the markers of a channel's response plot: a PEQ band moves in
// frequency and gain, a crossover block ("HPF" / "LPF") in frequency. Every
// position reached is stored and sent at once; the band's curve is redrawn
// by the 1 ms one-shot, once for the latest position.
#include <QLabel>
#include <algorithm>
#include <cmath>

#include "FMain.h"
#include "LChannelCurve.h"
#include "LControlBuilder.h"
#include "LCurveTables.h"
#include "LDeviceFacts.h"
#include "LMyFFTDrawHpLp6dB.h"
#include "LPeqTables.h"
#include "LPlot.h"
#include "LVclControls.h"
#include "MyPEQType10.h"

using namespace ostrel;

namespace {

constexpr int kHitPixels = 5;  // horizontal: closer than this
constexpr int kHitDb = 2;      // vertical: closer than this, whole dB
constexpr int kHighPassMarker = 31;
constexpr int kLowPassMarker = 32;
constexpr int kLastMarker = 35;

// The pointer is read in the plot control's own coordinates: the plot area
// starts where the control placed its main page (left of it lie the y
// labels, whose width follows the font), not at a fixed offset.
struct PlotAxes {
    double left, top, w, h, xMin, xMax, yMin, yMax;
};

PlotAxes AxesOf(const LMyFFTDrawHpLp6dB& p) {
    return {static_cast<double>(p.PlotOrigin().x()),
            static_cast<double>(p.PlotOrigin().y()),
            static_cast<double>(std::max(1, p.GetPlotWidth())),
            static_cast<double>(std::max(1, p.GetPlotHeight())),
            p.XMin(),
            p.XMax(),
            p.YMin(),
            p.YMax()};
}

double XValue(const PlotAxes& a, int x) {
    return (x - a.left) / a.w * (a.xMax - a.xMin) + a.xMin;
}

// Markers that the plot draws for the channel: its bands, and on an output
// the two crossover blocks. Undrawn slots report (0, 0) and are left out, so
// a press at the plot's left edge does not grab a marker that is not there.
bool MarkerDrawn(int channel, int i) {
    if (i < (channel < 4 ? 8 : 9)) return true;
    return channel >= 4 && (i == kHighPassMarker || i == kLowPassMarker);
}

bool MarkerHit(const LMyFFTDrawHpLp6dB& plot, const TMyPEQType10& peq, int i, int x, int y,
               double scale) {
    const PlotAxes a = AxesOf(plot);
    const double xv = XValue(a, x);
    const int mx = static_cast<int>(std::trunc(a.w * (xv - a.xMin) / (a.xMax - a.xMin) * scale));
    const double gain = i < kHighPassMarker ? peq.GetGainValue(i) : 0.0;
    // y values are the negated gain under the pointer; a negative band is
    // compared one dB lower so that truncation toward zero stays symmetric.
    double yv = std::trunc((y - a.top) / a.h * (a.yMax - a.yMin)) + a.yMin;
    if (gain < 0) yv += 1;
    const QPoint block = plot.GetBlockPos(i);
    return std::abs(mx - static_cast<int>(std::trunc(block.x() * scale))) < kHitPixels &&
           std::trunc(std::fabs(yv + gain)) < kHitDb;
}

// The channel plot and editor of a mouse event; null for the overview plots,
// which draw no markers of their own.
LMyFFTDrawHpLp6dB* ChannelPlot(const TfmMain& w, QObject* sender, TMyPEQType10*& peq, int& c) {
    auto* plot = qobject_cast<LMyFFTDrawHpLp6dB*>(sender);
    if (!plot) return nullptr;
    c = GetTag(plot);
    if (c < 0 || c >= 12 || w.Control<LMyFFTDrawHpLp6dB>("fftDraw", c) != plot) return nullptr;
    peq = w.Control<TMyPEQType10>("peqPeq", c);
    return peq ? plot : nullptr;
}

}  // namespace

void TfmMain::fftDrawInAMouseDown(QObject* sender, Qt::MouseButton button, int x, int y) {
    peqDragBand = -1;
    TMyPEQType10* peq = nullptr;
    int c = 0;
    auto* plot = ChannelPlot(*this, sender, peq, c);
    if (!plot || button != Qt::LeftButton) return;
    // From the highest index down: the lowest band hit is the one selected.
    for (int i = kLastMarker; i >= 0; --i) {
        if (!MarkerDrawn(c, i) || !MarkerHit(*plot, *peq, i, x, y, 1.0)) continue;
        peqDragBand = i;
        auto* btn = Control<TRzBmpButton>(QString("rzbEq%1").arg(i + 1), c);
        if (!btn) return;  // a crossover block: nothing to select
        btn->SetDown(true);
        rzbEq1InAClick(btn);
    }
}

void TfmMain::fftDrawInAMouseMove(QObject* sender, int x, int y) {
    if (x == lastMouseX && y == lastMouseY) return;
    lastMouseX = x;
    lastMouseY = y;
    TMyPEQType10* peq = nullptr;
    int c = 0;
    auto* plot = ChannelPlot(*this, sender, peq, c);
    if (!plot) return;
    // At 96 pixels per inch the hover test is stricter than the press.
    const double scale = plot->logicalDpiX() == 96 ? 1.5 : 1.0;
    if (peqDragBand == -1) {
        plot->setCursor(Qt::ArrowCursor);
        for (int i = kLastMarker; i >= 0; --i) {
            if (MarkerDrawn(c, i) && MarkerHit(*plot, *peq, i, x, y, scale)) {
                plot->setCursor(Qt::CrossCursor);
                break;
            }
        }
        return;
    }

    const PlotAxes a = AxesOf(*plot);
    const double f = std::pow(10.0, XValue(a, x) * std::log10(48000.0) / 4096.0);
    // The marker follows the pointer: no offset for bands below 0 dB here.
    const double yd = std::clamp((y - a.top) / a.h * (a.yMax - a.yMin) + a.yMin, -12.0, 12.0);
    const double gain = std::trunc(-yd * 10) * 0.1;
    double f2 = IndexToFreq(std::clamp(FreqToIndex(f), -1000, 1000));
    if (f2 < 19.6) f2 = 19.7;
    if (f2 > 20160) f2 = 20160;

    const int b = peqDragBand;
    if (b < kHighPassMarker) {
        auto* btn = Control<TRzBmpButton>(QString("rzbEq%1").arg(b + 1), c);
        if (!btn || !Control<QLabel>("lbFftParam", c)) return;
        const double q = peq->GetQValue(b);
        const int type = peq->GetTypeValue(b);
        peq->SetFreqValue(b, f2);  // the editor's change handler stands aside during a drag
        peq->SetGainValue(b, gain);
        for (int k = 0; k < (c < 4 ? 8 : 9); ++k)
            if (auto* other = Control<TRzBmpButton>(QString("rzbEq%1").arg(k + 1), c))
                other->SetDown(k == b);
        const bool bypassed = peq->GetBypassValue(b);
        tmMouseEqCurve.start();
        pendingCurve.channel = c;
        pendingCurve.gain = gain;
        pendingCurve.q = static_cast<float>(q);
        pendingCurve.freq = static_cast<float>(f2);
        pendingCurve.bypass = bypassed ? 1 : 0;
        pendingCurve.type = type;
        pendingCurve.band = b;
        PEQ_PARAM band;
        band.freq = static_cast<std::uint16_t>(std::clamp(FreqToIndex(f2), 0, kFreqIndexMax));
        band.gain = static_cast<std::uint16_t>(std::clamp(GainToCode(gain), 0, kPeqGainCodeMax));
        band.q = static_cast<std::uint8_t>(std::clamp(QToIndex(q), 0, kPeqQIndexMax));
        band.type = static_cast<std::uint8_t>(type);
        peq->SetNowIndex(b);
        editor->Write("window", [&](LUnitControl& m) { m.SetPeqBand(c, b, band, bypassed); });
        return;
    }

    // A crossover block: only the frequency moves.
    const bool highPass = b == kHighPassMarker;
    const QString k = highPass ? "LowCut" : "HighCut";
    auto* box = Control<TCurvyEdit>("cvd" + k + "Freq", c);
    auto* bypass = Control<TRzBmpButton>("rzb" + k + "Bypass", c);
    auto* slope = Control<TRzComboBox>("rzc" + k + "Slop", c);
    auto* slider = Control<TAdvTrackBar>("is" + k + "Freq", c);
    if (!box || !bypass || !slope || !slider || c < 4) return;
    // Its handler shows, stores and sends the step, once; a position the
    // slider holds already sends nothing.
    slider->SetPosition(FreqToIndex(f2));
    tmHpLpCurve.start();
    pendingCurve.kind = highPass ? 1 : 0;
    pendingCurve.channel = c;
    pendingCurve.freq = static_cast<float>(f2);
    pendingCurve.slope = bypass->Down() ? 0 : slope->ItemIndex() + 1;
    const int selected = peq->GetNowIndex();
    if (selected == -1) return;
    peq->SetNowIndex(-1);
    if (auto* btn = Control<TRzBmpButton>(QString("rzbEq%1").arg(selected + 1), c))
        btn->SetDown(false);
    build::SetBoxTextColour(box, build::HighlightTextColour());  // green while dragging
}

void TfmMain::fftDrawInAMouseUp(QObject* sender) {
    const int c = GetTag(sender);
    auto* low = Control<TCurvyEdit>("cvdLowCutFreq", c);
    auto* high = Control<TCurvyEdit>("cvdHighCutFreq", c);
    if (low && high) {
        for (TCurvyEdit* box : {low, high}) build::SetBoxTextColour(box);
    }
    // The drag ends whatever plot the button is released over.
    peqDragBand = -1;
}

void TfmMain::tmMouseEqCurveTimer() {
    tmMouseEqCurve.stop();
    const PendingCurve p = pendingCurve;
    const int c = p.channel, b = p.band;
    if (c < 0 || c >= 12 || b < 0 || b >= (c < 4 ? 8 : 9)) return;
    ShowEqBandValues(c, true, p.q, p.gain, p.freq);
    FocusEqParamEdit(c);
    if (Plot* plot = plots[c].get()) {
        ostrel::SetBandSection(plot->sections[b], p.gain, p.freq, p.q, p.type, p.bypass);
        plot->DrawSectionBlock(b, p.gain, blockBand);
        plot->ShowSectionParam(p.type, b, p.gain, p.q, true);
        plot->DrawTotal(c);
    }
    auto* hint = Control<QLabel>("lbFftParam", c);
    if (!hint) return;
    hint->setVisible(true);
    if (auto* pc = Control<LMyFFTDrawHpLp6dB>("fftDraw", c)) pc->UpdateCurvePage();
}
