// Link groups on the main window: storing a mask, the page-button captions
// and the toggles a member loses, and the channel copy.
#include <algorithm>

#include "FMain.h"
#include "LCmd.h"
#include "LFirBudget.h"
#include "LLinkGroups.h"
#include "LPlot.h"
#include "LUnitRecords.h"
#include "LVclControls.h"

using namespace ostrel;

namespace {

using unit::IsChannel;
using unit::IsInput;

bool SameSide(int a, int b) {
    return unit::SideFirst(a) == unit::SideFirst(b);
}

// An overlay toggle's mark: the input's letter, the output's number.
QString ToggleMark(int channel) {
    const int i = unit::SideBit(channel);
    return IsInput(channel) ? QString(QChar('A' + i)) : QString::number(i + 1);
}

}  // namespace

void TfmMain::SetLinkMask(int channel, int mask) {
    editor->Write("window",
                  [&](LUnitControl& m) { m.SetLinkMask(channel, static_cast<LinkMask>(mask)); });
}

int TfmMain::GetChannelFirTaps(int channel) const {
    // What the channel runs: a design parked in IIR mode counts nothing for
    // the link selection and the copy, though the running count keeps it.
    return ChannelFirRunTaps(*unitControl, channel);
}

void TfmMain::SetMenuLinkCaption(int master, int member) {
    if (!IsChannel(master) || !IsChannel(member)) return;
    if (auto* b = Control<TRzBmpButton>("rzbMenu", member))
        b->SetCaption(QString::fromStdString(MenuLinkCaption(master, member)));
}

void TfmMain::ShowChannelInOverlays(int channel, bool visible) {
    if (!IsChannel(channel)) return;
    const bool input = IsInput(channel);
    const QString mark = ToggleMark(channel);
    // A page not made yet hides the toggle when it is made.
    overlayShown[static_cast<std::size_t>(channel)] = visible;
    const PageHold hold(*this);
    auto apply = [&](TRzBmpButton* toggle, auto clearPending, ostrel::Plot* plot, int curve) {
        if (toggle == nullptr) return;
        toggle->setVisible(visible);
        if (visible) return;
        toggle->SetDown(false);
        clearPending();
        if (plot == nullptr) return;
        plot->RemoveCurve(curve);
        if (plot->plotControl) plot->plotControl->UpdateCurvePage();
    };
    apply(
        Find<TRzBmpButton>("vrbShow" + mark + "Gain"), [&] { curvePending.ClearOverview(channel); },
        plots[input ? 12 : 13].get(), channel);
    const int first = input ? 0 : 4, count = input ? 4 : 8;
    for (int page = first; page < first + count; ++page) {
        if (page == channel) continue;
        apply(
            Find<TRzBmpButton>("vrbShow" + mark + ChannelSuffixQ(page)),
            [&] { curvePending.ClearOverlay(page, channel); }, plots[page].get(),
            39 + channel - first);
    }
}

namespace {

void CopyInModel(TfmMain& w, LUnitControl& model, int source, const std::vector<int>& group);

// Copies source's settings onto the channels of `group` (destination's side):
// offline into the model and the FIR arrays, online by the device, which
// copies onto the destination it is told (0x2A).
void CopyOnto(TfmMain& w, int source, int destination, const std::vector<int>& group,
              bool refresh) {
    if (source == destination) return;
    if (!IsChannel(source) || !IsChannel(destination) || !SameSide(source, destination)) return;
    const int members = static_cast<int>(group.size());
    const int delta = (w.GetChannelFirTaps(source) - w.GetChannelFirTaps(destination)) * members;
    if (w.ReserveFirTaps(delta)) return;

    if (w.IsConnected()) {
        // The device copies; its acknowledgement starts the re-read (state 6).
        if (refresh) w.sequences->ExpectChangeAck();
        w.SendCmd(CM_MCS_CMD(w.GetDeviceId(), mcs::CopyChannel, static_cast<std::uint8_t>(source),
                             static_cast<std::uint8_t>(destination)),
                  true, kFrameFull);
        return;
    }
    w.editor->Write("window", [&](LUnitControl& model) { CopyInModel(w, model, source, group); });
    if (refresh) w.UpdateAllFromModel(*w.unitControl);
}

// Offline: the model copies, and the FIR arrays with it.
void CopyInModel(TfmMain& w, LUnitControl& model, int source, const std::vector<int>& group) {
    for (int c : group) {
        model.CopyChannel(source, c);
        if (c == source) continue;
        if (IsInput(source)) {
            const int taps =
                std::clamp(w.inputFirTaps[source], 0, static_cast<int>(kInputFirMaxTaps));
            w.inputFirTaps[c] = w.inputFirTaps[source];
            std::copy_n(w.inputFirCoeffs[source].begin(), taps, w.inputFirCoeffs[c].begin());
        } else {
            const int s = source - 4, d = c - 4;
            const int taps = std::clamp(w.outputFirTaps[s], 0, static_cast<int>(kOutputFirMaxTaps));
            w.outputFirTaps[d] = w.outputFirTaps[s];
            std::copy_n(w.outputFirCoeffs[s].begin(), taps, w.outputFirCoeffs[d].begin());
        }
    }
}

}  // namespace

void TfmMain::CopyChannel(int source, int destination, bool refresh) {
    CopyOnto(*this, source, destination, LinkGroupChannels(*unitControl, destination), refresh);
}

void TfmMain::CopyChannelAlone(int source, int destination) {
    // Inside the link dialog's Set the old masks are still stored: through
    // them a copy could reach channels that end outside the master's group.
    CopyOnto(*this, source, destination, {destination}, false);
}

void TfmMain::AfterLinkChange() {
    if (!IsConnected()) {
        UpdateAllFromModel(*unitControl);
        return;
    }
    ReadAgain();
    if (auto* link = Find<QWidget>("rzbMenuLink")) link->setFocus();
}

void TfmMain::ReadAgain() {
    if (!IsConnected()) return;
    if (face) face->StopLevelPoll();
    sequences->ExpectChangeAck();
    SendCmd(CM_MCS_CMD(GetDeviceId(), mcs::KeepAlive), true, kFrameFull);
}

ostrel::LLinkGrid* TfmMain::LinkGrid() {
    if (linkGrid == nullptr && makeLinkGrid) makeLinkGrid();
    return linkGrid;
}

void TfmMain::LinkClick() {
    if (auto* grid = LinkGrid()) grid->ShowModal();
}
