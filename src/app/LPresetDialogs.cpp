#include "LPresetDialogs.h"

#include "FChNameList.h"
#include "FChannelName.h"
#include "FFactory.h"
#include "FMain.h"
#include "FRecallPreset.h"
#include "FStoreName.h"
#include "FStorePreset.h"
#include "LMainDialogHost.h"

namespace ostrel {

namespace {
// The preset dialogs as the main window's preset commands see them. The
// lists' name dialog calls StorePreset / RecallPreset itself; the factory
// dialog's OK starts the factory-default sequence itself, so the menu command
// has nothing more to start after it.
class DevicePresetDialogs : public LPresetDialogs {
  public:
    void ShowStorePresets(std::string_view) override {
        if (fmStorePreset) fmStorePreset->exec();
    }
    void ShowRecallPresets(std::string_view) override {
        if (fmRecallPreset) fmRecallPreset->exec();
    }
    bool ConfirmFactoryDefault() override {
        if (fmFactory) fmFactory->exec();
        return false;
    }
    void ShowChannelName(int channel, const std::string& name) override {
        if (fmChannelName == nullptr) return;
        fmChannelName->SetChannel(channel);
        fmChannelName->SetName(name);
        fmChannelName->exec();
    }
    void ShowChannelNameList() override {
        // Made when first shown: it fills its boxes as it shows.
        if (fmChNameList == nullptr) fmChNameList = new TfmChNameList;
        fmChNameList->exec();
    }
};
DevicePresetDialogs presetDialogs;

}  // namespace

void CreatePresetDialogs() {
    SetMainAsDialogHost();
    fmRecallPreset = new TfmRecallPreset;
    fmChannelName = new TfmChannelName;
    fmStorePreset = new TfmStorePreset;
    fmStoreName = new TfmStoreName;
    // The name dialog closes the list it was opened from itself (and stands
    // over it by the rule of LNameDialogOverList); a name stored shows in
    // both lists.
    fmStoreName->nameStored = [](int index, const std::string& name) {
        fmRecallPreset->SetPresetName(index + 1, name);
        fmStorePreset->SetPresetName(index, name);
    };
    if (fmMain != nullptr) {
        fmMain->presetDialogs = &presetDialogs;
        fmMain->recallPresetList = fmRecallPreset;
        fmMain->storePresetList = fmStorePreset;
        fmMain->ConnectChannelNameLabels();
    }
}

void DestroyPresetDialogs() {
    if (fmMain != nullptr) {
        if (fmMain->presetDialogs == &presetDialogs) fmMain->presetDialogs = nullptr;
        if (fmMain->recallPresetList == fmRecallPreset) fmMain->recallPresetList = nullptr;
        if (fmMain->storePresetList == fmStorePreset) fmMain->storePresetList = nullptr;
    }
    // The name dialog may be a window of a list: it goes first.
    delete fmStoreName;
    delete fmChNameList;
    delete fmStorePreset;
    delete fmChannelName;
    delete fmRecallPreset;
    fmStoreName = nullptr;
    fmChNameList = nullptr;
    fmStorePreset = nullptr;
    fmChannelName = nullptr;
    fmRecallPreset = nullptr;
}

}  // namespace ostrel
