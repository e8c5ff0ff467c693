// PEQ band editing of the channel pages: band selection, the band sliders and
// their nudge keys, the editor's change handler on which every band edit
// converges; the output crossover (high-pass "LowCut", low-pass "HighCut");
// EQ reset, EQ bypass and the parameter-box toggle.
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <cmath>

#include "FMain.h"
#include "LBandEntry.h"
#include "LChannelCurve.h"
#include "LCrossover.h"
#include "LCurveTables.h"
#include "LMainLayout.h"
#include "LMyFFTDrawHpLp6dB.h"
#include "LPeqTables.h"
#include "LPlot.h"
#include "LSettingEdits.h"
#include "LUnitPackets.h"
#include "LUnitRecords.h"
#include "LVclControls.h"
#include "MyPEQType10.h"

using namespace ostrel;

namespace {

using unit::BandCount;
using unit::IsChannel;
using unit::IsOutput;

// "%4.1fHz" below 1 kHz (optionally after one blank), else "%4.2fKHz".
QString FreqTextOf(double hz, bool leadingBlank = false) {
    // At 1000 Hz and above the value is shown in kHz with two decimals, e.g. 2500 Hz gives
    // "2.50KHz"; below that, 63.5 Hz gives "63.5Hz", or " 63.5Hz" when the low-pass box asks for
    // the leading blank.
    if (hz >= 1000) return QString::asprintf("%4.2fKHz", hz * 0.001);
    return QString::asprintf(leadingBlank ? " %4.1fHz" : "%4.1fHz", hz);
}

// A gain code 0..240 (0.1 dB steps around 120) as the band boxes show it.
QString GainTextOfCode(int p) {
    // Code 120 is 0 dB and counts as positive: 150 gives "+3.0dB", 120 gives "+0.0dB", and 95
    // gives "-2.5dB" through the %4.1f branch, whose minus sign comes from the value itself.
    const double db = (p - 120) * 0.1;
    return (p >= 120 ? QString::asprintf("+%3.1f", db) : QString::asprintf("%4.1f", db)) + "dB";
}

// The slider position is an index into the Q table; the box shows the table's Q to two decimals,
// not the index.
QString QTextOfIndex(int p) {
    return QString::asprintf("%3.2f", PeqQAt(p));
}

// Buttons are named "rzbEq" plus the 1-based band number and looked up on the channel's page, so
// band 0 is "rzbEq1"; the result is null when the page has no such button.
TRzBmpButton* BandButton(const TfmMain& w, int channel, int band) {
    return w.Control<TRzBmpButton>(QString("rzbEq%1").arg(band + 1), channel);
}

// The band buttons of a channel act as one radio group.
void PressBandButton(TfmMain& w, int channel, int band) {
    // Only the given band's button ends up pressed and every other existing one is released; a
    // band outside 0..BandCount-1 leaves all of them released.
    for (int k = 0; k < BandCount(channel); ++k)
        if (auto* b = BandButton(w, channel, k)) b->SetDown(k == band);
}

// The band a band button stands for, from its name "rzbEq<n><suffix>".
int BandOfButton(const QObject* button) {
    // Only the single character after "rzbEq" is read, so "rzbEq3" gives band 2; a name of another
    // form gives -1, and a non-digit in that place also gives a negative value, both of which the
    // caller's b < 0 check rejects.
    const QString n = button->objectName();
    if (!n.startsWith("rzbEq") || n.size() < 6) return -1;
    return n.at(5).digitValue() - 1;
}

void UpdatePlot(Plot& plot) {
    if (plot.plotControl) plot.plotControl->UpdateCurvePage();
}

// Band b's marker, parameter box, filled curve and the total curve.
void ShowBand(TfmMain& w, int c, int b, double gain, double q, int type) {
    // plots is indexed by channel; a channel with no plot shows nothing, and this is not an error.
    Plot* plot = w.plots[c].get();
    if (!plot) return;
    plot->DrawSectionBlock(b, gain, blockBand);
    plot->ShowSectionParam(type, b, gain, q, true);
    // The total is drawn after the band's block so that it sums the band as just changed.
    plot->DrawTotal(c);
    UpdatePlot(*plot);
}

void SetBandSection(TfmMain& w, int c, int b, double gain, double hz, double q, int type,
                    bool bypassed) {
    // Only the plot's copy of the section changes here; the model and the device are written
    // separately, through StoreBand.
    Plot* plot = w.plots[c].get();
    if (!plot) return;
    // Bypassed, flat; the marker stays where it was.
    ostrel::SetBandSection(plot->sections[b], gain, hz, q, type, bypassed);
}

// kind picks the band field: 0 is frequency, 1 is Q and 2 is gain, in the order of the boxes
// table. The box text is set at once, but the band editor gets the value only on tmEqCurve's tick;
// start() restarts the timer, so several moves before the tick leave only the last value in
// pendingCurve.
void EqSliderChange(TfmMain& w, QObject* sender, int kind) {
    auto* slider = qobject_cast<TAdvTrackBar*>(sender);
    // Positions set while the controls are loaded from the model are ignored.
    if (!slider || w.loading) return;
    const int c = GetTag(slider);
    static const char* const boxes[] = {"cvdEqFreq", "cvdEqBw", "cvdEqGain"};
    auto* box = w.Control<TCurvyEdit>(boxes[kind], c);
    auto* peq = w.Control<TMyPEQType10>("peqPeq", c);
    if (!box || !peq) return;
    int p = slider->Position();
    // For a band whose type is in Q group B, positions above kPeqGroupBQIndex are pulled back. p
    // is set as well because this outer run continues after the nested one and must write the same
    // clamped value.
    if (kind == 1 && p > kPeqGroupBQIndex && PeqQGroupB(peq->GetTypeValue(peq->GetNowIndex()))) {
        slider->SetPosition(kPeqGroupBQIndex);  // runs this handler again with 35
        p = kPeqGroupBQIndex;
    }
    // pendingCurve is shared with the crossover sliders, where kind means 1 for the high-pass and
    // 0 for the low-pass instead of frequency, Q or gain.
    w.pendingCurve.kind = kind;
    w.pendingCurve.channel = c;
    switch (kind) {
        case 0: {
            const double f = TfmMain::IndexToFreq(p);
            box->setText(FreqTextOf(f));
            w.pendingCurve.freq = static_cast<float>(f);
            break;
        }
        case 1:
            box->setText(QTextOfIndex(p));
            // The Q is kept as its table index, the form the editor's SetQValue takes on the tick.
            w.pendingCurve.q = static_cast<float>(p);
            break;
        default:
            box->setText(GainTextOfCode(p));
            // The gain code is converted to dB here, so the tick writes a dB value.
            w.pendingCurve.gain = TfmMain::CodeToGain(p);
            break;
    }
    w.tmEqCurve.start();
}

// The four controls of one cut-off on an output page; every use checks Complete() first because
// any of them may be absent.
struct CutControls {
    TAdvTrackBar* slider = nullptr;
    TCurvyEdit* box = nullptr;
    TRzComboBox* slope = nullptr;
    TRzBmpButton* bypass = nullptr;
    bool Complete() const { return slider && box && slope && bypass; }
    // 0 means bypassed; otherwise the slope is the combo's item index plus one, so item 2 gives
    // slope 3.
    int SlopeCode() const { return bypass->Down() ? 0 : slope->ItemIndex() + 1; }
};

// The high-pass uses the "LowCut" controls and the low-pass the "HighCut" ones, e.g.
// "isLowCutFreq" and "rzbLowCutBypass".
CutControls FindCut(const TfmMain& w, int c, bool highPass) {
    const QString k = highPass ? "LowCut" : "HighCut";
    return {w.Control<TAdvTrackBar>("is" + k + "Freq", c),
            w.Control<TCurvyEdit>("cvd" + k + "Freq", c),
            w.Control<TRzComboBox>("rzc" + k + "Slop", c),
            w.Control<TRzBmpButton>("rzb" + k + "Bypass", c)};
}

// Writes the new frequency index and slope into the caller's copy fir, then compares them with the
// model's stored filter to choose how to send. Example: the slider moved and the slope stayed the
// same, so freq is true and steep is false, and only "hp.freq" is sent, with the new index.
void StoreCut(TfmMain& w, int c, bool highPass, FIR_PARAM& fir, int index, int slope) {
    if (highPass) {
        fir.hpFreq = static_cast<std::uint16_t>(index);
        fir.hpSlope = static_cast<std::uint8_t>(slope);
    } else {
        fir.lpFreq = static_cast<std::uint16_t>(index);
        fir.lpSlope = static_cast<std::uint8_t>(slope);
    }
    // While loading, only fir is filled; nothing reaches the model or the device.
    if (w.loading) return;
    // One of the two moved: its setting's edit. Neither (a slope picked
    // again) or both: the filter sent whole, as it stands.
    const FIR_PARAM now = w.unitControl->GetFirParam(c);
    const bool freq = index != (highPass ? now.hpFreq : now.lpFreq);
    const bool steep = slope != (highPass ? now.hpSlope : now.lpSlope);
    if (freq != steep) {
        w.EditSetting(highPass ? (freq ? "hp.freq" : "hp.slope") : (freq ? "lp.freq" : "lp.slope"),
                      c, freq ? index : slope);
        return;
    }
    // When both values differ, or neither does, the whole filter goes through the editor, with
    // both new values already in fir.
    w.editor->Write("window", [&](LUnitControl& m) {
        if (highPass) {
            m.SetHighPass(c, fir);
        } else {
            m.SetLowPass(c, fir);
        }
    });
}

// A cut-off slider moved: box text, model, device; the curve at the tick.
void CutSliderChange(TfmMain& w, QObject* sender, bool highPass) {
    // The loading check comes first because a slider set during loading must neither redraw nor
    // send.
    if (w.loading) return;
    auto* slider = qobject_cast<TAdvTrackBar*>(sender);
    if (!slider) return;
    const int c = GetTag(slider);
    if (!IsOutput(c)) return;  // the inputs' hidden copies never act: no crossover there
    const CutControls cut = FindCut(w, c, highPass);
    if (!cut.Complete()) return;
    // The slider position is a frequency index. The Hz value serves the box and the curve, while
    // the index itself is what gets stored.
    const auto f = static_cast<float>(TfmMain::IndexToFreq(slider->Position()));
    cut.box->setText(FreqTextOf(f, !highPass));
    FIR_PARAM fir = w.unitControl->GetFirParam(c);
    const int slope = cut.SlopeCode();
    // The redraw waits for tmHpLpCurve's tick and happens only when fir.mode is not 1;
    // pendingCurve is filled right after this line, before the tick can run.
    if (fir.mode != 1) w.tmHpLpCurve.start();
    w.pendingCurve.channel = c;
    w.pendingCurve.freq = f;
    w.pendingCurve.slope = slope;
    // tmHpLpCurveTimer reads kind 1 as the high-pass and 0 as the low-pass.
    w.pendingCurve.kind = highPass ? 1 : 0;
    StoreCut(w, c, highPass, fir, slider->Position(), slope);
}

// Slope chosen or bypass flipped: redraw at once, store, send.
void CutSettingChange(TfmMain& w, QObject* sender, bool highPass) {
    // Unlike the slider path there is no loading check here; StoreCut still sends nothing while
    // loading.
    const int c = GetTag(sender);
    if (!IsOutput(c)) return;
    const CutControls cut = FindCut(w, c, highPass);
    if (!cut.Complete()) return;
    FIR_PARAM fir = w.unitControl->GetFirParam(c);
    const int slope = cut.SlopeCode();
    const int index = cut.slider->Position();
    // The curve is redrawn at once, not on the tick; RedrawCrossover also cancels a pending slider
    // redraw of the same cut-off, which would show the old slope.
    if (fir.mode != 1) w.RedrawCrossover(c, highPass, slope, TfmMain::IndexToFreq(index));
    StoreCut(w, c, highPass, fir, index, slope);
}

// One Enter or exit on a band or cut-off box: restore it, or hand the
// position to the partner slider (whose handler runs at once) and show the
// slider's position.
void RunBandEntry(TfmMain& w, QObject* sender, BandEntry kind, const char* partnerBase) {
    // A read-only box accepts no entry and is left as it is.
    auto* box = qobject_cast<TCurvyEdit*>(sender);
    if (!box || box->isReadOnly()) return;
    auto* slider = w.Control<TAdvTrackBar>(partnerBase, GetTag(box));
    if (!slider) return;
    // DecideBandEntry reads the typed text against the current position; an empty result means the
    // text is refused, and the box gets back the text of the slider's position.
    const auto position = DecideBandEntry(kind, box->text().toStdString(), slider->Position());
    if (!position) {
        box->setText(QString::fromStdString(BandEntryText(kind, slider->Position())));
        box->end(false);
        return;
    }
    // Setting the position runs the slider's change handler before the next line. The box is then
    // rewritten from the position the slider ended at, so a clamped or snapped entry shows its
    // real value.
    slider->SetPosition(*position);
    box->setText(QString::fromStdString(BandEntryText(kind, slider->Position())));
}

}  // namespace

void TfmMain::cvdEqFreqInAExit(QObject* s) {
    RunBandEntry(*this, s, BandEntry::peqFreq, "isEqFreq");
}
void TfmMain::cvdEqBwInAExit(QObject* s) {
    RunBandEntry(*this, s, BandEntry::peqQ, "isEqBw");
}
void TfmMain::cvdEqGainInAExit(QObject* s) {
    RunBandEntry(*this, s, BandEntry::peqGain, "isEqGain");
}
// Both cut-off boxes use BandEntry::cutFreq and differ only in the slider they feed.
void TfmMain::cvdLowCutFreqInAExit(QObject* s) {
    RunBandEntry(*this, s, BandEntry::cutFreq, "isLowCutFreq");
}
void TfmMain::cvdHighCutFreqInAExit(QObject* s) {
    RunBandEntry(*this, s, BandEntry::cutFreq, "isHighCutFreq");
}

// ---- Wiring ----

void TfmMain::CreatePeqEditing() {
    // Handlers start these timers and each tick handler stops its own timer first, so one start
    // gives one deferred redraw or write.
    for (QTimer* t : {&tmEqCurve, &tmHpLpCurve, &tmMouseEqCurve}) {
        t->setInterval(1);
        t->stop();
    }
    // peqEvents is the context of these connections, so they end when it is destroyed.
    connect(&tmEqCurve, &QTimer::timeout, &peqEvents, [this] { tmEqCurveTimer(); });
    connect(&tmHpLpCurve, &QTimer::timeout, &peqEvents, [this] { tmHpLpCurveTimer(); });
    connect(&tmMouseEqCurve, &QTimer::timeout, &peqEvents, [this] { tmMouseEqCurveTimer(); });

    // Channels 0 to 11; pages that are not made are skipped.
    for (int c = 0; c < 12; ++c)
        if (ChannelPageMade(c)) CreatePeqEditing(c);
    // The two overview plots share the channel plots' mouse handlers.
    for (const char* name : {"fftDrawGainIn", "fftDrawGainOut"})
        if (auto* p = Find<LMyFFTDrawHpLp6dB>(name)) ConnectPlotMouse(p);
}

void TfmMain::CreatePeqEditing(int c) {
    if (auto* peq = Control<TMyPEQType10>("peqPeq", c)) {
        // Edits in the editor go to peqPeqInAChange, where they are checked, stored and sent; a
        // mouse down in the editor selects that band's display.
        peq->SetOnChange([this](QObject* s) { peqPeqInAChange(s); });
        peq->SetOnEditMouseDown([this](QObject* s, Qt::MouseButton, Qt::KeyboardModifiers, int,
                                       int) { peqPeqInAEditMouseDown(s); });
        // The wheel never changes a band's type.
        peq->SetOnPeqTypeMouseWheel(
            [](QObject*, Qt::KeyboardModifiers, int, QPoint, bool& handled) { handled = true; });
    }
    // All band buttons share rzbEq1InAClick, which reads the band from the button's name; the
    // button itself is passed as sender.
    for (int b = 0; b < BandCount(c); ++b)
        if (auto* btn = BandButton(*this, c, b))
            connect(btn, &QPushButton::clicked, &peqEvents, [this, btn] { rzbEq1InAClick(btn); });
    using Handler = void (TfmMain::*)(QObject*);
    const std::pair<const char*, Handler> sliders[] = {
        {"isEqFreq", &TfmMain::isEqFreqInAChange},
        {"isEqBw", &TfmMain::isEqBwInAChange},
        {"isEqGain", &TfmMain::isEqGainInAChange},
        {"isLowCutFreq", &TfmMain::isLowCutFreqInAChange},
        {"isHighCutFreq", &TfmMain::isHighCutFreqInAChange}};
    // Each slider's OnChange calls its handler through the pointer to member, with the slider as
    // sender.
    for (const auto& [base, handler] : sliders)
        if (auto* s = Control<TAdvTrackBar>(base, c))
            connect(s, &TAdvTrackBar::OnChange, &peqEvents,
                    [this, h = handler](QObject* sender) { (this->*h)(sender); });
    // The nudge box: read-only and of no width, it only takes the focus.
    // (Looked for in its group: a name not yet made costs a walk of the whole window.)
    if (auto* group = Control<QGroupBox>("rzgEqParam", c);
        group && !group->findChild<TCurvyEdit*>("cvdEqParam" + ChannelSuffixQ(c))) {
        // The nudge box is a child of the group, so it is deleted with it; the findChild check
        // keeps a second call from adding another one.
        auto* nudge = new TCurvyEdit(group);
        nudge->setObjectName("cvdEqParam" + ChannelSuffixQ(c));
        // The tag carries the channel, which cvdEqParamInAKeyDown reads back.
        SetTag(nudge, c);
        nudge->setReadOnly(true);
        nudge->setGeometry(0, 0, 0, 0);
        connect(
            nudge, &TCurvyEdit::OnKeyDown, &peqEvents,
            [this](QObject* s, int key, Qt::KeyboardModifiers) { cvdEqParamInAKeyDown(s, key); });
    }
    const std::pair<const char*, Handler> boxes[] = {
        {"cvdEqFreq", &TfmMain::cvdEqFreqInAExit},
        {"cvdEqBw", &TfmMain::cvdEqBwInAExit},
        {"cvdEqGain", &TfmMain::cvdEqGainInAExit},
        {"cvdLowCutFreq", &TfmMain::cvdLowCutFreqInAExit},
        {"cvdHighCutFreq", &TfmMain::cvdHighCutFreqInAExit}};
    for (const auto& [base, handler] : boxes) {
        auto* box = Control<TCurvyEdit>(base, c);
        if (!box) continue;
        // Leaving a box and pressing Enter in it both apply its text through the same handler.
        connect(box, &TCurvyEdit::OnExit, &peqEvents,
                [this, h = handler](QObject* sender) { (this->*h)(sender); });
        connect(box, &TCurvyEdit::OnKeyDown, &peqEvents,
                [this, h = handler](QObject* sender, int key, Qt::KeyboardModifiers) {
                    if (IsEnterKey(key)) (this->*h)(sender);
                });
    }
    for (bool hp : {true, false}) {
        const CutControls cut = FindCut(*this, c, hp);
        if (!cut.Complete()) continue;
        // activated fires when the user chooses an item, not when the index is set in code, so
        // loading a slope sends nothing; with hp true, the LowCut controls go to the high-pass
        // handlers.
        connect(cut.slope, &QComboBox::activated, &peqEvents, [this, s = cut.slope, hp](int) {
            hp ? rzcLowCutSlopInAChange(s) : rzcHighCutSlopInAChange(s);
        });
        connect(cut.bypass, &QPushButton::clicked, &peqEvents, [this, b = cut.bypass, hp] {
            hp ? rzbLowCutBypassInAClick(b) : rzbHighCutBypassInAClick(b);
        });
    }
    const std::pair<const char*, Handler> buttons[] = {
        {"vrbEqBypass", &TfmMain::vrbEqBypassInAClick},
        {"vrbEqReset", &TfmMain::vrbEqResetInAClick},
        {"vrbEqShowAll", &TfmMain::vrbEqShowAllInAClick}};
    // Bypass, reset and show-all each get their button as sender, and the handlers read the
    // channel from its tag.
    for (const auto& [base, handler] : buttons)
        if (auto* b = Control<TRzBmpButton>(base, c))
            connect(b, &QPushButton::clicked, &peqEvents,
                    [this, b, h = handler] { (this->*h)(b); });
    if (auto* p = Control<LMyFFTDrawHpLp6dB>("fftDraw", c)) ConnectPlotMouse(p);
}

void TfmMain::ConnectPlotMouse(LMyFFTDrawHpLp6dB* p) {
    p->setMouseTracking(true);  // the pointer shape follows the markers without a button
    // The lambdas pass the plot itself, so the channel plots and the two overview plots share one
    // set of handlers.
    connect(p, &LMyFFTDrawHpLp6dB::OnMouseDown, &peqEvents,
            [this, p](Qt::MouseButton button, Qt::KeyboardModifiers, Qt::MouseButtons, int x,
                      int y) { fftDrawInAMouseDown(p, button, x, y); });
    connect(p, &LMyFFTDrawHpLp6dB::OnMouseMove, &peqEvents,
            [this, p](Qt::KeyboardModifiers, Qt::MouseButtons, int x, int y) {
                fftDrawInAMouseMove(p, x, y);
            });
    connect(p, &LMyFFTDrawHpLp6dB::OnMouseUp, &peqEvents,
            [this, p](Qt::MouseButton, Qt::KeyboardModifiers, Qt::MouseButtons, int, int) {
                fftDrawInAMouseUp(p);
            });
}

// ---- Band selection and display ----

void TfmMain::FocusEqParamEdit(int channel) {
    // Focus goes to the hidden nudge box so that the arrow and +/- keys reach
    // cvdEqParamInAKeyDown.
    if (auto* box = Control<TCurvyEdit>("cvdEqParam", channel)) box->setFocus(Qt::OtherFocusReason);
}

// Selecting a band presses its button and reads its values. It then makes the band the editor's
// current row, shows the boxes, the plot marker and the hint, and gives the focus to the nudge
// box.
void TfmMain::rzbEq1InAClick(QObject* sender) {
    auto* btn = qobject_cast<TRzBmpButton*>(sender);
    if (!btn) return;
    const int c = GetTag(btn), b = BandOfButton(btn);
    // The band taken from the name must exist on this channel; for example, rzbEq9 on a channel
    // with fewer bands is ignored.
    if (!IsChannel(c) || b < 0 || b >= BandCount(c)) return;
    auto* peq = Control<TMyPEQType10>("peqPeq", c);
    auto* hint = Control<QLabel>("lbFftParam", c);
    if (!peq || !hint) return;
    PressBandButton(*this, c, b);  // a click on the pressed button keeps it pressed
    const double f = peq->GetFreqValue(b), g = peq->GetGainValue(b), q = peq->GetQValue(b);
    peq->SetNowIndex(b);
    ShowEqBandValues(c, true, q, g, f);
    ShowBand(*this, c, b, g, q, peq->GetTypeValue(b));
    hint->setVisible(true);
    FocusEqParamEdit(c);
}

// Does the same selection as a band button click, for the editor's current row, but leaves the
// focus where it is.
void TfmMain::peqPeqInAEditMouseDown(QObject* sender) {
    auto* peq = qobject_cast<TMyPEQType10*>(sender);
    if (!peq) return;
    const int c = GetTag(peq), b = peq->GetNowIndex();
    auto* btn = BandButton(*this, c, b);
    auto* hint = Control<QLabel>("lbFftParam", c);
    if (!btn || !hint || !IsChannel(c)) return;
    PressBandButton(*this, c, b);
    const double f = peq->GetFreqValue(b), g = peq->GetGainValue(b), q = peq->GetQValue(b);
    peq->SetNowIndex(b);
    ShowEqBandValues(c, true, q, g, f);
    ShowBand(*this, c, b, g, q, peq->GetTypeValue(b));
    hint->setVisible(true);
}

// Every band edit arrives here. The Q is ruled for the type; then, unless loading, the band is
// shown, its values are clamped into the stored ranges, and it is passed to StoreBand, which picks
// the form to send.
void TfmMain::peqPeqInAChange(QObject* sender) {
    if (peqDragBand != -1) return;  // the drag stores and sends by itself
    auto* peq = qobject_cast<TMyPEQType10*>(sender);
    if (!peq) return;
    const int c = GetTag(peq), b = peq->GetNowIndex();
    if (!IsChannel(c)) return;
    auto* plotControl = Control<LMyFFTDrawHpLp6dB>("fftDraw", c);
    auto* btn = BandButton(*this, c, b);
    auto* hint = Control<QLabel>("lbFftParam", c);
    // A selection parked beyond the bands has no button: nothing to do.
    if (!plotControl || !btn || !hint || b >= BandCount(c)) return;
    const double f = peq->GetFreqValue(b), g = peq->GetGainValue(b);
    double q = peq->GetQValue(b);
    const int t = peq->GetTypeValue(b);
    const bool bypassed = peq->GetBypassValue(b);

    // Q rules against the type the model holds. Setting the editor's Q runs
    // this handler once more, nested, with the corrected Q.
    const int storedType = unitControl->GetPeqBand(c, b).type;
    // PeqQIndexAfterEdit weighs the edited type against the one the model holds; when it yields a
    // different index, the editor's Q is corrected and the corrected Q is used for the rest of
    // this run too.
    const int qIndex = PeqQIndexAfterEdit(c, b, t, storedType, QToIndex(q));
    if (qIndex != QToIndex(q)) {
        q = PeqQAt(qIndex);
        peq->SetQValue(b, qIndex);
    }
    // While loading, the Q is still corrected in the editor, but nothing is shown, stored or sent.
    if (loading) return;

    PressBandButton(*this, c, b);
    peq->SetNowIndex(b);
    SetBandSection(*this, c, b, g, f, q, t, bypassed);
    ShowBand(*this, c, b, g, q, t);
    PEQ_PARAM band;
    // Each value is clamped before its narrowing cast, so a gain code below 0 is stored as 0 and
    // one above kPeqGainCodeMax as that maximum.
    band.freq = static_cast<std::uint16_t>(std::clamp(peq->GetFreqIndex(b), 0, kFreqIndexMax));
    band.gain = static_cast<std::uint16_t>(std::clamp(GainToCode(g), 0, kPeqGainCodeMax));
    band.q = static_cast<std::uint8_t>(std::clamp(QToIndex(q), 0, kPeqQIndexMax));
    band.type = static_cast<std::uint8_t>(t);
    StoreBand(c, b, band, bypassed);
    ShowEqBandValues(c, true, q, g, f);
}

// One field of the band moved (the Q a new type brings counts with the
// type): that setting's edit. Several (a band set whole): the band sent as it
// stands. None (the handler run once more after its nested run, which a new
// type's Q sets off, has stored the band): nothing, the band went once.
void TfmMain::StoreBand(int c, int b, const PEQ_PARAM& band, bool bypassed) {
    // Compares the band with the model's copy. ruledQ is the Q index a type change alone would
    // bring from the stored Q, so a type change that arrives with that Q counts as one move; the Q
    // counts on its own only when the type stayed. Example: only the frequency differs, count is
    // 1, and "peq.#.freq" is sent with the new index for band b.
    const PEQ_PARAM now = unitControl->GetPeqBand(c, b);
    const bool nowBypassed = unitControl->GetPeqBandBypass(c, b);
    const int ruledQ = PeqQIndexAfterEdit(c, b, band.type, now.type, now.q);
    const std::pair<const char*, int> moved[] = {
        {band.type != now.type && band.q == ruledQ ? "peq.#.type" : nullptr, band.type},
        {band.freq != now.freq ? "peq.#.freq" : nullptr, band.freq},
        {band.gain != now.gain ? "peq.#.gain" : nullptr, band.gain},
        {band.type == now.type && band.q != now.q ? "peq.#.q" : nullptr, band.q},
        {bypassed != nowBypassed ? "peq.#.bypass" : nullptr, bypassed ? 1 : 0}};
    int count = 0;
    for (const auto& m : moved) count += m.first != nullptr;
    // typeOff means the type changed but the Q is not the one the rule gives, so the type and the
    // Q both moved and the band must go whole.
    const bool typeOff = band.type != now.type && band.q != ruledQ;
    if (count == 0 && !typeOff) return;
    if (count == 1 && !typeOff) {
        for (const auto& [key, step] : moved)
            if (key) EditSetting(key, c, step, b);
        return;
    }
    // With two or more fields moved, or typeOff, the whole band and its bypass go through the
    // editor in one write.
    editor->Write("window", [&](LUnitControl& m) { m.SetPeqBand(c, b, band, bypassed); });
}

// ---- Band sliders, their deferred step, nudge keys ----

void TfmMain::isEqFreqInAChange(QObject* sender) {
    EqSliderChange(*this, sender, 0);
}
void TfmMain::isEqBwInAChange(QObject* sender) {
    EqSliderChange(*this, sender, 1);
}
void TfmMain::isEqGainInAChange(QObject* sender) {
    EqSliderChange(*this, sender, 2);
}

// The timer is stopped first so that one start gives one tick; the value goes to whichever row is
// the editor's current one at tick time.
void TfmMain::tmEqCurveTimer() {
    tmEqCurve.stop();
    auto* peq = Control<TMyPEQType10>("peqPeq", pendingCurve.channel);
    if (!peq) return;
    const int row = peq->GetNowIndex();
    switch (pendingCurve.kind) {
        case 0:
            peq->SetFreqValue(row, pendingCurve.freq);
            break;
        case 1:
            peq->SetQValue(row, pendingCurve.q);
            break;
        case 2:
            peq->SetGainValue(row, pendingCurve.gain);
            break;
        default:
            break;
    }
}

// Each key in the nudge box moves one slider by one step: Left/Right move the frequency, +, = or -
// the Q, and Up/Down the gain. The slider's own change handler does the rest, other keys are
// ignored, and nothing happens unless all three sliders, the editor and the hint label exist.
void TfmMain::cvdEqParamInAKeyDown(QObject* sender, int key) {
    auto* box = qobject_cast<TCurvyEdit*>(sender);
    if (!box) return;
    const int c = GetTag(box);
    auto* sf = Control<TAdvTrackBar>("isEqFreq", c);
    auto* sq = Control<TAdvTrackBar>("isEqBw", c);
    auto* sg = Control<TAdvTrackBar>("isEqGain", c);
    if (!sf || !sq || !sg || !Control<TMyPEQType10>("peqPeq", c) ||
        !Control<QLabel>("lbFftParam", c))
        return;
    TAdvTrackBar* slider = nullptr;
    int step = 0;
    switch (key) {
        case Qt::Key_Left:
            slider = sf, step = -1;
            break;
        case Qt::Key_Right:
            slider = sf, step = 1;
            break;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            slider = sq, step = 1;
            break;
        case Qt::Key_Minus:
            slider = sq, step = -1;
            break;
        case Qt::Key_Up:
            slider = sg, step = 1;
            break;
        case Qt::Key_Down:
            slider = sg, step = -1;
            break;
        default:
            return;
    }
    // The slider holds its range; at an end the position stays and nothing runs.
    const int target = std::clamp(slider->Position() + step, slider->Min(), slider->Max());
    if (target != slider->Position()) slider->SetPosition(target);
}

// ---- Crossover ----

void TfmMain::isLowCutFreqInAChange(QObject* sender) {
    CutSliderChange(*this, sender, true);
}
void TfmMain::isHighCutFreqInAChange(QObject* sender) {
    CutSliderChange(*this, sender, false);
}
void TfmMain::rzcLowCutSlopInAChange(QObject* sender) {
    CutSettingChange(*this, sender, true);
}
void TfmMain::rzcHighCutSlopInAChange(QObject* sender) {
    CutSettingChange(*this, sender, false);
}
void TfmMain::rzbLowCutBypassInAClick(QObject* sender) {
    CutSettingChange(*this, sender, true);
}
void TfmMain::rzbHighCutBypassInAClick(QObject* sender) {
    CutSettingChange(*this, sender, false);
}

// showParam is true for kinds 0 and 1, the only kinds the crossover sliders set.
void TfmMain::tmHpLpCurveTimer() {
    tmHpLpCurve.stop();
    RedrawCrossover(pendingCurve.channel, pendingCurve.kind == 1, pendingCurve.slope,
                    pendingCurve.freq, pendingCurve.kind == 0 || pendingCurve.kind == 1);
}

void TfmMain::RedrawCrossover(int channel, bool highPass, int slope, double freq, bool showParam) {
    // A slider's redraw of this cut-off still waiting for its tick holds the
    // state before this one: it would draw over it.
    if (tmHpLpCurve.isActive() && pendingCurve.channel == channel &&
        pendingCurve.kind == (highPass ? 1 : 0))
        tmHpLpCurve.stop();
    // Only output channels that have a plot are drawn; the redraw is skipped for any other
    // channel.
    if (!IsOutput(channel) || !plots[channel]) return;
    Plot& plot = *plots[channel];
    CalcCrossoverCurve(plot, highPass, slope, freq, kHighPassSection);
    // The parameter box is shown as type 5 in the high-pass section or as type 3 in the low-pass
    // section.
    if (showParam)
        plot.ShowSectionParam(highPass ? 5 : 3, highPass ? kHighPassSection : kLowPassSection, 0, 0,
                              true);
    plot.DrawTotal(channel);
    UpdatePlot(plot);
}

// ---- EQ bypass, EQ reset, parameter boxes ----

void TfmMain::SetEqBypassWord(int channel, std::uint16_t word) {
    // Channels below 4 write the input EQ bypass word and the others the output one; channels
    // outside the range write nothing.
    if (!IsChannel(channel)) return;
    unitControl->SetWord(channel < 4 ? unit::kInputEqBypass : unit::kOutputEqBypass, word);
}

void TfmMain::DrawEqBypassText(LMyFFTDrawHpLp6dB& plot, bool bypassed) {
    const auto at = layout::BypassTextOrigin(plot.width(), plot.height());
    plot.DrawTextA(at.x, at.y, 60, 0xF0F0F0, "Times New Roman", bypassed ? "BYPASS" : "");
}

void TfmMain::vrbEqBypassInAClick(QObject* sender) {
    if (!qobject_cast<TRzBmpButton*>(sender)) return;
    const int c = GetTag(sender);
    if (!IsChannel(c)) return;
    auto* plot = Control<LMyFFTDrawHpLp6dB>("fftDraw", c);
    if (!plot) return;
    // Each group's mask has one bit per channel: inputs use bit c and outputs bit c - 4, so
    // channel 6 is bit 2. The new state is the inverse of the stored bit, so each click toggles
    // it.
    const int i = c < 4 ? c : c - 4;
    const bool bypass = !((unitControl->GetEqBypassMask(c) >> i) & 1u);
    DrawEqBypassText(*plot, bypass);
    EditSetting("eq.bypass", c, bypass ? 1 : 0);
    plot->update();
}

void TfmMain::vrbEqResetInAClick(QObject* sender) {
    const int c = GetTag(sender);
    bool ok = false;
    // When confirmPeqReset is set, it decides instead of the dialog.
    if (confirmPeqReset) {
        ok = confirmPeqReset(c);
    } else {
        QMessageBox box(QMessageBox::Information, GetLangString("SID_PEQRST"),
                        GetLangString("SID_PEQRST_RESET"), QMessageBox::NoButton, this);
        auto* yes = box.addButton(GetLangString("SID_PEQRST_OK"), QMessageBox::AcceptRole);
        box.addButton(GetLangString("SID_PEQRST_CANCEL"), QMessageBox::RejectRole);
        box.exec();
        // Only the accept-role button confirms; Cancel or closing the box leaves ok false.
        ok = box.clickedButton() == yes;
    }
    if (ok && IsChannel(c)) ResetChannelPeq(c);
}

// Sets every band of the channel to its default, last band first, in the model, on the device, in
// the editor and on the plot. The editor's current row is set to 0 before the loop.
void TfmMain::ResetChannelPeq(int c) {
    auto* peq = Control<TMyPEQType10>("peqPeq", c);
    if (!peq || !IsChannel(c)) return;
    peq->SetNowIndex(0);
    for (int b = BandCount(c) - 1; b >= 0; --b) {
        const PEQ_PARAM d = LUnitControl::GetDefaultPeqBand(c, b);
        // Each band is a separate editor write, so a reset makes one write per band.
        editor->Write("window", [&](LUnitControl& m) { m.SetPeqBand(c, b, d, false); });
        // Sent once more, urgent, so that no later band replaces it in the queue.
        SendCmd(CM_MCS_PEQ(GetDeviceId(), static_cast<std::uint8_t>(c),
                           static_cast<std::uint8_t>(b), d, false),
                true);
        // The default's codes are converted for display: the frequency index to Hz, the gain code
        // to dB and the Q index to its Q; the editor takes the Q as the index d.q.
        const double f = IndexToFreq(d.freq), g = CodeToGain(d.gain), q = PeqQAt(d.q);
        peq->SetEqParamValue(b, f, d.q, g, d.type, false);  // the change handler works on row 0
        if (plots[c]) {
            plots[c]->sections[b].SetFilter(g, f, q, PeqTypeCode(d.type));
            plots[c]->DrawSectionBlock(b, g, blockBand);
        }
    }
    // The total is drawn once, after every section holds its default.
    if (plots[c]) {
        plots[c]->DrawTotal(c);
        UpdatePlot(*plots[c]);
    }
}

// The button's pressed state switches the plot's parameter display, and the group is repainted to
// show it.
void TfmMain::vrbEqShowAllInAClick(QObject* sender) {
    auto* btn = qobject_cast<TRzBmpButton*>(sender);
    if (!btn) return;
    const int c = GetTag(btn);
    auto* plot = Control<LMyFFTDrawHpLp6dB>("fftDraw", c);
    auto* group = Control<QWidget>("rzgFft", c);
    if (!plot || !group) return;
    plot->SetParameterDisplay(btn->Down());
    group->update();
}
