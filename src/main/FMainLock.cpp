// The panel-lock restrictions: which controls a user who connected with the
// user password may not touch, from the flag bytes the processor reports.
#include <QAbstractButton>
#include <QWidget>

#include "FMain.h"

namespace {
// Bits of the panel-lock flag bytes (byte 0 inputs and matrix, byte 1
// outputs, byte 2 presets).
constexpr std::uint8_t kGain = 0x01, kGate = 0x02, kPeq = 0x04, kComp = 0x08, kDelay = 0x10,
                       kMatrix = 0x20;
constexpr std::uint8_t kOutGain = 0x01, kOutPeq = 0x02, kOutLimit = 0x04, kOutDelay = 0x10;
constexpr std::uint8_t kStore = 0x01, kRecall = 0x02;

// Each name is the base plus the channel suffix ("InA".."InD", "Out1".."Out8").
struct Rule {
    const char* base;
    std::uint8_t bit;
};
constexpr Rule kInputRules[] = {
    {"isGain", kGain},         {"isGainBackup", kGain},   {"rzbPhase", kGain},
    {"rzbPhaseBackup", kGain}, {"cvdGain", kGain},        {"cvdGainBackup", kGain},
    {"rzbMenu", kPeq},         {"lbMatrixGain", kGain},   {"lbMatrixPhase", kGain},
    {"lbMatrixGate", kGate},   {"lbMatrixPeq", kPeq},     {"lbMatrixFir", kPeq},
    {"lbMatrixComp", kComp},   {"lbMatrixDelay", kDelay}, {"lbDelayLine", kDelay},
    {"isDelay", kDelay},       {"cvdDelay", kDelay},
};
constexpr Rule kOutputRules[] = {
    {"isGain", kOutGain},         {"isGainBackup", kOutGain}, {"rzbPhase", kOutGain},
    {"rzbPhaseBackup", kOutGain}, {"cvdGain", kOutGain},      {"cvdGainBackup", kOutGain},
    {"rzbMenu", kOutPeq},         {"lbMatrixGain", kOutGain}, {"lbMatrixFir", kOutPeq},
    {"lbMatrixPeq", kOutPeq},     {"lbMatrixXover", kOutPeq}, {"lbMatrixLimit", kOutLimit},
    {"lbMatrixDelay", kOutDelay}, {"lbDelayLine", kOutDelay}, {"isDelay", kOutDelay},
    {"cvdDelay", kOutDelay},
};
constexpr int kMatrixPage = 15;
}  // namespace

void TfmMain::ApplyLockRestrictions() {
    if ((sequences->lockMask & 0x02) == 0) return;
    auto flag = [this](int i) -> std::uint8_t {
        return lockDialogs != nullptr ? lockDialogs->GetPanelLockFlags(i) : 0;
    };
    // A control the window lacks (yet) is skipped; the rest of the pass still runs.
    auto lockIf = [this](const QString& name, bool locked) {
        if (auto* w = Find<QWidget>(name)) w->setEnabled(!locked);
    };
    const std::uint8_t b0 = flag(0), b1 = flag(1), b2 = flag(2);
    lockIf("rzbMenuGate", b0 & kGate);
    lockIf("rzbMenuComp", b0 & kComp);
    // The delay page shows inputs and outputs: locked only when both are.
    lockIf("rzbMenuDelay", (b0 & kDelay) && (b1 & kOutDelay));
    lockIf("rzbMenuMatrix", b0 & kMatrix);
    for (int c = 0; c < 4; ++c)
        for (const Rule& r : kInputRules)
            lockIf(QLatin1String(r.base) + ChannelSuffixQ(c), b0 & r.bit);
    lockIf("rzbMenuLimit", b1 & kOutLimit);
    for (int c = 4; c < 12; ++c)
        for (const Rule& r : kOutputRules)
            lockIf(QLatin1String(r.base) + ChannelSuffixQ(c), b1 & r.bit);
    lockIf("bStore", b2 & kStore);
    lockIf("bRecall", b2 & kRecall);
    auto* matrix = Find<QWidget>(QStringLiteral("rzbMenuMatrix"));
    if (matrix != nullptr && !matrix->isEnabled() && currentPage == kMatrixPage)
        if (auto* gain = Find<QAbstractButton>(QStringLiteral("rzbMenuGain"))) gain->click();
}
