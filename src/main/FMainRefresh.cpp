// Writing the whole model into the controls, the curves it draws, and the
// reset of the meters.
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <array>

#include "FMain.h"
#include "LChannelEntry.h"
#include "LColours.h"
#include "LControlBuilder.h"
#include "LCrossover.h"
#include "LCurveTables.h"
#include "LDynamics.h"
#include "LDynamicsTables.h"
#include "LFirBudget.h"
#include "LMainLayout.h"
#include "LMyFFTDrawHpLp6dB.h"
#include "LNameCodec.h"
#include "LPageItems.h"
#include "LPageTable.h"
#include "LPlot.h"
#include "LProgressBar.h"
#include "LVclControls.h"
#include "MyPEQType10.h"

using namespace ostrel;

namespace {

// A name field: up to the first zero byte, in the code page of the window's
// language.
QString FieldText(std::span<const std::uint8_t> bytes) {
    return QString::fromStdString(DecodeName(bytes));
}

QString FreqText(int index, bool leadingBlank) {
    const double f = IndexToFreq(index);
    if (f >= 1000) return QString::asprintf("%4.2fKHz", f * 0.001);
    return QString::asprintf(leadingBlank ? " %4.1fHz" : "%4.1fHz", f);
}

QString RatioText(int p, const char* limitText) {
    if (p == 15) return limitText;
    if (p < 0 || p > 15) p = 0;
    return QString("1:") + kRatioLabels[p];
}

}  // namespace

namespace {

// A value row: the slider (or up-down) first, then the box from the position
// read back, so a stored value beyond the range shows clamped.
template <class Text>
void ValueRow(const TfmMain& w, const char* slider, const char* box, int ch, int position,
              Text text) {
    int p = position;
    if (auto* s = w.Control<TAdvTrackBar>(slider, ch)) {
        s->SetPosition(position);
        p = s->Position();
    } else if (auto* u = w.Control<TUpDown>(slider, ch)) {
        u->SetPosition(position);
        p = u->Position();
    }
    if (auto* b = w.Control<TCurvyEdit>(box, ch)) b->setText(text(p));
}

// A threshold's text, as the dynamics handlers write it.
QString ThresholdBoxText(int p) {
    return QString::fromStdString(ThresholdText(p));
}

// The rows the compressor and the limiter share, in their order: threshold,
// ratio, attack, release, knee (`proc`: "Comp" or "Limit").
template <class Params>
void KneeRows(const TfmMain& w, const char* proc, int ch, const Params& p) {
    auto row = [&](const char* control, const char* field, int position, auto text) {
        const QByteArray name = QByteArray(proc) + field;
        ValueRow(w, control + name, "cvd" + name, ch, position, text);
    };
    row("is", "Threshold", p.threshold - kThresholdOffset, ThresholdBoxText);
    row("ud", "Ratio", p.ratio, [](int v) { return RatioText(v, "Limit"); });
    row("is", "Attack", p.attack, [](int v) { return QString::asprintf("%3dms", v + 1); });
    row("is", "Release", p.release, [](int v) { return QString::asprintf("%3dms", v + 1); });
    row("ud", "Knee", p.knee, [](int v) { return QString::asprintf("%ddB", v); });
}

// A gain slider (the page's or the gain page's mirror) and its box.
void GainRow(const TfmMain& w, const char* slider, const char* box, int ch, int code) {
    auto* s = w.Control<TAdvTrackBar>(slider, ch);
    if (!s) return;
    s->SetPosition(code + s->Min());
    if (auto* b = w.Control<TCurvyEdit>(box, ch))
        b->setText(QString::fromStdString(MixGainText(s->Position())));
}

void ButtonDown(const TfmMain& w, const char* base, int ch, bool down) {
    if (auto* b = w.Control<TRzBmpButton>(base, ch)) b->SetDown(down);
}

}  // namespace

void TfmMain::ShowChannelPage(const LUnitControl& model, int c) {
    const bool input = c < 4;
    if (!input) {
        // FIR and crossover.
        const FIR_PARAM fir = model.GetFirParam(c);
        if (auto* m = Control<TRzComboBox>("rzcMode", c)) m->SetItemIndex(fir.mode);
        // Every record, a BYPASS or file one too: the designer shows
        // what its OK would send.
        ShowFirDesign(c, fir);
        if (fir.firType >= 1 && fir.firType <= 3) {
            if (auto* ok = Control<QPushButton>("bnFirOK", c)) ok->setEnabled(false);
        } else {
            if (auto* l = Control<QLabel>("lbNowFirTaps", c))
                l->setText(QString::number(outputFirTaps[c - 4]));
            ButtonDown(*this, "rzbFirBypass", c, fir.firType == 0);
        }
        const struct {
            const char* kind;
            int index, slope;
        } xovers[] = {{"LowCut", fir.hpFreq, fir.hpSlope}, {"HighCut", fir.lpFreq, fir.lpSlope}};
        for (const auto& x : xovers) {
            const QString k = x.kind;
            ValueRow(*this, ("is" + k + "Freq").toLatin1(), ("cvd" + k + "Freq").toLatin1(), c,
                     x.index, [](int p) { return FreqText(p, false); });
            if (x.slope != 0) {
                if (auto* s = Control<TRzComboBox>("rzc" + k + "Slop", c))
                    s->SetItemIndex(x.slope - 1);
            }
            if (auto* b = Control<TRzBmpButton>("rzb" + k + "Bypass", c)) b->SetDown(x.slope == 0);
        }
    }

    // PEQ bands into the editor (its change handler stands aside while loading).
    if (auto* peq = Control<TMyPEQType10>("peqPeq", c)) {
        peq->SetNowIndex(0);
        for (int b = 0; b < (input ? 8 : 9); ++b) {
            const PEQ_PARAM band = model.GetPeqBand(c, b);
            peq->SetEqParamValue(b, IndexToFreq(band.freq), band.q, CodeToGain(band.gain),
                                 band.type, model.GetPeqBandBypass(c, b));
        }
    }
    if (input) {
        if (auto* l = Control<QLabel>("lbNowFirTaps", c))
            l->setText(QString::number(inputFirTaps[c]));
        ButtonDown(*this, "rzbFirBypass", c, model.GetInputFirBypass(c));
    }

    GainRow(*this, "isGain", "cvdGain", c, model.GetGain(c));
    const bool inverted = model.GetPolarity(c);
    ButtonDown(*this, "rzbPhase", c, inverted);
    if (auto* btn = Control<TRzBmpButton>("rzbPhase", c))
        btn->SetCaption(GetLangString(inverted ? "SID_PHASE_ON" : "SID_PHASE_OFF"));
    ButtonDown(*this, "rzbMute", c, model.GetMute(c));
    if (auto* plot = Control<LMyFFTDrawHpLp6dB>("fftDraw", c)) {
        const int bit = input ? c : c - 4;
        const bool bypassed = model.GetEqBypassMask(c) & (1u << bit);
        DrawEqBypassText(*plot, bypassed);
    }
    if (auto* l = Control<QLabel>("lbNowFirName", c)) l->setText(FieldText(model.GetFirName(c)));
}

void TfmMain::UpdateAllFromModel(LUnitControl& model) {
    // The band each channel page shows, kept where the page is kept.
    std::array<int, unit::kChannels> bands{};
    for (int c = 0; c < unit::kChannels; ++c)
        if (auto* peq =
                keepPage && ChannelPageMade(c) ? Control<TMyPEQType10>("peqPeq", c) : nullptr)
            bands[std::size_t(c)] = std::clamp(peq->GetNowIndex(), 0, unit::BandCount(c) - 1);
    // The pages not made yet show the model when they are made.
    const PageHold hold(*this);
    // The link window is made at the first refresh that may need its grid,
    // as if it had been there since the start.
    LinkGrid();
    ResetEqCurvesAll();
    loading = true;

    if (auto* l = Find<QLabel>("lbPstNum"))
        l->setText(QString::asprintf(sequences->currentPreset < 1 ? "F%02d" : "U%02d",
                                     sequences->currentPreset));
    ShowModelNames(model);
    // A matrix page not made yet shows the model when it is made.
    if (matrixPageMade) ShowMatrixPage(model);

    curvePending.inputOverviewMask = 0xFFF;
    curvePending.outputOverviewMask = 0xFFF;
    UpdateOverviewCurves();
    // The taps in use, by the budget's own cost table (raw counts clamped).
    firTapsInUse = CountFirTapsInUse(model);

    const int unit = model.GetDelayUnit() <= 2 ? model.GetDelayUnit() : 0;

    for (int c = 0; c < 12; ++c) {
        const bool input = c < 4;

        if (!input) {
            const int o = c - 4;
            // A count from a file or the device never exceeds the slot.
            const FIR_PARAM fir = model.GetFirParam(c);
            if (fir.firType < 1 || fir.firType > 3) outputFirTaps[o] = ClampFirTaps(c, fir.taps);
        } else {
            inputFirTaps[c] = ClampFirTaps(c, model.GetInputFirTaps(c));
        }
        if (ChannelPageMade(c)) ShowChannelPage(model, c);

        // The dynamics pages not made yet show the model, and the curves a
        // refresh after the start draws, when they are made.
        if (dynamicsPagesMade) ShowDynamicsRows(model, c, !initialising);
        if (!initialising) dynamicsCurvesDrawn = true;

        // The gain page's mirror of the gain column.
        GainRow(*this, "isGainBackup", "cvdGainBackup", c, model.GetGain(c));
        const bool inverted = model.GetPolarity(c);
        ButtonDown(*this, "rzbPhaseBackup", c, inverted);
        if (auto* btn = Control<TRzBmpButton>("rzbPhaseBackup", c))
            btn->SetCaption(GetLangString(inverted ? "SID_PHASE_ON" : "SID_PHASE_OFF"));

        // Delay: slider, marker, line, box and time label in the model's unit.
        auto* delay = Control<TAdvTrackBar>("isDelay", c);
        auto* marker = Control<QWidget>("imDelay", c);
        auto* line = Control<QLabel>("lbDelayLine", c);
        auto* time = Control<QLabel>("lbFftDelayTime", c);
        if (delay && marker && line && time) {
            delay->SetPosition(model.GetDelay(c));
            marker->move(
                layout::DelayMarkerLeft(delay->Position(), line->x(), line->width(), delay->Max()),
                marker->y());
            PlaceDelayMarker(c);
            const QString text = QString::fromStdString(DelayText(delay->Position(), unit));
            time->setText(text);
            if (auto* box = Control<TCurvyEdit>("cvdDelay", c)) box->setText(text);
        }

        // The link window's grid follows the stored masks.
        if (linkGrid) linkGrid->ShowLinkGroup(c, model.GetLinkMask(c));

        ButtonDown(*this, "rzbMuteBackup", c, model.GetMute(c));
        SetCurvePending(c);
    }

    // Device-wide: the delay unit button (the FIR names went with the others).
    if (auto* u = Find<TRzBmpButton>(QString("rzbUnit%1").arg(unit))) u->SetDown(true);
    if (signalDialogs != nullptr) signalDialogs->UpdateFromModel(model);
    if (auto* m = Find<QWidget>("pbMatrix")) m->update();
    // Masters and members as the grid now shows them: page captions, toggles.
    if (linkGrid) {
        linkGrid->ApplyMasterButtons();
        linkGrid->ApplyLinkCaptions();
        for (int c = 0; c < 12; ++c) PlaceDelayMarker(c);
    }

    loading = false;
    for (int c = 0; c < unit::kChannels; ++c)
        if (ChannelPageMade(c)) DrawChannelCurves(c);
    UpdateCompEqCurve(Find<LMyFFTDrawHpLp6dB>("fftDrawCompEq"));
    for (int c = 0; c < unit::kChannels; ++c)
        if (ChannelPageMade(c)) SelectEqBand(c, bands[std::size_t(c)]);
    if (currentPage == kPageGain) {
        UpdateOverviewCurves();
    } else {
        UpdateOverlayCurves(currentPage);
    }
    for (int c = unit::kInputs; c < unit::kChannels; ++c)
        if (ChannelPageMade(c)) UpdateOutputFirControls(c);
    if (!initialising) ApplyLockRestrictions();
    if (keepPage) return;
    if (auto* gain = Find<TRzBmpButton>("rzbMenuGain")) {
        rzbMenuInAClick(gain);
        gain->SetDown(true);
    }
}

void TfmMain::DrawChannelCurves(int c) {
    QObject* plot = Control<LMyFFTDrawHpLp6dB>("fftDraw", c);
    if (c < 4) {
        CalcPeqCurve(plot);
        UpdateFirCurve(plot);
    } else {
        UpdateFirCurve(plot);
        CalcPeqCurve(plot);
        UpdateLowCutCurve(plot);
        UpdateHighCutCurve(plot);
    }
}

void TfmMain::ShowDynamicsRows(const LUnitControl& model, int c, bool curves) {
    if (unit::IsInput(c)) {
        const GATE_PARAM g = model.GetGateParam(c);
        ValueRow(*this, "isGateThreshold", "cvdGateThreshold", c, g.threshold - kThresholdOffset,
                 ThresholdBoxText);
        ValueRow(*this, "isGateAttack", "cvdGateAttack", c, g.attack,
                 [](int p) { return QString::asprintf("%dms", p + 1); });
        ValueRow(*this, "isGateRelease", "cvdGateRelease", c, g.release,
                 [](int p) { return QString::asprintf("%dms", p + 1); });
        ValueRow(*this, "isGateRatio", "cvdGateRatio", c, g.ratio,
                 [](int p) { return RatioText(p, "Max"); });
        // The gate plot and its title show input A (not during start-up).
        if (c == 0 && curves) PlotGateCurve(0);
        const COMP_PARAM k = model.GetCompParam(c);
        KneeRows(*this, "Comp", c, k);
        // The side-chain texts come from the model's value, not the slider.
        ValueRow(*this, "isCompEqFreq", "cvdCompEqFreq", c, k.scFreq,
                 [&](int) { return FreqText(k.scFreq, true); });
        ValueRow(*this, "isCompEqType", "cvdCompEqType", c, k.scType,
                 [&](int) { return QString(kCompEqTypeLabels[k.scType < 10 ? k.scType : 0]); });
        if (c == 0 && curves) PlotCompCurve(0);
    } else {
        KneeRows(*this, "Limit", c, model.GetLimitParam(c));
        if (c == 4 && curves) PlotLimitCurve(4);
    }
}

void TfmMain::ShowMatrixPage(const LUnitControl& model) {
    for (int c = 0; c < unit::kChannels; ++c)
        if (auto* l = Control<QLabel>("lbMatrixChName", c))
            l->setText(FieldText(model.GetChannelName(c)));
    // Routing and mix gains.
    for (int c = unit::kInputs; c < unit::kChannels; ++c) {
        const QString out = QString::number(c - unit::kInputs + 1);
        const MixMask mix = model.GetMixMask(c);
        for (int i = 0; i < unit::kInputs; ++i) {
            const QString x(QChar('A' + i));
            if (auto* b = Find<TRzBmpButton>("rzb" + x + "MatrixOut" + out))
                b->SetDown(mix & (1u << i));
        }
        for (int i = 0; i < unit::kInputs; ++i) {
            const QString x(QChar('A' + i));
            auto* ud = Find<TUpDown>("udMixGain" + x + "Out" + out);
            auto* box = Find<TCurvyEdit>("cvd" + x + "MatrixOut" + out);
            if (!ud) continue;
            ud->SetPosition(model.GetMixGain(c, i) + ud->Min());
            if (box) box->setText(QString::fromStdString(MixGainText(ud->Position())));
        }
    }
}

void TfmMain::ShowModelNames(const LUnitControl& model) {
    if (auto* l = Find<QLabel>("lbPstName")) l->setText(FieldText(model.GetPresetName()));
    for (int c = 0; c < 12; ++c) {
        const QString name = FieldText(model.GetChannelName(c));
        if (auto* b = Control<TRzBmpButton>("rzbMenu", c)) b->setToolTip(name);
        // A page not made yet shows its FIR's name when it is made.
        if (!ChannelPageMade(c)) continue;
        if (auto* l = Control<QLabel>("lbNowFirName", c))
            l->setText(FieldText(model.GetFirName(c)));
    }
}

// ---- Meters ----

void TfmMain::ResetMeters() {
    // A page not made yet shows its meters at rest when it is made.
    const PageHold hold(*this);
    pageMeters.fill({0, 0});
    dspFreeUnits = 4809;
    if (auto* l = Find<QLabel>("lbDspMips")) {
        l->setText("DSP:0.0%");
        build::SetFontColour(l, 0xFFFFFF);
        QFont f = l->font();
        f.setPointSize(10);
        l->setFont(f);
    }
    for (int c = 0; c < 12; ++c) {
        const QString x = c < 4 ? QString(QChar('A' + c)) : QString::number(c - 3);
        const QStringList names =
            c < 4 ? QStringList{"pbLevelBackupIn", "pbLimitBackupIn", "pbLevelIn",    "pbLimitIn",
                                "pbLevelGateIn",   "pbLevelCompIn",   "pbLimitCompIn"}
                  : QStringList{"pbLevelBackupOut", "pbLimitBackupOut", "pbLevelOut",
                                "pbLimitOut",       "pbLevelLimitOut",  "pbLimitLimitOut"};
        for (const QString& n : names)
            if (auto* m = Find<LProgressBar>(n + x)) m->SetPosition(0);
    }
    for (const char* n :
         {"pbLevelCompIn", "pbLimitCompIn", "pbLevelGateIn", "pbLevelLimitOut", "pbLimitLimitOut"})
        if (auto* m = Find<LProgressBar>(n)) m->SetPosition(0);
    // Offline after the start the lock state returns to its defaults: the
    // menus open again (the panel-lock flags live in their dialog).
    if (!initialising && !IsConnected()) {
        if (signalDialogs != nullptr) signalDialogs->SetDanteAvailable(1);
        if (lockDialogs != nullptr) {
            const std::array<std::uint8_t, 3> none{};
            lockDialogs->SetPanelLockFlags(none);
        }
        ApplyLockRestrictions();
        SetMenusLocked(false);
    }
}
