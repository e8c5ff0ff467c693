// Device presets: store the live settings into preset 1..30, recall a preset
// (0 is the factory preset) and return the device to its factory settings.
// Each sends one command; the acknowledgements chain the rest.
#include <algorithm>
#include <cstdio>

#include "LCmd.h"
#include "LSequences.h"
#include "LUnitControl.h"
#include "LUnitPackets.h"

namespace ostrel {

void LSequences::StorePreset(int index, std::string_view name) {
    if (!connected) return;
    if (index < 0 || index >= unit::kPresets) return;
    sequenceState = SequenceState::StoreNameSent;
    KeepPresetShown(index);
    LMainFace* face = host_.Face();
    if (face) {
        face->StopLevelPoll();
        face->ResetMeters();
    }
    currentPreset = index + 1;
    model_.presetFlags[std::size_t(index)] = 1;
    unit::PresetName bytes{};
    std::copy_n(name.begin(), std::min(name.size(), bytes.size()), bytes.begin());
    model_.SetPresetName(bytes);
    if (face) {
        char number[8];
        std::snprintf(number, sizeof number, "U%02d", index + 1);
        face->SetPresetLabels(number, std::string(name.substr(0, bytes.size())));
    }
    Link().SetLinkTimeout(10000);
    SendCmd(CM_MCS_PRESETNAME(Id(), model_.GetPresetName()));
    if (LProgressWindow* progress = host_.Progress()) {
        progress->SetText(sid::StorePreset);
        progress->SetPosition(0);
        progress->SetMaximum(2);
        progress->ShowModal();
    }
}

void LSequences::RecallPreset(int number) {
    // Offline nothing is sent, so no step may wait for an acknowledgement:
    // a state left set would run on the next connection's first one.
    if (number < 0 || number > unit::kPresets || !connected) return;
    sequenceState = SequenceState::RecallSent;
    KeepPresetShown(-1);
    if (LMainFace* face = host_.Face()) {
        face->ResetDspLoadAlarm();
        face->StopLevelPoll();
        face->ResetMeters();
    }
    // Loading a preset takes the device a while; the bar moves by itself.
    Link().SetLinkTimeout(50000);
    currentPreset = number;
    SendCmd(CM_MCS_CMD(Id(), mcs::RecallPreset, std::uint8_t(number)));
    LProgressWindow* progress = host_.Progress();
    if (progress) {
        progress->SetText(sid::LoadPreset);
        progress->SetPosition(0);
        progress->SetMaximum(400);
    }
    host_.StartTimer(SeqTimer::PresetLoadCount);
    if (progress) progress->ShowModal();
}

void LSequences::KeepPresetShown(int flagIndex) {
    presetBefore_.currentPreset = currentPreset;
    presetBefore_.flagIndex = flagIndex;
    if (flagIndex >= 0) presetBefore_.flag = model_.presetFlags[std::size_t(flagIndex)];
    presetBefore_.name = model_.GetPresetName();
}

void LSequences::GivePresetShownBack(bool nameTaken) {
    currentPreset = presetBefore_.currentPreset;
    if (presetBefore_.flagIndex >= 0)
        model_.presetFlags[std::size_t(presetBefore_.flagIndex)] = presetBefore_.flag;
    // A store whose name was acknowledged has named the live settings.
    if (!nameTaken) model_.SetPresetName(presetBefore_.name);
    if (LMainFace* face = host_.Face()) {
        char number[8];
        std::snprintf(number, sizeof number, currentPreset < 1 ? "F%02d" : "U%02d", currentPreset);
        const unit::PresetName name = model_.GetPresetName();
        face->SetPresetLabels(number, std::string(name.begin(), name.end()));
    }
}

void LSequences::StartFactoryDefault() {
    if (!connected) return;
    sequenceState = SequenceState::FactoryDefaultSent;
    if (LMainFace* face = host_.Face()) {
        face->StopLevelPoll();
        face->ResetMeters();
        face->ResetDspLoadAlarm();
    }
    Link().SetLinkTimeout(10000);
    SendCmd(CM_MCS_CMD(Id(), mcs::StartDownload));
}

}  // namespace ostrel
