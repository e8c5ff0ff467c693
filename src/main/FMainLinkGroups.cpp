// Link groups on the main window: storing a mask, the page-button captions
// and the toggles a member loses, and the channel copy.
#include <algorithm>

#include "FMain.h"
#include "LCmd.h"
#include "LFirBudget.h"
#include "LLinkGroups.h"
#include "LPlot.h"
#include "LVclControls.h"

using namespace ostrel;

namespace {

bool IsChannel(int c) {
    return c >= 0 && c < 12;
}

bool SameSide(int a, int b) {
    return (a < 4) == (b < 4);
}

QString ToggleMark(int channel) {
    return channel < 4 ? QString(QChar('A' + channel)) : QString::number(channel - 3);
}

}  // namespace

void TfmMain::SetLinkMask(int channel, int mask) {
    unitControl->SetLinkMask(channel, static_cast<LinkMask>(mask));
}

int TfmMain::GetChannelFirTaps(int channel) const {
    return ChannelFirCost(*unitControl, channel);
}

void TfmMain::SetMenuLinkCaption(int master, int member) {
    if (!IsChannel(master) || !IsChannel(member)) return;
    if (auto* b = Control<TRzBmpButton>("rzbMenu", member))
        b->SetCaption(QString::fromStdString(MenuLinkCaption(master, member)));
}

void TfmMain::ShowChannelInOverlays(int channel, bool visible) {
    if (!IsChannel(channel)) return;
    const bool input = channel < 4;
    const QString mark = ToggleMark(channel);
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

void TfmMain::CopyChannel(int source, int destination, bool refresh) {
    if (source == destination) return;
    if (!IsChannel(source) || !IsChannel(destination) || !SameSide(source, destination)) return;
    const int members = unitControl->GetLinkCount(destination);
    const int delta = (GetChannelFirTaps(source) - GetChannelFirTaps(destination)) * members;
    if (ReserveFirTaps(delta)) return;

    if (connected) {
        // The device copies; its acknowledgement starts the re-read (state 6).
        if (refresh) sequenceState = 6;
        SendCmd(CM_MCS_CMD(deviceId, mcs::CopyChannel, static_cast<std::uint8_t>(source),
                           static_cast<std::uint8_t>(destination)),
                true, kFrameFull);
        return;
    }
    for (int c : LinkGroupChannels(*unitControl, destination)) {
        unitControl->CopyChannel(source, c);
        if (c == source) continue;
        if (source < 4) {
            const int taps =
                std::clamp(inputFirTaps[source], 0, static_cast<int>(kInputFirMaxTaps));
            inputFirTaps[c] = inputFirTaps[source];
            std::copy_n(inputFirCoeffs[source].begin(), taps, inputFirCoeffs[c].begin());
        } else {
            const int s = source - 4, d = c - 4;
            const int taps = std::clamp(outputFirTaps[s], 0, static_cast<int>(kOutputFirMaxTaps));
            outputFirTaps[d] = outputFirTaps[s];
            std::copy_n(outputFirCoeffs[s].begin(), taps, outputFirCoeffs[d].begin());
        }
    }
    if (refresh) UpdateAllFromModel(*unitControl);
}
