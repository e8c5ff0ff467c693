// The panel-lock restrictions: which controls a user who connected with the
// user password may not touch, from the flag bytes the processor reports.
#include <QAbstractButton>
#include <QWidget>
#include <span>

#include "FMain.h"
#include "LCmd.h"

namespace {
namespace lb = lockbits;

// Each name is the base plus the channel suffix ("InA".."InD", "Out1".."Out8").
struct Rule {
    const char* base;
    std::uint8_t bit;
};
constexpr Rule kInputRules[] = {
    {"isGain", lb::InGain},         {"isGainBackup", lb::InGain},   {"rzbPhase", lb::InGain},
    {"rzbPhaseBackup", lb::InGain}, {"cvdGain", lb::InGain},        {"cvdGainBackup", lb::InGain},
    {"rzbMenu", lb::InPeq},         {"lbMatrixGain", lb::InGain},   {"lbMatrixPhase", lb::InGain},
    {"lbMatrixGate", lb::InGate},   {"lbMatrixPeq", lb::InPeq},     {"lbMatrixFir", lb::InPeq},
    {"lbMatrixComp", lb::InComp},   {"lbMatrixDelay", lb::InDelay}, {"lbDelayLine", lb::InDelay},
    {"isDelay", lb::InDelay},       {"cvdDelay", lb::InDelay},
};
constexpr Rule kOutputRules[] = {
    {"isGain", lb::OutGain},         {"isGainBackup", lb::OutGain}, {"rzbPhase", lb::OutGain},
    {"rzbPhaseBackup", lb::OutGain}, {"cvdGain", lb::OutGain},      {"cvdGainBackup", lb::OutGain},
    {"rzbMenu", lb::OutPeq},         {"lbMatrixGain", lb::OutGain}, {"lbMatrixFir", lb::OutPeq},
    {"lbMatrixPeq", lb::OutPeq},     {"lbMatrixXover", lb::OutPeq}, {"lbMatrixLimit", lb::OutLimit},
    {"lbMatrixDelay", lb::OutDelay}, {"lbDelayLine", lb::OutDelay}, {"isDelay", lb::OutDelay},
    {"cvdDelay", lb::OutDelay},
};
constexpr int kMatrixPage = 15;
}  // namespace

void TfmMain::ApplyLockRestrictions() {
    if ((sequences->lockMask & lb::PanelInForce) == 0) return;
    auto flag = [this](int i) -> std::uint8_t {
        return lockDialogs != nullptr ? lockDialogs->GetPanelLockFlags(i) : 0;
    };
    // A control the window lacks (yet) is skipped; the rest of the pass still runs.
    auto lockIf = [this](const QString& name, bool locked) {
        if (auto* w = Find<QWidget>(name)) w->setEnabled(!locked);
    };
    const std::uint8_t b0 = flag(0), b1 = flag(1), b2 = flag(2);
    // A page not made yet takes these flags when it is made.
    pageLockBits = std::array<std::uint8_t, 2>{b0, b1};
    const PageHold hold(*this);
    lockIf("rzbMenuGate", b0 & lb::InGate);
    lockIf("rzbMenuComp", b0 & lb::InComp);
    // The delay page shows inputs and outputs: locked only when both are.
    lockIf("rzbMenuDelay", (b0 & lb::InDelay) && (b1 & lb::OutDelay));
    lockIf("rzbMenuMatrix", b0 & lb::Matrix);
    for (int c = 0; c < 4; ++c)
        for (const Rule& r : kInputRules)
            lockIf(QLatin1String(r.base) + ChannelSuffixQ(c), b0 & r.bit);
    lockIf("rzbMenuLimit", b1 & lb::OutLimit);
    for (int c = 4; c < 12; ++c)
        for (const Rule& r : kOutputRules)
            lockIf(QLatin1String(r.base) + ChannelSuffixQ(c), b1 & r.bit);
    lockIf("bStore", b2 & lb::Store);
    lockIf("bRecall", b2 & lb::Recall);
    auto* matrix = Find<QWidget>(QStringLiteral("rzbMenuMatrix"));
    if (matrix != nullptr && !matrix->isEnabled() && currentPage == kMatrixPage)
        if (auto* gain = Find<QAbstractButton>(QStringLiteral("rzbMenuGain"))) gain->click();
}

void TfmMain::ApplyPageLock(int ch) {
    // The flags of the last pass over the window, as it would have found
    // the page; a page made before any pass keeps its controls enabled.
    if (!pageLockBits) return;
    const std::uint8_t bits = (*pageLockBits)[ch < 4 ? 0 : 1];
    for (const Rule& r :
         ch < 4 ? std::span<const Rule>(kInputRules) : std::span<const Rule>(kOutputRules)) {
        const QString name = QLatin1String(r.base) + ChannelSuffixQ(ch);
        if (ChannelPageOfName(name) != ch) continue;
        if (auto* w = Find<QWidget>(name)) w->setEnabled(!(bits & r.bit));
    }
}

void TfmMain::ApplyMatrixLock() {
    // The block labels of both sides, as ApplyPageLock does for a channel.
    if (!pageLockBits) return;
    for (int c = 0; c < unit::kChannels; ++c) {
        const bool input = unit::IsInput(c);
        for (const Rule& r :
             input ? std::span<const Rule>(kInputRules) : std::span<const Rule>(kOutputRules)) {
            const QString name = QLatin1String(r.base) + ChannelSuffixQ(c);
            if (!IsMatrixPageName(name)) continue;
            if (auto* w = Find<QWidget>(name))
                w->setEnabled(!((*pageLockBits)[input ? 0 : 1] & r.bit));
        }
    }
}
