// The output processing mode (IIR, FIR, IIR + FIR) and the output FIR
// designer: type, window, taps, cut sliders and boxes, OK, and the bypass of
// the FIR file column. Every change of an output's FIR cost asks the tap
// budget first, for the whole link group, and is undone when refused.
#include <QLabel>
#include <QWidget>
#include <cstdio>
#include <optional>
#include <vector>

#include "FMain.h"
#include "LControlBuilder.h"
#include "LDynamicsEntry.h"
#include "LEntryBoxAdapter.h"
#include "LFirBudget.h"
#include "LMyFFTDrawHpLp6dB.h"
#include "LNameCodec.h"
#include "LPageItems.h"
#include "LPlot.h"
#include "LSettingEditor.h"
#include "LSettingEdits.h"
#include "LVclControls.h"
#include "MyPEQType10.h"

using ostrel::FirTapsOfItem;
using ostrel::GetTag;

namespace {

constexpr int kModeIir = FIR_PARAM::kModeIir, kModeFir = FIR_PARAM::kModeFir,
              kModeIirFir = FIR_PARAM::kModeIirFir;
constexpr int kTypeBypass = FIR_PARAM::kTypeBypass, kTypeLowPass = FIR_PARAM::kTypeLowPass,
              kTypeHighPass = FIR_PARAM::kTypeHighPass, kTypeBandPass = FIR_PARAM::kTypeBandPass,
              kTypeFile = FIR_PARAM::kTypeFile;

// True only for the three types the designer computes itself, so it assumes low-pass, high-pass
// and band-pass sit next to each other in FIR_PARAM; bypass and file filters are not designed.
bool Designed(int type) {
    return type >= kTypeLowPass && type <= kTypeBandPass;
}

// The output's channel from a control's Tag; -1 unless 4..11.
int OutputOf(QObject* sender) {
    // A null sender reads as -1, so every output handler below returns early for it, as it does
    // for an input's Tag 0..3.
    const int c = sender ? GetTag(sender) : -1;
    return c >= 4 && c <= 11 ? c : -1;
}

// The cut box text of a slider position.
QString CutText(int index, bool leadingBlank) {
    // Frequencies from 1000 Hz up are shown in kHz with two decimals, e.g. 1500 gives "1.50KHz".
    // Below that the width 4 pads short values: 5 gives " 5.0Hz", or "  5.0Hz" with the leading
    // blank that the slider handlers ask for.
    const double f = ostrel::IndexToFreq(index);
    if (f >= 1000.0) return QString::asprintf("%4.2fKHz", f * 0.001);
    return QString::asprintf(leadingBlank ? " %4.1fHz" : "%4.1fHz", f);
}

}  // namespace

void TfmMain::SetSectionFlat(ostrel::PlotSection& section) {
    // Used wherever the output FIR section must show no FIR effect: a bypassed filter, IIR mode,
    // or coefficients that are a unit impulse.
    section.SetPrototypeFilter(0, 32000, 0.05, 10, 0, 0);
}

void TfmMain::CreateFirDesign() {
    // Only pages already built get their designer wired; the per-channel overload also skips the
    // inputs.
    for (int c = unit::kInputs; c < unit::kChannels; ++c)
        if (ChannelPageMade(c)) CreateFirDesign(c);
}

void TfmMain::CreateFirDesign(int c) {
    if (c < 4) return;  // the designer is an output's
    // Qt emits activated only for a choice made by the user, so the SetItemIndex calls in the show
    // and refresh code do not re-enter these handlers.
    if (auto* m = Control<TRzComboBox>("rzcMode", c))
        connect(m, &QComboBox::activated, this, [this, m] { rzcModeOutChange(m); });
    if (auto* t = Control<TRzComboBox>("rzcFirType", c))
        connect(t, &QComboBox::activated, this, [this, t] { rzcFirTypeOutChange(t); });
    if (auto* w = Control<TRzComboBox>("rzcFirWin", c))
        connect(w, &QComboBox::activated, this, [this, w] { rzcFirWinOutChange(w); });
    if (auto* t = Control<TRzComboBox>("rzcFirTaps", c))
        connect(t, &QComboBox::activated, this, [this, t] { rzcFirTapsOutChange(t); });
    if (auto* s = Control<TAdvTrackBar>("isFirLowCut", c))
        connect(s, &TAdvTrackBar::OnChange, this, [this](QObject* o) { isFirLowCutOutChange(o); });
    if (auto* s = Control<TAdvTrackBar>("isFirHighCut", c))
        connect(s, &TAdvTrackBar::OnChange, this, [this](QObject* o) { isFirHighCutOutChange(o); });
    for (bool low : {true, false}) {
        // Enter and leaving the box both commit the typed text. One edit can therefore run the
        // entry twice, and the second run reparses the text the first one wrote back.
        if (auto* box = Control<TCurvyEdit>(low ? "cvdFirLowCut" : "cvdFirHighCut", c)) {
            connect(box, &TCurvyEdit::OnKeyDown, this,
                    [this, low](QObject* o, int key, Qt::KeyboardModifiers) {
                        if (ostrel::IsEnterKey(key)) cvdFirCutOutEntry(o, low);
                    });
            connect(box, &TCurvyEdit::OnExit, this,
                    [this, low](QObject* o) { cvdFirCutOutEntry(o, low); });
        }
    }
    if (auto* ok = Control<QPushButton>("bnFirOK", c))
        connect(ok, &QPushButton::clicked, this, [this, ok] { bnFirOKOutClick(ok); });
    if (auto* b = Control<TRzBmpButton>("rzbFirBypass", c))
        connect(b, &QPushButton::clicked, this, [this, b] { rzbFirBypassOutClick(b); });
}

void TfmMain::ShowFirDesign(int ch, const FIR_PARAM& rec) {
    // The refresh calls this with the loading flag set already; elsewhere
    // the flag keeps a cut slider set here from running its handler.
    const bool wasLoading = loading;
    loading = true;
    if (auto* type = Control<TRzComboBox>("rzcFirType", ch))
        type->SetItemIndex(rec.firType <= kTypeBandPass ? rec.firType : kTypeBypass);
    if (auto* win = Control<TRzComboBox>("rzcFirWin", ch)) win->SetItemIndex(rec.window);
    if (auto* taps = Control<TRzComboBox>("rzcFirTaps", ch))
        taps->SetItemIndex(ostrel::FirTapsItemOf(rec.firType, rec.taps));
    for (bool low : {true, false}) {
        auto* slider = Control<TAdvTrackBar>(low ? "isFirLowCut" : "isFirHighCut", ch);
        auto* box = Control<TCurvyEdit>(low ? "cvdFirLowCut" : "cvdFirHighCut", ch);
        if (!slider || !box) continue;
        slider->SetPosition(low ? rec.lowCut : rec.highCut);
        // The box takes the slider's position after SetPosition, not the record's value, so both
        // controls show the same step.
        box->setText(CutText(slider->Position(), false));
    }
    loading = wasLoading;
}

// Copies the designer's controls into firDesign, the pending design that OK sends. taps holds the
// list's item index, not a tap count. If any control is missing, firDesign is left unchanged.
void TfmMain::TakeFirDesign(int ch) {
    auto* type = Control<TRzComboBox>("rzcFirType", ch);
    auto* window = Control<TRzComboBox>("rzcFirWin", ch);
    auto* low = Control<TAdvTrackBar>("isFirLowCut", ch);
    auto* high = Control<TAdvTrackBar>("isFirHighCut", ch);
    auto* taps = Control<TRzComboBox>("rzcFirTaps", ch);
    if (!type || !window || !low || !high || !taps) return;
    firDesign.type = static_cast<std::uint8_t>(type->ItemIndex());
    firDesign.window = static_cast<std::uint8_t>(window->ItemIndex());
    firDesign.lowCut = static_cast<std::uint16_t>(low->Position());
    firDesign.highCut = static_cast<std::uint16_t>(high->Position());
    firDesign.taps = static_cast<std::uint16_t>(taps->ItemIndex());
}

void TfmMain::UpdateOutputFirControls(int ch) {
    auto* mode = Control<TRzComboBox>("rzcMode", ch);
    auto* type = Control<TRzComboBox>("rzcFirType", ch);
    auto* lowBypass = Control<TRzBmpButton>("rzbLowCutBypass", ch);
    auto* highBypass = Control<TRzBmpButton>("rzbHighCutBypass", ch);
    auto* firBypass = Control<TRzBmpButton>("rzbFirBypass", ch);
    auto* lowGroup = Control<QWidget>("rzgLowCut", ch);
    auto* highGroup = Control<QWidget>("rzgHighCut", ch);
    auto* lowSlider = Control<QWidget>("isFirLowCut", ch);
    auto* highSlider = Control<QWidget>("isFirHighCut", ch);
    auto* lowBox = Control<TCurvyEdit>("cvdFirLowCut", ch);
    auto* highBox = Control<TCurvyEdit>("cvdFirHighCut", ch);
    if (!mode || !type || !lowBypass || !highBypass || !firBypass || !lowGroup || !highGroup ||
        !lowSlider || !highSlider || !lowBox || !highBox)
        return;
    // The layout follows the stored record, not firDesign, so an unapplied edit does not change
    // what is enabled.
    const FIR_PARAM rec = unitControl->GetFirParam(ch);
    const int m = mode->ItemIndex();
    // All three bypass buttons start raised; each case below presses only the ones its state
    // needs.
    lowBypass->SetDown(false);
    highBypass->SetDown(false);
    firBypass->SetDown(false);

    // The designer column and the file column share the FIR group here, so
    // each column is switched control by control.
    auto designer = [this, ch](bool on) {
        for (const char* n : {"lbFirType", "rzcFirType", "lbFirWin", "rzcFirWin", "lbFirLowCut",
                              "isFirLowCut", "cvdFirLowCut", "lbFirHighCut", "isFirHighCut",
                              "cvdFirHighCut", "lbFirTaps", "rzcFirTaps", "bnFirOK"})
            if (auto* w = Control<QWidget>(n, ch)) w->setEnabled(on);
    };
    auto fileColumn = [this, ch](bool on) {
        for (const char* n : {"lbFirBypass", "rzbFirBypass", "lbShowFirTaps", "lbNowFirTaps",
                              "lbShowFirName", "lbNowFirName"})
            if (auto* w = Control<QWidget>(n, ch)) w->setEnabled(on);
        // The first output's file button has its own name; outputs 2..8 are numbered ch - 3.
        if (auto* w = Find<QWidget>(ch == 4 ? QString("sbOpenFileOut1")
                                            : QString("sbOpenFirFileOut%1").arg(ch - 3)))
            w->setEnabled(on);
    };
    // Grey: a file filter runs, the designer's cut-offs are not in force.
    auto boxColour = [](TCurvyEdit* box, bool grey) {
        ostrel::build::SetBoxTextColour(box, grey ? QColor(0x90, 0x90, 0x90) : QColor());
    };

    // Both IIR modes show the crossover groups on top. In IIR + FIR only the file column is
    // usable, and its bypass shows pressed unless a file filter (type 4) is in the record.
    if (m == kModeIir || m == kModeIirFir) {
        lowGroup->setEnabled(true);
        highGroup->setEnabled(true);
        lowGroup->raise();
        highGroup->raise();
        designer(false);  // the crossover stands in its place
        fileColumn(m == kModeIirFir);
        if (m == kModeIirFir && rec.firType < kTypeFile) firBypass->SetDown(true);
    } else {
        lowGroup->setEnabled(false);
        highGroup->setEnabled(false);
        fileColumn(true);
        // FIR mode with a designed or bypassed filter: the designer column is live and its boxes
        // return to the normal colour.
        if (rec.firType <= kTypeBandPass) {
            designer(true);
            boxColour(lowBox, false);
            boxColour(highBox, false);
            // Enables the cut controls for the current type and enables OK, unless the loading
            // flag makes the handler return at once.
            rzcFirTypeOutChange(type);
            // In BYPASS no cut applies, so all four cut controls are disabled and the FIR bypass
            // shows pressed.
            if (rec.firType == kTypeBypass) {
                type->SetItemIndex(0);
                lowSlider->setEnabled(false);
                highSlider->setEnabled(false);
                lowBox->setEnabled(false);
                highBox->setEnabled(false);
                firBypass->SetDown(true);
            } else {
                fileColumn(false);  // no file while a designed filter runs
            }
        } else {
            type->SetItemIndex(0);  // the list has no item for a file filter
            designer(false);
            boxColour(lowBox, true);
            boxColour(highBox, true);
        }
    }
    // A slope of 0 means that crossover side is off, shown as its bypass pressed.
    lowBypass->SetDown(rec.hpSlope == 0);
    highBypass->SetDown(rec.lpSlope == 0);
}

void TfmMain::rzcModeOutChange(QObject* sender) {
    if (loading) return;
    auto* mode = qobject_cast<TRzComboBox*>(sender);
    const int c = OutputOf(sender);
    if (!mode || c < 0) return;
    auto* peq = Control<TMyPEQType10>("peqPeq", c);
    auto* plotControl = Control<ostrel::LMyFFTDrawHpLp6dB>("fftDraw", c);
    auto* tapsLabel = Control<QLabel>("lbNowFirTaps", c);
    if (!peq || !plotControl || !tapsLabel) return;
    FIR_PARAM rec = unitControl->GetFirParam(c);
    // Each output of the link group carries the same FIR, so every cost difference below is
    // multiplied by the group's size.
    const int g = unitControl->GetLinkCount(c);
    const int m = mode->ItemIndex();
    if (m < 0 || m == rec.mode) return;
    const int oldCost = ostrel::OutputFirCost(rec.mode, rec.firType, rec.taps);
    FIR_PARAM next = rec;
    next.mode = static_cast<std::uint16_t>(m);
    // Entering IIR + FIR cannot keep a designed filter: it becomes BYPASS with a count of 512. The
    // budget is asked for that new cost, not the old design's.
    const bool dropDesign = m == kModeIirFir && Designed(rec.firType);
    if (dropDesign) {
        next.firType = kTypeBypass;
        next.taps = 512;
    }
    if (ReserveFirTaps((ostrel::OutputFirCost(next.mode, next.firType, next.taps) - oldCost) * g)) {
        mode->SetItemIndex(kModeIir);  // only leaving IIR can cost more
        return;
    }
    if (dropDesign) {
        tapsLabel->setText("512");
        // A unit impulse makes the bypass button's identity check draw the section flat until a
        // file is loaded.
        outputFirCoeffs[c - 4] = UnitImpulse<kOutputFirMaxTaps>();
    }
    // The pending design starts again from the record, and the designer
    // shows it: an edit left unapplied before the switch is dropped.
    ShowFirDesign(c, next);
    UpdateOutputFirControls(c);
    // The model takes the new record before the FilterMode command names the channel and mode to
    // the processor.
    editor->Write("window", [&](LUnitControl& m) { m.SetFirParam(c, next); });
    SendCmd(CM_MCS_CMD(GetDeviceId(), mcs::FilterMode, static_cast<std::uint8_t>(c),
                       static_cast<std::uint8_t>(m)),
            true);
    UpdateFirCurve(plotControl);
    // Reloads firDesign from the controls that ShowFirDesign just set, between the FIR curve and
    // the crossover curves.
    TakeFirDesign(c);
    UpdateLowCutCurve(plotControl);
    UpdateHighCutCurve(plotControl);
    CalcPeqCurve(plotControl);
    // A channel whose plot is not built still gets its model and curve page updated.
    if (ostrel::Plot* plot = plots[c].get()) {
        const int band = peq->GetNowIndex();
        plot->ShowSectionParam(peq->GetTypeValue(band), band, peq->GetGainValue(band),
                               peq->GetQValue(band), true);
        plot->DrawTotal(c);
    }
    plotControl->UpdateCurvePage();
    SetCurvePending(c);
}

void TfmMain::rzcFirTypeOutChange(QObject* sender) {
    if (loading) return;
    auto* type = qobject_cast<TRzComboBox*>(sender);
    const int c = OutputOf(sender);
    if (!type || c < 0) return;
    auto* ok = Control<QPushButton>("bnFirOK", c);
    auto* taps = Control<TRzComboBox>("rzcFirTaps", c);
    if (!ok || !taps) return;
    ok->setEnabled(true);
    const int t = type->ItemIndex();
    // The low cut matters only with a high-pass edge (high-pass, band-pass) and the high cut only
    // with a low-pass edge; BYPASS disables both.
    const bool low = t == kTypeHighPass || t == kTypeBandPass;
    const bool high = t == kTypeLowPass || t == kTypeBandPass;
    for (const char* n : {"isFirLowCut", "cvdFirLowCut"})
        if (auto* w = Control<QWidget>(n, c)) w->setEnabled(low);
    for (const char* n : {"isFirHighCut", "cvdFirHighCut"})
        if (auto* w = Control<QWidget>(n, c)) w->setEnabled(high);
    // The taps item is copied too, so a type change alone leaves firDesign complete for OK.
    firDesign.taps = static_cast<std::uint16_t>(taps->ItemIndex());
    firDesign.type = static_cast<std::uint8_t>(t);
}

// A designer drop-down of an output changed by the user: enables its OK and
// gives the chosen index; nothing when the sender is not such a drop-down.
std::optional<int> TfmMain::FirDesignPick(QObject* sender) {
    if (loading) return std::nullopt;
    auto* combo = qobject_cast<TRzComboBox*>(sender);
    const int c = OutputOf(sender);
    // The OK button is looked up only for a valid output; a missing one also yields no pick.
    auto* ok = c >= 0 ? Control<QPushButton>("bnFirOK", c) : nullptr;
    if (!combo || !ok) return std::nullopt;
    ok->setEnabled(true);
    return combo->ItemIndex();
}

void TfmMain::rzcFirWinOutChange(QObject* sender) {
    if (const auto index = FirDesignPick(sender))
        firDesign.window = static_cast<std::uint8_t>(*index);
}

void TfmMain::rzcFirTapsOutChange(QObject* sender) {
    if (const auto index = FirDesignPick(sender))
        firDesign.taps = static_cast<std::uint16_t>(*index);
}

void TfmMain::isFirLowCutOutChange(QObject* sender) {
    if (loading) return;
    auto* low = qobject_cast<TAdvTrackBar*>(sender);
    const int c = OutputOf(sender);
    if (!low || c < 0) return;
    auto* high = Control<TAdvTrackBar>("isFirHighCut", c);
    auto* type = Control<TRzComboBox>("rzcFirType", c);
    auto* box = Control<TCurvyEdit>("cvdFirLowCut", c);
    auto* ok = Control<QPushButton>("bnFirOK", c);
    if (!high || !type || !box || !ok) return;
    ok->setEnabled(true);
    // Keeps low below high while both matter. With high at 40 and low dragged to 40, a high-pass
    // moves high to 41, while a band-pass puts low back at 39. A low-pass ignores the low cut and
    // leaves both as they are.
    if (high->Position() <= low->Position()) {
        if (type->ItemIndex() == kTypeHighPass)
            high->SetPosition(low->Position() + 1);  // pushes the high cut along
        else if (type->ItemIndex() == kTypeBandPass)
            low->SetPosition(high->Position() - 1);  // stops one step below
    }
    box->setText(CutText(low->Position(), true));
    firDesign.lowCut = static_cast<std::uint16_t>(low->Position());
}

void TfmMain::isFirHighCutOutChange(QObject* sender) {
    if (loading) return;
    auto* high = qobject_cast<TAdvTrackBar*>(sender);
    const int c = OutputOf(sender);
    if (!high || c < 0) return;
    auto* low = Control<TAdvTrackBar>("isFirLowCut", c);
    auto* type = Control<TRzComboBox>("rzcFirType", c);
    auto* box = Control<TCurvyEdit>("cvdFirHighCut", c);
    auto* ok = Control<QPushButton>("bnFirOK", c);
    if (!low || !type || !box || !ok) return;
    ok->setEnabled(true);
    // The mirror of the low-cut rule: a low-pass moves low to one step below high, and a band-pass
    // holds high one step above low.
    if (low->Position() >= high->Position()) {
        if (type->ItemIndex() == kTypeLowPass)
            low->SetPosition(high->Position() - 1);  // pulls the low cut down
        else if (type->ItemIndex() == kTypeBandPass)
            high->SetPosition(low->Position() + 1);  // stops one step above
    }
    box->setText(CutText(high->Position(), true));
    firDesign.highCut = static_cast<std::uint16_t>(high->Position());
}

// Runs even while loading. Text that does not parse leaves the slider as it was, and the box is
// rewritten from the slider either way.
void TfmMain::cvdFirCutOutEntry(QObject* sender, bool lowCut) {
    auto* box = qobject_cast<TCurvyEdit*>(sender);
    const int c = OutputOf(sender);
    if (!box || c < 0) return;
    auto* slider = Control<TAdvTrackBar>(lowCut ? "isFirLowCut" : "isFirHighCut", c);
    if (!slider) return;
    const int lo = lowCut ? ostrel::kFirLowCutMin : ostrel::kFirHighCutMin;
    const int hi = lowCut ? ostrel::kFirLowCutMax : ostrel::kFirHighCutMax;
    // Unsigned decimal with Hz, then k / K for thousands.
    std::string text = box->text().toStdString();
    ostrel::StripSuffixGroup(text, ostrel::kSuffixHz);
    // Hz is stripped first, so "1.5kHz" leaves "1.5" with kilo set, giving 1500 Hz.
    const bool kilo = ostrel::StripSuffixGroup(text, ostrel::kSuffixKilo);
    // The unsigned decimal set: a blank ("1 kHz") or a comma ends the number.
    const bool ok = !text.empty() && text != "." &&
                    std::count(text.begin(), text.end(), '.') <= 1 && ostrel::IsNumericText(text);
    if (ok) {
        const double hz = ostrel::ReadDecimal(text) * (kilo ? 1000.0 : 1.0);
        // The result is clamped to the slider's range for that side, so out-of-range input lands
        // on the nearest end step.
        const int index = std::clamp(FreqToIndex(hz), lo, hi);
        if (index != slider->Position()) slider->SetPosition(index);
    }
    box->setText(CutText(slider->Position(), false));
    box->end(false);
}

void TfmMain::bnFirOKOutClick(QObject* sender) {
    if (loading) return;
    const int c = OutputOf(sender);
    if (c < 0) return;
    auto* type = Control<TRzComboBox>("rzcFirType", c);
    auto* taps = Control<TRzComboBox>("rzcFirTaps", c);
    auto* win = Control<TRzComboBox>("rzcFirWin", c);
    auto* ok = Control<QPushButton>("bnFirOK", c);
    auto* firBypass = Control<TRzBmpButton>("rzbFirBypass", c);
    auto* nameLabel = Control<QLabel>("lbNowFirName", c);
    auto* tapsLabel = Control<QLabel>("lbNowFirTaps", c);
    if (!type || !taps || !win || !ok || !firBypass || !nameLabel || !tapsLabel) return;
    const FIR_PARAM rec = unitControl->GetFirParam(c);
    const int g = unitControl->GetLinkCount(c);
    const int oldCost = ostrel::OutputFirCost(rec.mode, rec.firType, rec.taps);
    // Both costs use the record's mode; only the pending type and taps differ from what is stored.
    const int newCost = ostrel::OutputFirCost(rec.mode, firDesign.type, firDesign.taps);
    // The design goes back to the record, cuts included, so that the next
    // OK sends nothing the controls do not show.
    auto backToRecord = [&] {
        ShowFirDesign(c, rec);
        TakeFirDesign(c);
        const int t = type->ItemIndex();
        const bool low = t == kTypeHighPass || t == kTypeBandPass;
        const bool high = t == kTypeLowPass || t == kTypeBandPass;
        for (const char* n : {"isFirLowCut", "cvdFirLowCut"})
            if (auto* w = Control<QWidget>(n, c)) w->setEnabled(low);
        for (const char* n : {"isFirHighCut", "cvdFirHighCut"})
            if (auto* w = Control<QWidget>(n, c)) w->setEnabled(high);
        ok->setEnabled(false);
    };
    const bool designed = Designed(firDesign.type);
    const bool bypass = firDesign.type == kTypeBypass;
    int booked = 0;
    if (designed) {
        if (ReserveFirTaps((newCost - oldCost) * g)) {
            // The name a designed filter takes goes before the budget is
            // asked, and stays when it refuses.
            const QString name = QString("Out%1File").arg(c - 3);
            const unit::Name field = ostrel::NameField(name.toStdString());
            nameLabel->setText(name);
            EditSetting("fir.name", c, ostrel::settings::Value{0, {field.begin(), field.end()}});
            return backToRecord();
        }
        // Kept so that an editor refusal below hands back exactly what was reserved.
        booked = (newCost - oldCost) * g;
    } else if (bypass) {
        ReserveFirTaps(-oldCost * g);  // a give-back is never refused
        booked = -oldCost * g;
    }
    // What the designer shows, in the one frame OK sends; a designed
    // filter's length is the list's item, BYPASS keeps the old count.
    std::vector<ostrel::settings::Part> parts;
    // A setting the table does not know for this output is left out of the frame rather than sent
    // empty.
    auto part = [&](const char* key, int step) {
        if (const auto* s = ostrel::settings::Find(key, {c, -1})) parts.push_back({s, {step, {}}});
    };
    part("fir.type", firDesign.type);
    part("fir.window", firDesign.window);
    part("fir.lowcut", firDesign.lowCut);
    part("fir.highcut", firDesign.highCut);
    // BYPASS keeps the record's tap count, so taps is sent only with a designed filter.
    if (designed) part("fir.taps", firDesign.taps);
    const ostrel::settings::Verdict verdict = editor->EditTogether(parts, "window");
    if (!verdict.Ok()) {
        // The editor refused after the budget agreed, so the reservation is returned before the
        // controls are restored.
        firTapsInUse -= booked;
        if (verdict.refusal == ostrel::settings::Refusal::OverBudget && information)
            information->ShowInformation(ostrel::sid::InfoErrorFirTaps);
        return backToRecord();
    }
    if (designed) nameLabel->setText(QString("Out%1File").arg(c - 3));
    if (bypass) {
        // A bypass or file record already holds a tap count, but a designed record holds a list
        // index, which is converted. This count then replaces the index in firDesign.
        const int count = (rec.firType == kTypeBypass || rec.firType == kTypeFile)
                              ? rec.taps
                              : FirTapsOfItem(rec.taps);
        firDesign.taps = static_cast<std::uint16_t>(count);
        tapsLabel->setText(QString::number(count));
    }
    ok->setEnabled(false);
    if (ostrel::Plot* plot = plots[c].get()) {
        ostrel::PlotSection& s = plot->sections[ostrel::kOutputFirSection];
        // The same split as above: BYPASS holds a count, a designed type holds an item index.
        const int length =
            firDesign.type == kTypeBypass ? firDesign.taps : FirTapsOfItem(firDesign.taps);
        s.SetFirDesign(firDesign.type, firDesign.window, IndexToFreq(firDesign.lowCut),
                       IndexToFreq(firDesign.highCut), length);
        s.CalcFirDesignResponse();
        plot->DrawTotal(c);
        if (plot->plotControl) plot->plotControl->UpdateCurvePage();
    }
    // The file column is usable only once BYPASS is in force; a designed filter locks it.
    for (const char* n : {"lbFirBypass", "rzbFirBypass", "lbShowFirTaps", "lbNowFirTaps",
                          "lbShowFirName", "lbNowFirName"})
        if (auto* w = Control<QWidget>(n, c)) w->setEnabled(bypass);
    if (auto* w = Find<QWidget>(c == 4 ? QString("sbOpenFileOut1")
                                       : QString("sbOpenFirFileOut%1").arg(c - 3)))
        w->setEnabled(bypass);
    if (bypass) firBypass->SetDown(true);
}

void TfmMain::rzbFirBypassOutClick(QObject* sender) {
    auto* button = qobject_cast<TRzBmpButton*>(sender);
    const int c = OutputOf(sender);
    if (!button || c < 0) return;
    FIR_PARAM rec = unitControl->GetFirParam(c);
    const int g = unitControl->GetLinkCount(c);
    const bool pressed = button->Down();
    // Pressed bypasses the file filter (type 0), raised runs it (type 4) with
    // the taps field as its count. The booking moves by the cost before and
    // after: a design held in IIR + FIR (an image from the device or a file)
    // gives its index * 32 + 256 back, and its index is what type 4 counts.
    // In IIR mode both types cost nothing.
    const int type = pressed ? kTypeBypass : kTypeFile;
    // Example: a design at item index 8 held in IIR + FIR costs 8 * 32 + 256 = 512 taps, so
    // raising the button changes the booking by the file cost at count 8 minus 512.
    const int delta = ostrel::OutputFirCost(rec.mode, type, rec.taps) -
                      ostrel::OutputFirCost(rec.mode, rec.firType, rec.taps);
    if (ReserveFirTaps(delta * g)) {
        // Only raising the button can cost more, so a refusal shows it pressed again.
        button->SetDown(true);
        return;
    }
    ostrel::Plot* plot = plots[c].get();
    if (plot) {
        ostrel::PlotSection& s = plot->sections[ostrel::kOutputFirSection];
        const auto& coef = outputFirCoeffs[c - 4];
        const int count = outputFirTaps[c - 4];
        // Coefficients of 1 followed by zeros, such as the impulse set by a mode switch, pass the
        // signal unchanged and are drawn flat.
        bool identity = count >= 1 && coef[0] == 1.0f;
        for (int i = 1; identity && i < count; ++i) identity = coef[i] == 0.0f;
        if (pressed || rec.mode == kModeIir || identity) {
            SetSectionFlat(s);
        } else {
            s.SetFirCoefficients(coef.data(), count);
            s.CalcFirCoefficientResponse();
        }
        plot->DrawTotal(c);
        if (plot->plotControl) plot->plotControl->UpdateCurvePage();
    }
    // The record changes only after the budget has agreed; the model write and the control refresh
    // both read it.
    rec.firType = static_cast<std::uint8_t>(type);
    SetCurvePending(c);
    editor->Write("window", [&](LUnitControl& m) { m.SetFirSettings(c, rec); });
    UpdateOutputFirControls(c);
}
