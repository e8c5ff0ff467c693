// The channel curves: equaliser bands, crossovers, FIR and side chain into
// the sections of each channel's Plot; band selection; the overlay copies of
// the other channels of a side and the two overview plots; the
// magnitude/phase switch of the channel pages.
#include <QEvent>
#include <QGroupBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <algorithm>

#include "FMain.h"
#include "LChannelCurve.h"
#include "LColours.h"
#include "LControlBuilder.h"
#include "LCurveTables.h"
#include "LDeferredStyleSheet.h"
#include "LDynamicsCurves.h"
#include "LMyFFTDrawHpLp6dB.h"
#include "LPageItems.h"
#include "LPeqTables.h"
#include "LPlot.h"
#include "LVclControls.h"
#include "MyPEQType10.h"

using namespace ostrel;

namespace {

constexpr int kNoBand = 15;  // the editor's hidden row: no band selected
constexpr TColor kYellow = 0x00FFFF;
constexpr TColor kSilver = 0xC0C0C0;

// "A".."D" for inputs, "1".."8" for outputs: the channel in button names.
QString Who(int c) {
    return c < 4 ? QString(QChar('A' + c)) : QString::number(c - 3);
}

QString OverviewButtonName(int c) {
    return "vrbShow" + Who(c) + "Gain";
}

// The overlay button of channel c on channel page p.
QString OverlayButtonName(int c, int page) {
    return "vrbShow" + Who(c) + TfmMain::ChannelSuffixQ(page);
}

// Overlay copies of channel c on a page of its side: 39 + its index in the side.
int OverlayId(int c) {
    return kOverlayFirst + (c < 4 ? c : c - 4);
}

void Repaint(Plot* plot) {
    if (plot && plot->plotControl) plot->plotControl->UpdateCurvePage();
}

QString FreqText(double hz) {
    if (hz >= 1000) return QString::asprintf("%4.2fKHz", hz * 0.001);
    return QString::asprintf("%4.1fHz", hz);
}

// Keeps the magnitude/phase switch at the right end of the plot's box, which
// the window's layout widens.
class SwitchPlacer : public QObject {
  public:
    SwitchPlacer(QWidget* box, QWidget* panel) : QObject(box), panel_(panel) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) Place(static_cast<QWidget*>(watched));
        return false;
    }
    void Place(QWidget* box) { panel_->move(box->width() - panel_->width() - 2, panel_->y()); }

  private:
    QWidget* panel_;
};

}  // namespace

// ---- Creation ----

void TfmMain::CreateCurveControls() {
    for (int c = 0; c < unit::kChannels; ++c)
        if (ChannelPageMade(c)) CreateCurveControls(c);
    // The overview buttons: only input A and output 1 are on at start.
    for (int c = 0; c < 12; ++c) {
        auto* b = Find<TRzBmpButton>(OverviewButtonName(c));
        if (!b) continue;
        b->SetDown(c == 0 || c == 4);
        if (c < 4) {
            connect(b, &QPushButton::clicked, this, [this, b] { vrbShowAGainClick(b); });
        } else {
            connect(b, &QPushButton::clicked, this, [this, b] { vrbShow1GainClick(b); });
        }
    }
}

void TfmMain::CreateCurveControls(int c) {
    const QString s = ChannelSuffixQ(c);
    auto* box = Find<QGroupBox>("rzgFft" + s);
    if (!box) return;
    // In the row above the plot, which starts 21 or 22 pixels down, from
    // 5 pixels after the show-all button to the box's right border. The
    // row is full: smaller captions and circles than the style's fit both
    // with room between them, and the circles stand inside the border.
    auto* panel = build::Panel(box, "rzgShowMode", c, {box->width() - 85, 0, 83, 21});
    panel->setFrameShape(QFrame::NoFrame);
    auto* mag = new QRadioButton("Mag", panel);
    auto* phase = new QRadioButton("Phase", panel);
    mag->setObjectName("rbShowGain" + s);
    phase->setObjectName("rbShowPhase" + s);
    QFont f = panel->font();
    f.setPixelSize(10);
    panel->setFont(f);
    // A dark circle as the value boxes are, with a rim that shows on the
    // page's ground and a light dot when chosen.
    SetStyleSheetWhenShown(
        panel,
        QStringLiteral("QRadioButton { spacing: 3px; }"
                       "QRadioButton::indicator { width: 8px; height: 8px; border-radius: 5px;"
                       " border: 1px solid #a0a8b4; background: #121820; }"
                       "QRadioButton::indicator:checked { background: qradialgradient(cx: 0.5,"
                       " cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 #e8eef2,"
                       " stop: 0.55 #e8eef2, stop: 0.7 #121820); }"));
    mag->setGeometry(0, 5, 36, 16);
    phase->setGeometry(39, 5, 44, 16);
    SetTag(mag, c);
    SetTag(phase, c);
    mag->setChecked(true);
    build::SetFontColour(mag, kYellow);
    build::SetFontColour(phase, kSilver);
    connect(mag, &QRadioButton::clicked, this, [this, mag] { rbShowGainInAClick(mag); });
    connect(phase, &QRadioButton::clicked, this, [this, phase] { rbShowPhaseInAClick(phase); });
    auto* placer = new SwitchPlacer(box, panel);
    box->installEventFilter(placer);
    placer->Place(box);

    // The overlay buttons of this page, all off at start.
    const int first = unit::SideFirst(c), last = unit::SideLast(c);
    for (int other = first; other <= last; ++other) {
        if (other == c) continue;
        auto* b = Find<TRzBmpButton>(OverlayButtonName(other, c));
        if (!b) continue;
        b->SetDown(false);
        connect(b, &QPushButton::clicked, this, [this, c, b] { vrbShowOverlayClick(c, b); });
    }
}

// ---- Channel curves ----

void TfmMain::CalcPeqCurve(QObject* sender) {
    const int c = GetTag(sender);
    Plot* plot = c >= 0 && c < 12 ? plots[c].get() : nullptr;
    auto* peq = Control<TMyPEQType10>("peqPeq", c);
    if (!peq || !plot) return;
    // Bands never reach the FIR and crossover sections, whatever the editor holds.
    const int bands = std::min(peq->GetChannelNumber(), kOutputFirSection);
    for (int b = 0; b < bands; ++b) {
        const double gain = peq->GetGainValue(b);
        // Bypassed, flat; the block stays at the band's gain.
        ostrel::SetBandSection(plot->sections[b], gain, peq->GetFreqValue(b), peq->GetQValue(b),
                               peq->GetTypeValue(b), peq->GetBypassValue(b));
        plot->DrawSectionBlock(b, gain, blockBand);
    }
    plot->DrawTotal(c);
    Repaint(plot);
}

void TfmMain::UpdateFirCurve(QObject* sender) {
    const int c = GetTag(sender);
    Plot* plot = c >= 0 && c < 12 ? plots[c].get() : nullptr;
    if (!plot) return;
    if (c < 4) {
        SetInputFirSection(plot->sections[kInputFirSection], inputFirCoeffs[c], inputFirTaps[c],
                           unitControl->GetInputFirBypass(c));
    } else {
        if (!Control<TRzComboBox>("rzcMode", c)) return;
        // The crossovers are drawn again by the low-cut and high-cut routines,
        // which every caller runs after this one.
        FlattenSection(plot->sections[kHighPassSection]);
        plot->DrawSectionBlock(kHighPassSection, 0, blockLowPass);
        FlattenSection(plot->sections[kLowPassSection]);
        plot->DrawSectionBlock(kLowPassSection, 0, blockHighPass);

        // The pending design stays as the designer shows it: a redraw (the
        // phase button, say) must not make OK send what is not shown.
        SetOutputFirSection(plot->sections[kOutputFirSection], unitControl->GetFirParam(c),
                            outputFirCoeffs[c - 4], outputFirTaps[c - 4]);
    }
    plot->DrawTotal(c);
    Repaint(plot);
}

void TfmMain::UpdateLowCutCurve(QObject* sender) {
    const int c = GetTag(sender);
    if (c < 4 || c >= 12 || !plots[c]) return;
    Plot& plot = *plots[c];
    SetCrossoverSection(plot, unitControl->GetFirParam(c), true);
    plot.DrawTotal(c);
    Repaint(&plot);
}

void TfmMain::UpdateHighCutCurve(QObject* sender) {
    const int c = GetTag(sender);
    if (c < 4 || c >= 12 || !plots[c]) return;
    Plot& plot = *plots[c];
    SetCrossoverSection(plot, unitControl->GetFirParam(c), false);
    plot.DrawTotal(c);
    Repaint(&plot);
}

void TfmMain::UpdateCompEqCurve(QObject*) {
    if (!plots[14] || compChannel < 0 || compChannel >= 4) return;
    const COMP_PARAM r = unitControl->GetCompParam(compChannel);
    DrawSideChainCurve(*plots[14], r.scType, r.scFreq);
}

// ---- Band selection ----

void TfmMain::ShowEqBandValues(int c, bool enabled, double q, double gainDb, double freqHz) {
    if (loading) return;
    auto* freq = Control<TAdvTrackBar>("isEqFreq", c);
    auto* bw = Control<TAdvTrackBar>("isEqBw", c);
    auto* gain = Control<TAdvTrackBar>("isEqGain", c);
    auto* freqBox = Control<TCurvyEdit>("cvdEqFreq", c);
    auto* bwBox = Control<TCurvyEdit>("cvdEqBw", c);
    auto* gainBox = Control<TCurvyEdit>("cvdEqGain", c);
    if (!freq || !bw || !gain || !freqBox || !bwBox || !gainBox) return;
    // Showing a band is not editing it: the sliders' handlers would write
    // these values into the selected band.
    {
        const QSignalBlocker b1(freq), b2(bw), b3(gain);
        freq->SetPosition(FreqToIndex(freqHz));
        bw->SetPosition(QToIndex(q));
        gain->SetPosition(GainToCode(gainDb));
    }
    freqBox->setText(FreqText(freqHz));
    // Q and gain as their sliders now stand: a table Q, a signed 0.1 dB step.
    bwBox->setText(QString::asprintf("%3.2f", PeqQAt(bw->Position())));
    const int p = gain->Position();
    gainBox->setText((p >= 120 ? QString::asprintf("+%3.1f", (p - 120) * 0.1)
                               : QString::asprintf("%4.1f", (p - 120) * 0.1)) +
                     "dB");
    for (QWidget* w : {static_cast<QWidget*>(freq), static_cast<QWidget*>(bw),
                       static_cast<QWidget*>(gain), static_cast<QWidget*>(freqBox),
                       static_cast<QWidget*>(bwBox), static_cast<QWidget*>(gainBox)})
        w->setEnabled(enabled);
}

void TfmMain::ResetEqCurvesAll() {
    // A page not made yet does this when it is made.
    for (int c = 0; c < unit::kChannels; ++c)
        if (ChannelPageMade(c)) ResetEqCurves(c);
}

void TfmMain::ResetEqCurves(int c) {
    auto* peq = Control<TMyPEQType10>("peqPeq", c);
    if (!peq) return;
    int n = peq->GetNowIndex();
    // No band (15) or a row the page has no button for: the first band's button.
    if (n < 0 || n >= peq->GetChannelNumber()) n = 0;
    auto* button = Control<TRzBmpButton>(QString("rzbEq%1").arg(n + 1), c);
    if (!button) return;
    button->SetDown(false);
    ShowEqBandValues(c, false, 0.4, 0, 19.7);
    peq->SetNowIndex(kNoBand);
    peq->SetNowIndex(-1);
    if (Plot* plot = plots[c].get()) {
        plot->ShowSectionParam(1, 0, 0, 0.4, false);
        plot->DrawTotal(c);
        Repaint(plot);
    }
}

void TfmMain::SelectFirstEqBandAll() {
    for (int c = 0; c < unit::kChannels; ++c)
        if (ChannelPageMade(c)) SelectFirstEqBand(c);
}

void TfmMain::SelectFirstEqBand(int c) {
    SelectEqBand(c, 0);
}

void TfmMain::SelectEqBand(int c, int b) {
    auto* peq = Control<TMyPEQType10>("peqPeq", c);
    auto* button = Control<TRzBmpButton>(QString("rzbEq%1").arg(b + 1), c);
    if (!peq || !button) return;
    for (int k = 0; k < unit::BandCount(c); ++k)
        if (auto* other = Control<TRzBmpButton>(QString("rzbEq%1").arg(k + 1), c))
            other->SetDown(k == b);
    const double hz = peq->GetFreqValue(b);
    const double gain = peq->GetGainValue(b);
    const double q = peq->GetQValue(b);
    const int type = peq->GetTypeValue(b);
    peq->SetNowIndex(b);
    ShowEqBandValues(c, true, q, gain, hz);
    if (Plot* plot = plots[c].get()) {
        plot->DrawSectionBlock(b, gain, blockBand);
        plot->ShowSectionParam(type, b, gain, q, true);
        plot->DrawTotal(c);
        Repaint(plot);
    }
}

// ---- Overviews and overlays ----

void TfmMain::UpdateOverviewCurves() {
    Plot* in = plots[12].get();
    Plot* out = plots[13].get();
    if (!in || !out) return;
    for (int c = 0; c < 12; ++c)
        if (plots[c]) (c < 4 ? in : out)->sections[c].resp = plots[c]->sections[kTotalSection].resp;
    for (int c = 0; c < 12; ++c) {
        auto* on = Find<TRzBmpButton>(OverviewButtonName(c));
        if (!on) return;
        // A channel whose button is off stays pending: it is drawn when the
        // button comes on.
        if (on->Down() && curvePending.OverviewPending(c)) {
            curvePending.ClearOverview(c);
            (c < 4 ? in : out)->DrawSection(c, ChannelColour(c));
        }
    }
    Repaint(in);
    Repaint(out);
}

void TfmMain::UpdateOverlayCurves(int page) {
    if (page < 0 || page >= 12 || !plots[page]) return;
    Plot& plot = *plots[page];
    const int first = page < 4 ? 0 : 4, last = page < 4 ? 3 : 11;
    for (int c = first; c <= last; ++c) {
        if (c == page) continue;
        auto* on = Find<TRzBmpButton>(OverlayButtonName(c, page));
        if (!on) return;
        if (!curvePending.OverlayPending(page, c) || !plots[c]) continue;
        // Pending copies are taken whether shown or not.
        curvePending.ClearOverlay(page, c);
        plot.sections[OverlayId(c)].resp = plots[c]->sections[kTotalSection].resp;
        if (on->Down()) plot.DrawSection(OverlayId(c), ChannelColour(c));
    }
    Repaint(&plot);
}

namespace {

// An overview or overlay button: show the copy taken last, or take it off.
void ToggleCopy(Plot* plot, int id, int c, bool on) {
    if (!plot) return;
    if (on) {
        plot->DrawSection(id, ChannelColour(c));
    } else {
        plot->RemoveCurve(id);
    }
    Repaint(plot);
}

}  // namespace

void TfmMain::vrbShowAGainClick(QObject* sender) {
    const int c = GetTag(sender);
    auto* b = qobject_cast<TRzBmpButton*>(sender);
    if (!b || c < 0 || c >= 4) return;
    EnsureChannelPage(c);  // the curve to show is its page's
    curvePending.ClearOverview(c);
    ToggleCopy(plots[12].get(), c, c, b->Down());
}

void TfmMain::vrbShow1GainClick(QObject* sender) {
    const int c = GetTag(sender);
    auto* b = qobject_cast<TRzBmpButton*>(sender);
    if (!b || c < 4 || c >= 12) return;
    EnsureChannelPage(c);  // the curve to show is its page's
    curvePending.ClearOverview(c);
    ToggleCopy(plots[13].get(), c, c, b->Down());
}

void TfmMain::vrbShowOverlayClick(int page, QObject* sender) {
    const int c = GetTag(sender);
    auto* b = qobject_cast<TRzBmpButton*>(sender);
    if (!b || page < 0 || page >= 12 || c < 0 || c >= 12 || (c < 4) != (page < 4)) return;
    EnsureChannelPage(c);  // the curve to show is its page's
    curvePending.ClearOverlay(page, c);
    ToggleCopy(plots[page].get(), OverlayId(c), c, b->Down());
}

// ---- Magnitude / phase ----

void TfmMain::rbShowGainInAClick(QObject* sender) {
    ShowMagnitudeOrPhase(sender, false);
}

void TfmMain::rbShowPhaseInAClick(QObject* sender) {
    ShowMagnitudeOrPhase(sender, true);
}

void TfmMain::ShowMagnitudeOrPhase(QObject* sender, bool phase) {
    const int c = GetTag(sender);
    if (c < 0 || c >= 12 || !plots[c]) return;
    Plot& plot = *plots[c];
    plot.SetPhaseMode(phase);
    const QString s = ChannelSuffixQ(c);
    auto* draw = Find<LMyFFTDrawHpLp6dB>("fftDraw" + s);
    auto* peq = Find<TMyPEQType10>("peqPeq" + s);
    auto* box = Find<QWidget>("rzgFft" + s);
    auto* self = qobject_cast<QWidget*>(sender);
    auto* other = Find<QWidget>((phase ? "rbShowGain" : "rbShowPhase") + s);
    if (!draw || !peq || !box || !other || !self) return;

    UpdateFirCurve(draw);
    if (c >= 4) {
        UpdateLowCutCurve(draw);
        UpdateHighCutCurve(draw);
    }
    CalcPeqCurve(draw);

    build::SetFontColour(self, kYellow);
    build::SetFontColour(other, kSilver);
    draw->SetNumHorzGrid(phase ? 7 : 11);
    draw->SetYLabel(phase ? "" : "dB");
    draw->SetYLabelScale(phase ? 10.0 : 1.0);
    draw->SetYMax(18);
    draw->SetYMin(-18);

    // The selected band's filled curve in the new units; with no band
    // selected (the hidden row) there is nothing to fill.
    const int n = peq->GetNowIndex();
    const bool shown = n >= 0 && n < peq->GetChannelNumber();
    plot.ShowSectionParam(shown ? peq->GetTypeValue(n) : 1, shown ? n : 0,
                          shown ? peq->GetGainValue(n) : 0, shown ? peq->GetQValue(n) : 0.4, shown);
    draw->UpdateCurvePage();
    box->update();

    SetCurvePending(c);
    UpdateOverlayCurves(c);
}
