// Device presets: store the live settings into preset 1..30, recall a preset
// (0 is the factory preset) and return the device to its factory settings.
// Each sends one command; the acknowledgements chain the rest.
#include <algorithm>
#include <cstdio>

#include "FMain.h"
#include "LCmd.h"
#include "LUnitPackets.h"

void TfmMain::StorePreset(int index, std::string_view name) {
    if (!connected) return;
    if (index < 0 || index >= unit::kPresets) return;
    sequenceState = SequenceState::StoreNameSent;
    if (face) {
        face->StopLevelPoll();
        face->ResetMeters();
    }
    currentPreset = index + 1;
    unitControl->presetFlags[std::size_t(index)] = 1;
    unit::PresetName bytes{};
    std::copy_n(name.begin(), std::min(name.size(), bytes.size()), bytes.begin());
    unitControl->SetPresetName(bytes);
    if (face) {
        char number[8];
        std::snprintf(number, sizeof number, "U%02d", index + 1);
        face->SetPresetLabels(number, std::string(name.substr(0, bytes.size())));
    }
    SetLinkTimeout(10000);
    SendCmd(CM_MCS_PRESETNAME(deviceId, unitControl->GetPresetName()), true);
    if (progress) {
        progress->SetText(ostrel::sid::StorePreset);
        progress->SetPosition(0);
        progress->SetMaximum(2);
        progress->ShowModal();
    }
}

void TfmMain::RecallPreset(int number) {
    // Offline nothing is sent, so no step may wait for an acknowledgement:
    // a state left set would run on the next connection's first one.
    if (number < 0 || number > unit::kPresets || !connected) return;
    sequenceState = SequenceState::RecallSent;
    if (face) {
        face->ResetDspLoadAlarm();
        face->StopLevelPoll();
        face->ResetMeters();
    }
    // Loading a preset takes the device a while; the bar moves by itself.
    SetLinkTimeout(50000);
    currentPreset = number;
    SendCmd(CM_MCS_CMD(deviceId, mcs::RecallPreset, std::uint8_t(number)), true);
    if (progress) {
        progress->SetText(ostrel::sid::LoadPreset);
        progress->SetPosition(0);
        progress->SetMaximum(400);
    }
    tmPresetLoadCount.start();
    if (progress) progress->ShowModal();
}

void TfmMain::StartFactoryDefault() {
    if (!connected) return;
    sequenceState = SequenceState::FactoryDefaultSent;
    if (face) {
        face->StopLevelPoll();
        face->ResetMeters();
        face->ResetDspLoadAlarm();
    }
    SetLinkTimeout(10000);
    SendCmd(CM_MCS_CMD(deviceId, mcs::StartDownload), true);
}

void TfmMain::FactoryDefaultClick() {
    if (!connected) {
        ShowInfo(ostrel::sid::InfoConFirst);
        return;
    }
    if (presetDialogs && presetDialogs->ConfirmFactoryDefault()) StartFactoryDefault();
}

// The preset buttons do not check the connection: offline the name dialog's
// call changes nothing.
void TfmMain::bStoreClick() {
    if (presetDialogs) presetDialogs->ShowStorePresets("Store Preset");
}

void TfmMain::bRecallClick() {
    if (presetDialogs) presetDialogs->ShowRecallPresets("Recall Preset");
}

void TfmMain::tmPresetLoadCountTimer() {
    if (progress) progress->Advance(1);
}
