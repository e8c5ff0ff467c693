// Writing the whole model into the controls, the curves it draws, and the
// reset of the meters.
#include <QLabel>
#include <QPushButton>

#include "FMain.h"
#include "LChannelEntry.h"
#include "LColours.h"
#include "LControlBuilder.h"
#include "LCrossover.h"
#include "LCurveTables.h"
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

void TfmMain::UpdateAllFromModel(LUnitControl& model) {
    // The link window is made at the first refresh that may need its grid,
    // as if it had been there since the start.
    LinkGrid();
    ResetEqCurvesAll();
    loading = true;

    if (auto* l = Find<QLabel>("lbPstNum"))
        l->setText(QString::asprintf(sequences->currentPreset < 1 ? "F%02d" : "U%02d",
                                     sequences->currentPreset));
    ShowModelNames(model);

    curvePending.inputOverviewMask = 0xFFF;
    curvePending.outputOverviewMask = 0xFFF;
    UpdateOverviewCurves();
    // The taps in use, by the budget's own cost table (raw counts clamped).
    firTapsInUse = CountFirTapsInUse(model);

    // A value row: the slider (or up-down) first, then the box from the
    // position read back, so a stored value beyond the range shows clamped.
    auto row = [this](const char* slider, const char* box, int ch, int position, auto text) {
        int p = position;
        if (auto* s = Control<TAdvTrackBar>(slider, ch)) {
            s->SetPosition(position);
            p = s->Position();
        } else if (auto* u = Control<TUpDown>(slider, ch)) {
            u->SetPosition(position);
            p = u->Position();
        }
        if (auto* b = Control<TCurvyEdit>(box, ch)) b->setText(text(p));
    };
    auto gainRow = [this](int ch, int code) {
        auto* main = Control<TAdvTrackBar>("isGain", ch);
        auto* mirror = Control<TAdvTrackBar>("isGainBackup", ch);
        if (!main || !mirror) return;
        main->SetPosition(code + main->Min());
        mirror->SetPosition(main->Position());
        const QString text = QString::fromStdString(MixGainText(mirror->Position()));
        for (const char* box : {"cvdGain", "cvdGainBackup"})
            if (auto* b = Control<TCurvyEdit>(box, ch)) b->setText(text);
    };
    auto buttonDown = [this](const char* base, int ch, bool down) {
        if (auto* b = Control<TRzBmpButton>(base, ch)) b->SetDown(down);
    };
    const int unit = model.GetDelayUnit() <= 2 ? model.GetDelayUnit() : 0;

    for (int c = 0; c < 12; ++c) {
        const bool input = c < 4;

        if (!input) {
            const int o = c - 4;
            // Routing and mix gains.
            const MixMask mix = model.GetMixMask(c);
            for (int i = 0; i < 4; ++i) {
                const QString x(QChar('A' + i));
                if (auto* b = Find<TRzBmpButton>(QString("rzb%1MatrixOut%2").arg(x).arg(o + 1)))
                    b->SetDown(mix & (1u << i));
            }
            for (int i = 0; i < 4; ++i) {
                const QString x(QChar('A' + i));
                auto* ud = Find<TUpDown>(QString("udMixGain%1Out%2").arg(x).arg(o + 1));
                auto* box = Find<TCurvyEdit>(QString("cvd%1MatrixOut%2").arg(x).arg(o + 1));
                if (!ud) continue;
                ud->SetPosition(model.GetMixGain(c, i) + ud->Min());
                if (box) box->setText(QString::fromStdString(MixGainText(ud->Position())));
            }
            // FIR and crossover.
            const FIR_PARAM fir = model.GetFirParam(c);
            if (auto* m = Control<TRzComboBox>("rzcMode", c)) m->SetItemIndex(fir.mode);
            // Every record, a BYPASS or file one too: the designer shows
            // what its OK would send.
            ShowFirDesign(c, fir);
            if (fir.firType >= 1 && fir.firType <= 3) {
                if (auto* ok = Control<QPushButton>("bnFirOK", c)) ok->setEnabled(false);
            } else {
                // A count from a file or the device never exceeds the slot.
                outputFirTaps[o] = ClampFirTaps(c, fir.taps);
                if (auto* l = Control<QLabel>("lbNowFirTaps", c))
                    l->setText(QString::number(outputFirTaps[o]));
                buttonDown("rzbFirBypass", c, fir.firType == 0);
            }
            const struct {
                const char* kind;
                int index, slope;
            } xovers[] = {{"LowCut", fir.hpFreq, fir.hpSlope},
                          {"HighCut", fir.lpFreq, fir.lpSlope}};
            for (const auto& x : xovers) {
                const QString k = x.kind;
                row(("is" + k + "Freq").toLatin1(), ("cvd" + k + "Freq").toLatin1(), c, x.index,
                    [](int p) { return FreqText(p, false); });
                if (x.slope != 0) {
                    if (auto* s = Control<TRzComboBox>("rzc" + k + "Slop", c))
                        s->SetItemIndex(x.slope - 1);
                }
                if (auto* b = Control<TRzBmpButton>("rzb" + k + "Bypass", c))
                    b->SetDown(x.slope == 0);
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
            const GATE_PARAM g = model.GetGateParam(c);
            row("isGateThreshold", "cvdGateThreshold", c - 0, g.threshold - 180,
                [](int p) { return QString::asprintf("%+1.1fdB", p * 0.5); });
            row("isGateAttack", "cvdGateAttack", c, g.attack,
                [](int p) { return QString::asprintf("%dms", p + 1); });
            row("isGateRelease", "cvdGateRelease", c, g.release,
                [](int p) { return QString::asprintf("%dms", p + 1); });
            row("isGateRatio", "cvdGateRatio", c, g.ratio,
                [](int p) { return RatioText(p, "Max"); });
            // The gate plot and its title show input A (not during start-up).
            if (c == 0 && !initialising) PlotGateCurve(0);
            const COMP_PARAM k = model.GetCompParam(c);
            row("isCompThreshold", "cvdCompThreshold", c, k.threshold - 180,
                [](int p) { return QString::asprintf("%+1.1fdB", p * 0.5); });
            row("udCompRatio", "cvdCompRatio", c, k.ratio,
                [](int p) { return RatioText(p, "Limit"); });
            row("isCompAttack", "cvdCompAttack", c, k.attack,
                [](int p) { return QString::asprintf("%3dms", p + 1); });
            row("isCompRelease", "cvdCompRelease", c, k.release,
                [](int p) { return QString::asprintf("%3dms", p + 1); });
            row("udCompKnee", "cvdCompKnee", c, k.knee,
                [](int p) { return QString::asprintf("%ddB", p); });
            // The side-chain texts come from the model's value, not the slider.
            row("isCompEqFreq", "cvdCompEqFreq", c, k.scFreq,
                [&](int) { return FreqText(k.scFreq, true); });
            row("isCompEqType", "cvdCompEqType", c, k.scType,
                [&](int) { return QString(kCompEqTypeLabels[k.scType < 10 ? k.scType : 0]); });
            if (c == 0 && !initialising) PlotCompCurve(0);

            inputFirTaps[c] = ClampFirTaps(c, model.GetInputFirTaps(c));
            if (auto* l = Control<QLabel>("lbNowFirTaps", c))
                l->setText(QString::number(inputFirTaps[c]));
            buttonDown("rzbFirBypass", c, model.GetInputFirBypass(c));
        } else {
            const LIMIT_PARAM l = model.GetLimitParam(c);
            row("isLimitThreshold", "cvdLimitThreshold", c, l.threshold - 180,
                [](int p) { return QString::asprintf("%+1.1fdB", p * 0.5); });
            row("udLimitRatio", "cvdLimitRatio", c, l.ratio,
                [](int p) { return RatioText(p, "Limit"); });
            row("isLimitAttack", "cvdLimitAttack", c, l.attack,
                [](int p) { return QString::asprintf("%3dms", p + 1); });
            row("isLimitRelease", "cvdLimitRelease", c, l.release,
                [](int p) { return QString::asprintf("%3dms", p + 1); });
            row("udLimitKnee", "cvdLimitKnee", c, l.knee,
                [](int p) { return QString::asprintf("%ddB", p); });
            if (c == 4 && !initialising) PlotLimitCurve(4);
        }

        gainRow(c, model.GetGain(c));
        const bool inverted = model.GetPolarity(c);
        buttonDown("rzbPhase", c, inverted);
        buttonDown("rzbPhaseBackup", c, inverted);
        const QString phase = GetLangString(inverted ? "SID_PHASE_ON" : "SID_PHASE_OFF");
        for (const char* b : {"rzbPhase", "rzbPhaseBackup"})
            if (auto* btn = Control<TRzBmpButton>(b, c)) btn->SetCaption(phase);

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

        const bool muted = model.GetMute(c);
        buttonDown("rzbMute", c, muted);
        buttonDown("rzbMuteBackup", c, muted);
        SetCurvePending(c);
        if (auto* plot = Control<LMyFFTDrawHpLp6dB>("fftDraw", c)) {
            const int bit = input ? c : c - 4;
            const bool bypassed = model.GetEqBypassMask(c) & (1u << bit);
            DrawEqBypassText(*plot, bypassed);
        }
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
    for (int c = 0; c < 12; ++c) {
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
    UpdateCompEqCurve(Find<LMyFFTDrawHpLp6dB>("fftDrawCompEq"));
    SelectFirstEqBandAll();
    if (currentPage == kPageGain) {
        UpdateOverviewCurves();
    } else {
        UpdateOverlayCurves(currentPage);
    }
    for (int c = 4; c < 12; ++c) UpdateOutputFirControls(c);
    if (!initialising) ApplyLockRestrictions();
    if (auto* gain = Find<TRzBmpButton>("rzbMenuGain")) {
        rzbMenuInAClick(gain);
        gain->SetDown(true);
    }
}

void TfmMain::ShowModelNames(const LUnitControl& model) {
    if (auto* l = Find<QLabel>("lbPstName")) l->setText(FieldText(model.GetPresetName()));
    for (int c = 0; c < 12; ++c) {
        const QString name = FieldText(model.GetChannelName(c));
        if (auto* l = Control<QLabel>("lbMatrixChName", c)) l->setText(name);
        if (auto* b = Control<TRzBmpButton>("rzbMenu", c)) b->setToolTip(name);
        if (auto* l = Control<QLabel>("lbNowFirName", c))
            l->setText(FieldText(model.GetFirName(c)));
    }
}

// ---- Meters ----

void TfmMain::ResetMeters() {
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
