// The window's own face as the sequences drive it: level poll and meters,
// the DSP-load label, menu lock, link button and preset labels.
#include <QAction>
#include <QLabel>
#include <QToolButton>

#include "FMain.h"
#include "LCmd.h"
#include "LControlBuilder.h"
#include "LDynamicsTables.h"
#include "LMeters.h"
#include "LMyFFTDrawHpLp6dB.h"
#include "LNameCodec.h"
#include "LProgressBar.h"
#include "LVclControls.h"

using namespace ostrel;

namespace {

// kRed is the alarm colour. The flash timer toggles by comparing the label's current colour with
// it, so a colour must read back exactly as it was set.
constexpr unsigned kRed = 0x0000FF, kWhiteText = 0xFFFFFF;

// Colour and point size always change together. Every alarm look is 12 pt, and the normal look is
// white at 10 pt.
void SetMipsLook(QLabel* label, unsigned colour, int pointSize) {
    build::SetFontColour(label, colour);
    QFont f = label->font();
    f.setPointSize(pointSize);
    label->setFont(f);
}

// Forwards each LMainFace call to the window it refers to, so it must not outlive that window. The
// window owns it through shellFace.
class ShellFace : public LMainFace {
  public:
    explicit ShellFace(TfmMain& w) : w_(w) {}
    void UpdateAllFromModel() override { w_.UpdateAllFromModel(*w_.unitControl); }
    void ResetMeters() override { w_.ResetMeters(); }
    void ShowLevels(std::span<const std::uint8_t> payload) override { w_.ShowLevels(payload); }
    void SetMenusLocked(bool locked) override { w_.SetMenusLocked(locked); }
    // The poll timer repeats every 300 ms, as set in CreateShellFace. Each timeout sends one
    // levels read, and the reply reaches ShowLevels.
    void StartLevelPoll() override { w_.tmInLevelDet.start(); }
    void StopLevelPoll() override { w_.tmInLevelDet.stop(); }
    // Clearing the hold lets the next over-limit reply in ShowLevels start the red flash again,
    // instead of only renewing a hold that is no longer shown.
    void ResetDspLoadAlarm() override {
        w_.tmMipsFlash.stop();
        w_.dspAlarmHold = 0;
        if (auto* l = w_.Find<QLabel>("lbDspMips")) SetMipsLook(l, kWhiteText, 10);
    }
    // If there is no link button, nothing changes. Otherwise the caption, the pressed state and
    // the enabled state are all set on each call.
    void SetLinkButton(bool online, bool pressed, bool enabled) override {
        auto* b = w_.Find<TRzBmpButton>("rzbMenuLink");
        if (!b) return;
        b->SetCaption(w_.GetLangString(online ? "SID_ONLINE" : "SID_OFFLINE"));
        b->setDown(pressed);
        b->setEnabled(enabled);
    }
    void SetConnectCaption(bool connectedCaption) override {
        if (QAction* a = w_.MenuItem("Connected"))
            a->setText(w_.GetLangString(connectedCaption ? "SID_DISCONNECT" : "SID_CONNECT"));
    }
    void SetLinkName(const std::string& text) override {
        if (auto* l = w_.Find<QLabel>("lbShowIp")) l->setText(QString::fromStdString(text));
    }
    void SetAddressControlsEnabled(bool enabled) override {
        for (const char* n : {"rzcIpAddress", "sbIpScan"})
            if (auto* c = w_.Find<QWidget>(n)) c->setEnabled(enabled);
    }
    // The number is shown as given. Only the name goes through DecodeName before it is shown.
    void SetPresetLabels(const std::string& number, const std::string& name) override {
        if (auto* l = w_.Find<QLabel>("lbPstNum")) l->setText(QString::fromStdString(number));
        if (auto* l = w_.Find<QLabel>("lbPstName"))
            l->setText(QString::fromStdString(ostrel::DecodeName(name)));
    }
    void SetWindowEnabled(bool enabled) override { w_.setEnabled(enabled); }
    void RescanUsbDevices() override {
        if (w_.HidCtl) w_.HidCtl->Enumerate();
    }
    void ResetEqCurvesAll() override { w_.ResetEqCurvesAll(); }
    void RepaintPlots() override {
        // A page not made yet is drawn when it is made.
        for (int c = 0; c < unit::kChannels; ++c)
            if (w_.ChannelPageMade(c))
                if (auto* plot = w_.PlotControl(c)) plot->update();
    }

  private:
    TfmMain& w_;
};

}  // namespace

// A face installed before this call is kept, and the shell face then only stays owned here.
// Neither timer is started. The level poll begins through StartLevelPoll, and the flash begins on
// a DSP-load alarm.
void TfmMain::CreateShellFace() {
    shellFace = std::make_unique<ShellFace>(*this);
    if (!face) face = shellFace.get();
    tmInLevelDet.setObjectName("tmInLevelDet");
    tmMipsFlash.setObjectName("tmMipsFlash");
    tmInLevelDet.setInterval(300);
    tmMipsFlash.setInterval(300);
    connect(&tmInLevelDet, &QTimer::timeout, this, [this] { tmInLevelDetTimer(); });
    connect(&tmMipsFlash, &QTimer::timeout, this, [this] { tmMipsFlashTimer(); });
}

void TfmMain::tmInLevelDetTimer() {
    // Not urgent: a poll still waiting in the queue is replaced, not doubled.
    SendCmd(CM_MCS_CMD(GetDeviceId(), mcs::ReadLevels), false, 1);
}

// One reply drives three things: the clamped free-unit count, the load label with its alarm, and
// every level meter and lamp. The meters' values are also kept in pageMeters so that later pages
// can replay them.
void TfmMain::ShowLevels(std::span<const std::uint8_t> payload) {
    const auto reply = meters::DecodeLevelReply(payload);
    if (!reply) return;  // too short: nothing changes
    // More free units than the DSP has would show a negative load
    // ("DSP:-37939620.0%"): the count is taken within 0..capacity.
    const auto freeUnits =
        std::min(reply->freeUnits, static_cast<std::uint32_t>(meters::kDspCapacity));
    dspFreeUnits = static_cast<int>(freeUnits);
    const float load = meters::DspLoadPercent(freeUnits);
    auto* mips = Find<QLabel>("lbDspMips");
    if (mips) mips->setText(QString::asprintf("DSP:%2.1f%%", static_cast<double>(load)));
    // The alarm look and the flash start only on the reply that finds no hold running, so later
    // alarming replies just renew the hold. Each reply below the limit counts the hold down, and
    // the normal look returns only when it reaches zero. A load that keeps dipping under the limit
    // for fewer replies than the hold therefore keeps flashing.
    if (load >= meters::kAlarmLoadPercent) {
        if (dspAlarmHold == 0) {
            if (mips) SetMipsLook(mips, kRed, 12);
            tmMipsFlash.start();
        }
        dspAlarmHold = meters::kAlarmHoldReplies;
    } else if (dspAlarmHold != 0 && --dspAlarmHold == 0) {
        if (mips) SetMipsLook(mips, kWhiteText, 10);
        tmMipsFlash.stop();
    }

    // A page not made yet takes its meters' last values when it is made.
    const PageHold hold(*this);
    auto set = [this](const QString& name, int value) {
        if (auto* m = Find<LProgressBar>(name)) m->SetPosition(value);
    };
    // Channels 0 to 3 are inputs, and their names take a letter: c = 2 gives "pbLevelInC". The
    // other channels are outputs, numbered from 1: c = 4 gives "pbLevelOut1".
    for (int c = 0; c < meters::kChannels; ++c) {
        const bool input = c < 4;
        const int s = meters::MeterSegments(reply->level[static_cast<std::size_t>(c)], input);
        const bool flag = reply->flags & (1u << c);
        // Recorded even when a panel is missing, so that ShowDynamicsMeters can later write the
        // same values into pages made after this reply.
        pageMeters[static_cast<std::size_t>(c)].first = s;
        if (input) {
            const QString x(QChar('A' + c));
            for (const char* n : {"pbLevelBackupIn", "pbLevelIn", "pbLevelGateIn", "pbLevelCompIn"})
                set(n + x, s);
            // A lamp lights only when the reply's flag bit for the channel is set and the
            // channel's dynamics would act, as LevelLampArmed judges.
            const int lamp = flag && LevelLampArmed(c) ? 1 : 0;
            pageMeters[static_cast<std::size_t>(c)].second = lamp;
            for (const char* n : {"pbLimitCompIn", "pbLimitIn", "pbLimitBackupIn"})
                set(n + x, lamp);
            // The unsuffixed panels belong to the compressor page's current channel. Only that
            // channel's values reach them, and the gate page is handled the same way just below.
            if (c == compChannel) {
                set("pbLimitCompIn", lamp);
                set("pbLevelCompIn", s);
            }
            if (c == gateChannel) set("pbLevelGateIn", s);
        } else {
            const QString n = QString::number(c - 3);
            for (const char* b : {"pbLevelBackupOut", "pbLevelOut", "pbLevelLimitOut"})
                set(b + n, s);
            const int lamp = flag && LevelLampArmed(c) ? 1 : 0;
            pageMeters[static_cast<std::size_t>(c)].second = lamp;
            for (const char* b : {"pbLimitLimitOut", "pbLimitOut", "pbLimitBackupOut"})
                set(b + n, lamp);
            if (c == limitChannel) {
                set("pbLimitLimitOut", lamp);
                set("pbLevelLimitOut", s);
            }
        }
    }
}

// The label stays at 12 pt, and its colour swaps on every tick, once every 300 ms.
void TfmMain::tmMipsFlashTimer() {
    auto* mips = Find<QLabel>("lbDspMips");
    if (!mips) return;
    SetMipsLook(mips, build::FontColour(mips) == kRed ? kWhiteText : kRed, 12);
}

// Any action that cannot be found is skipped, and every other listed action gets the opposite of
// locked.
void TfmMain::SetMenusLocked(bool locked) {
    for (const char* n : {"Open", "Save", "Upload", "Download", "Link", "Copy", "Lock",
                          "InOutSelect", "SourceSelect", "NetworkSetup", "TestTone", "ChNameList"})
        if (QAction* a = MenuItem(n)) a->setEnabled(!locked);
}

// Reads the pages' controls once the pages exist, and the model otherwise. Both paths must agree,
// or a lamp would change when its page is made.
bool TfmMain::LevelLampArmed(int c) const {
    const bool input = unit::IsInput(c);
    if (dynamicsPagesMade) {
        // The pages' controls: what their handlers last took.
        auto* ratio = Control<TUpDown>(input ? "udCompRatio" : "udLimitRatio", c);
        // A ratio position of 0 disarms the lamp. For an input, any other ratio is enough.
        if (ratio == nullptr || ratio->Position() == 0) return false;
        if (input) return true;
        // An output also needs its threshold below the slider's maximum.
        auto* threshold = Control<TAdvTrackBar>("isLimitThreshold", c);
        return threshold != nullptr && threshold->Position() != threshold->Max();
    }
    // The model's values as those controls would take them: any ratio above
    // the first step, a threshold below the slider's top (+20 dB).
    if (input) return unitControl->GetCompParam(c).ratio != 0;
    const LIMIT_PARAM l = unitControl->GetLimitParam(c);
    // The top of the limiter threshold's range, raised by the offset into the model's units, so it
    // can be compared directly with l.threshold.
    constexpr int kTop = DynFieldRange(DynProc::limit, dynThreshold).max + kThresholdOffset;
    return l.ratio != 0 && l.threshold < kTop;
}

// Replays the values ShowLevels stored, so panels built after the last reply show the same levels.
void TfmMain::ShowDynamicsMeters() {
    // As ShowLevels wrote them: each channel's panel, and the single panel
    // of each page with its channel's.
    auto set = [this](const QString& name, int value) {
        if (auto* m = Find<LProgressBar>(name)) m->SetPosition(value);
    };
    for (int c = 0; c < unit::kChannels; ++c) {
        const auto& [segments, lamp] = pageMeters[static_cast<std::size_t>(c)];
        const QString sfx = ChannelSuffixQ(c);
        if (unit::IsInput(c)) {
            set("pbLevelGate" + sfx, segments);
            set("pbLevelComp" + sfx, segments);
            set("pbLimitComp" + sfx, lamp);
        } else {
            set("pbLevelLimit" + sfx, segments);
            set("pbLimitLimit" + sfx, lamp);
        }
    }
    // Returns a copy of the channel's stored pair of segment count and lamp.
    auto at = [this](int c) { return pageMeters[static_cast<std::size_t>(c)]; };
    set("pbLevelGateIn", at(gateChannel).first);
    set("pbLevelCompIn", at(compChannel).first);
    set("pbLimitCompIn", at(compChannel).second);
    set("pbLevelLimitOut", at(limitChannel).first);
    set("pbLimitLimitOut", at(limitChannel).second);
}
