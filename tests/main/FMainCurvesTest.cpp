// The channel curves of a real main window offscreen: the model's bands,
// crossovers, FIR and side chain in the sections of each Plot, the overlay
// and overview copies, the magnitude/phase switch and the band selection.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <cmath>
#include <cstdlib>

#include "FMain.h"
#include "LColours.h"
#include "LControlBuilder.h"
#include "LCrossover.h"
#include "LCurveTables.h"
#include "LMyFFTDrawHpLp6dB.h"
#include "LPageItems.h"
#include "LPlot.h"
#include "LVclControls.h"
#include "MyPEQType10.h"
#include "NetLoopbackOnly.h"

namespace f_main_curves_test {

using namespace ostrel;

namespace {

constexpr int kInB = 1, kOut2 = 5, kOut3 = 6;

// A channel's curves: its page made by the lookup of its plot control, as
// any lookup of a control of a page makes it.
Plot* PlotOf(TfmMain& w, int c) {
    if (!w.Control<QWidget>("fftDraw", c)) return nullptr;
    return w.plots[static_cast<std::size_t>(c)].get();
}

// The grid point nearest to hz.
int PointAt(double hz) {
    int best = 0;
    for (int i = 0; i < kCurvePoints; ++i)
        if (std::abs(GridFrequency(i) - hz) < std::abs(GridFrequency(best) - hz)) best = i;
    return best;
}

void ExpectSameCurve(const PlotSection& a, const PlotSection& b, const char* what) {
    for (int i = 0; i < kCurvePoints; i += 37)
        ASSERT_NEAR(a.resp[i], b.resp[i], 1e-9) << what << " at point " << i;
}

void ExpectFlat(const PlotSection& s, const char* what) {
    for (int i = 0; i < kCurvePoints; i += 37) ASSERT_NEAR(s.resp[i], 0, 1e-6) << what << " " << i;
}

bool HasCurve(LPlotView* view, int id) {
    int n = 0;
    return static_cast<LMyFFTDrawHpLp6dB*>(view)->GetPlotNumPoints(n, id);
}

PEQ_PARAM Band(double db, int freqIndex, int qIndex, int type) {
    PEQ_PARAM b;
    b.gain = static_cast<std::uint16_t>(GainToCode(db));
    b.freq = static_cast<std::uint16_t>(freqIndex);
    b.q = static_cast<std::uint8_t>(qIndex);
    b.type = static_cast<std::uint8_t>(type);
    return b;
}

// A window whose model holds a few bands on input B and output 3, read in as
// a connection or a file would.
struct Window {
    Window() {
        LUnitControl& m = *w.unitControl;
        w.SetLoading(true);
        m.SetPeqBand(kInB, 0, Band(6, FreqToIndex(1000), 40, 0), false);   // Peak
        m.SetPeqBand(kInB, 1, Band(-4, FreqToIndex(200), 30, 3), false);   // LP -6dB
        m.SetPeqBand(kInB, 2, Band(9, FreqToIndex(5000), 50, 0), true);    // bypassed
        m.SetPeqBand(kOut3, 0, Band(-3, FreqToIndex(300), 60, 6), false);  // HP -12dB
        m.SetPeqBand(kOut3, 4, Band(4, FreqToIndex(3000), 45, 2), false);  // High Shelf
        w.SetLoading(false);
        w.UpdateAllFromModel(m);
    }
    TfmMain w;
};

}  // namespace

TEST(ChannelCurves, BandsOfTheModelMakeTheChannelsCurve) {
    Window x;
    TfmMain& w = x.w;
    for (int c : {kInB, kOut3}) {
        Plot& plot = *PlotOf(w, c);
        auto* peq = w.Control<TMyPEQType10>("peqPeq", c);
        ASSERT_NE(peq, nullptr);
        for (int b = 0; b < peq->GetChannelNumber(); ++b) {
            PlotSection ref;
            if (peq->GetBypassValue(b)) {
                ref.SetFilter(0, peq->GetFreqValue(b), peq->GetQValue(b), 10);
            } else {
                ref.SetFilter(peq->GetGainValue(b), peq->GetFreqValue(b), peq->GetQValue(b),
                              peqTypeCodes[peq->GetTypeValue(b)]);
            }
            ExpectSameCurve(plot.sections[b], ref, "band");
        }
        // The total is the sum of sections 0..32.
        for (int i = 0; i < kCurvePoints; i += 101) {
            double sum = 0;
            for (int s = 0; s < kSummedSections; ++s) sum += plot.sections[s].resp[i];
            ASSERT_NEAR(plot.sections[kTotalSection].resp[i], sum, 1e-9) << c << " " << i;
        }
    }
    Plot& b = *PlotOf(w, kInB);
    EXPECT_NEAR(b.sections[0].resp[PointAt(1000)], 6.0, 0.05);  // the peak
    EXPECT_LT(b.sections[1].resp[PointAt(2000)], -15);          // first-order low-pass
    EXPECT_GT(b.sections[1].resp[PointAt(2000)], -25);
    ExpectFlat(b.sections[2], "bypassed band");
    EXPECT_EQ(b.sections[6 + 1].code, 1);  // untouched bands are flat peaks of 0 dB
    // Output 3's "HP -12dB" is a second-order high-pass.
    const double at30 = PlotOf(w, kOut3)->sections[0].resp[PointAt(30)];
    EXPECT_LT(at30, -35);
    EXPECT_GT(at30, -45);
    // The plot control shows the total in the channel's colour.
    TColor colour = 0;
    ASSERT_TRUE(static_cast<LMyFFTDrawHpLp6dB*>(b.plotControl)->GetPlotColor(colour, 33));
    EXPECT_EQ(colour, ChannelColour(kInB));
}

TEST(ChannelCurves, CrossoverSectionsFollowTheModel) {
    TfmMain w;
    LUnitControl& m = *w.unitControl;
    FIR_PARAM r = m.GetFirParam(kOut2);
    r.mode = 0;
    r.hpFreq = static_cast<std::uint16_t>(FreqToIndex(1000));
    r.hpSlope = 3;  // "BW -12"
    r.lpFreq = static_cast<std::uint16_t>(FreqToIndex(1000));
    r.lpSlope = 10;  // "LR -24"
    r.firType = 1;   // a FIR set up, but the output runs IIR only
    m.SetFirParam(kOut2, r);
    w.UpdateAllFromModel(m);

    Plot& plot = *PlotOf(w, kOut2);
    const int k = PointAt(IndexToFreq(FreqToIndex(1000)));
    EXPECT_NEAR(plot.sections[kHighPassSection].resp[k], -3.0, 0.15);
    EXPECT_NEAR(plot.sections[kLowPassSection].resp[k], -6.0, 0.2);
    ExpectFlat(plot.sections[kOutputFirSection], "IIR mode FIR");
    // The same as the crossover routine computes on a Plot of its own.
    Plot ref(nullptr);
    CalcCrossoverCurve(ref, true, 3, IndexToFreq(r.hpFreq), kHighPassSection);
    CalcCrossoverCurve(ref, false, 10, IndexToFreq(r.lpFreq), kHighPassSection);
    ExpectSameCurve(plot.sections[kHighPassSection], ref.sections[kHighPassSection], "HP");
    ExpectSameCurve(plot.sections[kLowPassSection], ref.sections[kLowPassSection], "LP");

    // FIR only: both crossovers flat, section 30 the designed FIR.
    r.mode = 1;
    r.firType = 2;
    r.window = 3;
    r.lowCut = static_cast<std::uint16_t>(FreqToIndex(500));
    r.highCut = static_cast<std::uint16_t>(FreqToIndex(4000));
    r.taps = 4;
    m.SetFirParam(kOut2, r);
    QObject* sender = w.Control<LMyFFTDrawHpLp6dB>("fftDraw", kOut2);
    w.firDesign = {1, 7, 100, 200, 9};  // an edit on the designer, not applied
    w.UpdateFirCurve(sender);
    w.UpdateLowCutCurve(sender);
    w.UpdateHighCutCurve(sender);
    ExpectFlat(plot.sections[kHighPassSection], "FIR mode HP");
    ExpectFlat(plot.sections[kLowPassSection], "FIR mode LP");
    EXPECT_EQ(plot.sections[kHighPassSection].freq, 32000);
    EXPECT_EQ(plot.sections[kLowPassSection].freq, 32000);
    PlotSection fir;
    fir.SetFirDesign(2, 3, IndexToFreq(r.lowCut), IndexToFreq(r.highCut), FirTapsOfItem(4));
    ExpectSameCurve(plot.sections[kOutputFirSection], fir, "FIR design");
    // The redraw leaves the pending design as the designer shows it.
    EXPECT_EQ(w.firDesign.type, 1);
    EXPECT_EQ(w.firDesign.window, 7);
    EXPECT_EQ(w.firDesign.lowCut, 100);
    EXPECT_EQ(w.firDesign.highCut, 200);
    EXPECT_EQ(w.firDesign.taps, 9);

    // FIR from file: the output's coefficients; a tap count beyond the
    // buffer reads no further than the buffer.
    r.firType = 4;
    m.SetFirParam(kOut2, r);
    w.outputFirCoeffs[1].fill(0);
    w.outputFirCoeffs[1][0] = 0.5f;
    w.outputFirTaps[1] = 100000;
    w.UpdateFirCurve(sender);
    EXPECT_NEAR(plot.sections[kOutputFirSection].resp[PointAt(1000)], -6.02, 0.01);
}

TEST(ChannelCurves, InputFirFollowsItsBypass) {
    TfmMain w;
    QObject* sender = w.Control<LMyFFTDrawHpLp6dB>("fftDraw", kInB);
    w.inputFirCoeffs[kInB].fill(0);
    w.inputFirCoeffs[kInB][0] = 0.25f;
    w.SetLoading(true);
    w.unitControl->SetInputFirBypass(kInB, 0);
    w.SetLoading(false);
    w.UpdateFirCurve(sender);
    EXPECT_NEAR(PlotOf(w, kInB)->sections[kInputFirSection].resp[PointAt(100)], -12.04, 0.01);
    w.SetLoading(true);
    w.unitControl->SetInputFirBypass(kInB, 1);
    w.SetLoading(false);
    w.UpdateFirCurve(sender);
    ExpectFlat(PlotOf(w, kInB)->sections[kInputFirSection], "bypassed input FIR");
}

TEST(ChannelCurves, SideChainFilterOnItsPlot) {
    TfmMain w;
    // The plot is the compressor page's: a lookup makes the page.
    ASSERT_NE(w.Find<QWidget>("fftDrawCompEq"), nullptr);
    COMP_PARAM k = w.unitControl->GetCompParam(2);
    k.scType = 8;  // " 5.0  ": band-pass, Q 5
    k.scFreq = static_cast<std::uint16_t>(FreqToIndex(1000));
    w.SetLoading(true);
    w.unitControl->SetCompParam(2, k);
    w.SetLoading(false);
    w.compChannel = 2;
    w.UpdateCompEqCurve(nullptr);
    const PlotSection& s = w.plots[14]->sections[0];
    EXPECT_EQ(s.code, 6);
    EXPECT_DOUBLE_EQ(s.q, 5);
    EXPECT_NEAR(s.resp[PointAt(IndexToFreq(k.scFreq))], 0, 0.05);
    EXPECT_LT(s.resp[PointAt(250)], -15);
    TColor colour = 0;
    ASSERT_TRUE(static_cast<LMyFFTDrawHpLp6dB*>(w.plots[14]->plotControl)->GetPlotColor(colour, 0));
    EXPECT_EQ(colour, 0xFFFFFFu);
}

TEST(ChannelCurves, OverviewShowsInputAAndOutput1AtStart) {
    TfmMain w;
    LPlotView* in = w.plots[12]->plotControl;
    LPlotView* out = w.plots[13]->plotControl;
    EXPECT_TRUE(HasCurve(in, 0));
    EXPECT_TRUE(HasCurve(out, 4));
    for (int c : {1, 2, 3}) EXPECT_FALSE(HasCurve(in, c)) << c;
    for (int c = 5; c < 12; ++c) EXPECT_FALSE(HasCurve(out, c)) << c;

    // Switching B on draws the copy of its total taken by the last refresh.
    auto* b = w.Find<TRzBmpButton>("vrbShowBGain");
    b->click();
    ASSERT_TRUE(b->Down());
    EXPECT_TRUE(HasCurve(in, 1));
    EXPECT_EQ(w.plots[12]->sections[1].resp, PlotOf(w, 1)->sections[kTotalSection].resp);
    b->click();
    EXPECT_FALSE(HasCurve(in, 1));
    auto* six = w.Find<TRzBmpButton>("vrbShow6Gain");
    six->click();
    EXPECT_TRUE(HasCurve(out, 9));
}

TEST(ChannelCurves, OverlaysCopyPendingChannelsWhenAPageIsShown) {
    Window x;
    TfmMain& w = x.w;
    Plot& a = *PlotOf(w, 0);
    const int idB = kOverlayFirst + 1;
    // The refresh left every channel pending; opening page A takes B's copy,
    // shown or not, and keeps it off the plot while its button is off.
    w.Find<TRzBmpButton>("rzbMenuInA")->click();
    EXPECT_EQ(a.sections[idB].resp, PlotOf(w, kInB)->sections[kTotalSection].resp);
    EXPECT_FALSE(w.curvePending.OverlayPending(0, kInB));
    EXPECT_FALSE(HasCurve(a.plotControl, idB));

    // B changes: its page-A copy stays the old one until A is shown again.
    const auto before = a.sections[idB].resp;
    w.SetLoading(true);
    w.unitControl->SetPeqBand(kInB, 3, Band(12, FreqToIndex(100), 20, 0), false);
    w.SetLoading(false);
    w.Find<TRzBmpButton>("rzbMenuInB")->click();
    auto* peq = w.Control<TMyPEQType10>("peqPeq", kInB);
    peq->SetEqParamValue(3, 100, 20, 12, 0, false);
    w.CalcPeqCurve(peq);
    w.SetCurvePending(kInB);
    auto* showB = w.Find<TRzBmpButton>("vrbShowBInA");
    w.Find<TRzBmpButton>("rzbMenuInA")->click();
    EXPECT_NE(a.sections[idB].resp, before);
    EXPECT_EQ(a.sections[idB].resp, PlotOf(w, kInB)->sections[kTotalSection].resp);
    // The button draws the copy; off takes it away. Page A's own bit stays.
    showB->click();
    EXPECT_TRUE(HasCurve(a.plotControl, idB));
    TColor colour = 0;
    static_cast<LMyFFTDrawHpLp6dB*>(a.plotControl)->GetPlotColor(colour, idB);
    EXPECT_EQ(colour, ChannelColour(kInB));
    showB->click();
    EXPECT_FALSE(HasCurve(a.plotControl, idB));
    EXPECT_TRUE(w.curvePending.OverlayPending(0, 0));

    // Outputs: overlay ids are 35 + channel.
    w.Find<TRzBmpButton>("rzbMenuOut2")->click();
    w.Find<TRzBmpButton>("vrbShow3Out2")->click();
    EXPECT_TRUE(HasCurve(PlotOf(w, kOut2)->plotControl, 35 + kOut3));
    EXPECT_EQ(PlotOf(w, kOut2)->sections[35 + kOut3].resp,
              PlotOf(w, kOut3)->sections[kTotalSection].resp);
}

TEST(ChannelCurves, HidingAChannelTakesItsCopiesAway) {
    Window x;
    TfmMain& w = x.w;
    w.Find<TRzBmpButton>("vrbShowBInA")->click();
    w.Find<TRzBmpButton>("vrbShowBGain")->click();
    w.SetCurvePending(kInB);
    w.ShowChannelInOverlays(kInB, false);
    for (const char* name : {"vrbShowBGain", "vrbShowBInA", "vrbShowBInC", "vrbShowBInD"})
        EXPECT_TRUE(w.Find<QWidget>(name)->isHidden()) << name;
    EXPECT_FALSE(w.curvePending.OverviewPending(kInB));
    for (int p : {0, 2, 3}) EXPECT_FALSE(w.curvePending.OverlayPending(p, kInB)) << p;
    EXPECT_TRUE(w.curvePending.OverlayPending(kInB, kInB));  // its own page is not touched
    EXPECT_FALSE(HasCurve(PlotOf(w, 0)->plotControl, kOverlayFirst + 1));
    EXPECT_FALSE(HasCurve(w.plots[12]->plotControl, kInB));
    w.ShowChannelInOverlays(kInB, true);
    EXPECT_FALSE(w.Find<QWidget>("vrbShowBInA")->isHidden());
}

TEST(ChannelCurves, MagnitudePhaseSwitch) {
    Window x;
    TfmMain& w = x.w;
    w.Find<TRzBmpButton>("rzbMenuOut3")->click();
    auto* phase = w.Find<QRadioButton>("rbShowPhaseOut3");
    auto* mag = w.Find<QRadioButton>("rbShowGainOut3");
    auto* draw = w.Control<LMyFFTDrawHpLp6dB>("fftDraw", kOut3);
    ASSERT_TRUE(phase && mag && draw);
    EXPECT_TRUE(mag->isChecked());
    EXPECT_EQ(draw->YLabel(), "dB");
    const auto magTotal = PlotOf(w, kOut3)->sections[kTotalSection].resp;

    phase->click();
    Plot& plot = *PlotOf(w, kOut3);
    EXPECT_TRUE(plot.phaseMode);
    EXPECT_TRUE(plot.sections[0].phase);
    EXPECT_EQ(draw->NumHorzGrid(), 7);
    EXPECT_EQ(draw->YLabel(), "");
    EXPECT_DOUBLE_EQ(draw->YLabelScale(), 10.0);
    EXPECT_EQ(build::FontColour(phase), 0x00FFFFu);
    EXPECT_EQ(build::FontColour(mag), 0xC0C0C0u);
    // The high-pass band leads by about +90 degrees (9 units) well below 300 Hz.
    EXPECT_NEAR(plot.sections[0].resp[PointAt(60)], 16.5, 1.5);
    for (int i = 0; i < kCurvePoints; i += 17) {
        ASSERT_GT(plot.sections[kTotalSection].resp[i], -18 - 1e-9);
        ASSERT_LE(plot.sections[kTotalSection].resp[i], 18 + 1e-9);
    }
    EXPECT_NE(plot.sections[kTotalSection].resp, magTotal);
    EXPECT_FALSE(PlotOf(w, kOut2)->phaseMode);  // only the page's own plot
    // The copies on the other output pages will take the phase curve.
    EXPECT_TRUE(w.curvePending.OverlayPending(kOut2, kOut3));

    mag->click();
    EXPECT_FALSE(plot.phaseMode);
    EXPECT_EQ(draw->NumHorzGrid(), 11);
    EXPECT_EQ(draw->YLabel(), "dB");
    EXPECT_DOUBLE_EQ(draw->YLabelScale(), 1.0);
    for (int i = 0; i < kCurvePoints; i += 37)
        ASSERT_NEAR(plot.sections[kTotalSection].resp[i], magTotal[i], 1e-9);
}

TEST(ChannelCurves, BandSelectionShowsTheFirstBand) {
    Window x;
    TfmMain& w = x.w;
    auto* peq = w.Control<TMyPEQType10>("peqPeq", kInB);
    EXPECT_EQ(peq->GetNowIndex(), 0);
    EXPECT_TRUE(w.Control<TRzBmpButton>("rzbEq1", kInB)->Down());
    auto* freq = w.Control<TAdvTrackBar>("isEqFreq", kInB);
    auto* gain = w.Control<TAdvTrackBar>("isEqGain", kInB);
    auto* q = w.Control<TAdvTrackBar>("isEqBw", kInB);
    EXPECT_EQ(freq->Position(), FreqToIndex(peq->GetFreqValue(0)));
    EXPECT_EQ(gain->Position(), GainToCode(6));
    EXPECT_EQ(q->Position(), QToIndex(peq->GetQValue(0)));
    EXPECT_EQ(w.Control<TCurvyEdit>("cvdEqGain", kInB)->text(), "+6.0dB");
    EXPECT_TRUE(freq->isEnabled());

    // Clearing the selection shows the start values, disabled, and leaves the
    // band itself alone.
    int changes = 0;
    QObject::connect(freq, &TAdvTrackBar::OnChange, [&] { ++changes; });
    w.ResetEqCurvesAll();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(peq->GetNowIndex(), 15);
    EXPECT_FALSE(w.Control<TRzBmpButton>("rzbEq1", kInB)->Down());
    EXPECT_FALSE(freq->isEnabled());
    EXPECT_EQ(gain->Position(), GainToCode(0));
    EXPECT_EQ(w.Control<TCurvyEdit>("cvdEqFreq", kInB)->text(), "19.7Hz");
    EXPECT_NEAR(peq->GetGainValue(0), 6, 1e-9);
    // Again with no band selected: band 1's button is the one released.
    w.Control<TRzBmpButton>("rzbEq1", kInB)->SetDown(true);
    w.ResetEqCurvesAll();
    EXPECT_FALSE(w.Control<TRzBmpButton>("rzbEq1", kInB)->Down());
    // With no band selected the phase switch fills no band.
    w.Find<QRadioButton>("rbShowPhaseInB")->click();
    w.SelectFirstEqBandAll();
    EXPECT_EQ(peq->GetNowIndex(), 0);
    EXPECT_TRUE(freq->isEnabled());

    // While loading nothing is shown.
    w.SetLoading(true);
    w.ShowEqBandValues(kInB, false, 1, 1, 1000);
    w.SetLoading(false);
    EXPECT_TRUE(freq->isEnabled());
}

// Renders a channel page with a few bands when OSTREL_RENDER_DIR names a directory.
TEST(ChannelCurvesRender, ChannelPagesToPng) {
    const char* dir = std::getenv("OSTREL_RENDER_DIR");
    if (!dir) GTEST_SKIP() << "set OSTREL_RENDER_DIR to render";
    Window x;
    TfmMain& w = x.w;
    w.show();
    w.Find<TRzBmpButton>("vrbShowAInB")->click();
    w.Find<TRzBmpButton>("rzbMenuInB")->click();
    EXPECT_TRUE(w.grab().save(QString(dir) + "/curves-InB.png"));
    w.Find<QRadioButton>("rbShowPhaseInB")->click();
    EXPECT_TRUE(w.grab().save(QString(dir) + "/curves-InB-phase.png"));
    w.Find<TRzBmpButton>("rzbMenuOut3")->click();
    EXPECT_TRUE(w.grab().save(QString(dir) + "/curves-Out3.png"));
    w.Find<TRzBmpButton>("vrbShowBGain")->click();
    w.Find<TRzBmpButton>("rzbMenuGain")->click();
    EXPECT_TRUE(w.grab().save(QString(dir) + "/curves-Gain.png"));
}

}  // namespace f_main_curves_test
