#include "LPresetDialogs.h"

#include <QApplication>

#include "FChNameList.h"
#include "FChannelName.h"
#include "FFactory.h"
#include "FMain.h"
#include "FRecallPreset.h"
#include "FStoreName.h"
#include "FStorePreset.h"
#include "LMainDialogHost.h"
#include "WindowManager.h"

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
        if (fmChNameList) fmChNameList->exec();
    }
};
DevicePresetDialogs presetDialogs;

// A window manager raises a modal list with its owner's whole family and
// may put the list on top of that family, over the list's own name dialog
// (openbox, on a click on the main window the list blocks or on its title
// bar), and the program hears nothing of it unless the keys move. The
// manager's stacking order tells: the dialog goes back directly above its
// list. The click that made the manager restack while the list held the
// keys hands them to the dialog, unless it was on the list.
platform::StackingWatch* presetStacking = nullptr;

// The pointer is on a window of this program other than the list and its
// name dialog (the main window the list blocks, say).
bool PointerOnAnotherWindowOfOurs(const QWidget* list) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != list && w != fmStoreName && w->isVisible() && platform::PointerOn(*w) == true)
            return true;
    return false;
}

void KeepTheNameDialogAboveItsList() {
    QWidget* list = fmStoreName != nullptr ? fmStoreName->parentWidget() : nullptr;
    if (list == nullptr || !fmStoreName->OpenFor(list)) return;
    if (platform::StackedAbove(*list, *fmStoreName) == true &&
        !platform::RestackAbove(*fmStoreName, *list))
        fmStoreName->KeepAbove(list);
    // Only a click on another window of ours moves the keys: one on another
    // program's window restacks too, and the keys are that program's then,
    // though this program may not have heard yet that the list lost them.
    if (QApplication::activeWindow() == list && PointerOnAnotherWindowOfOurs(list))
        fmStoreName->TakeTheKeysFrom(list);
}
}  // namespace

void CreatePresetDialogs() {
    SetMainAsDialogHost();
    fmRecallPreset = new TfmRecallPreset;
    fmChannelName = new TfmChannelName;
    fmStorePreset = new TfmStorePreset;
    fmChNameList = new TfmChNameList;
    fmStoreName = new TfmStoreName;
    // The name dialog closes the list it was opened from itself; a name
    // stored shows in both lists.
    fmStoreName->nameStored = [](int index, const std::string& name) {
        fmRecallPreset->SetPresetName(index + 1, name);
        fmStorePreset->SetPresetName(index, name);
    };
    presetStacking = new platform::StackingWatch;
    QObject::connect(presetStacking, &platform::StackingWatch::Restacked,
                     KeepTheNameDialogAboveItsList);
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
    delete presetStacking;
    presetStacking = nullptr;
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
