#include "LSimpleDialogs.h"

#include "FAbout.h"
#include "FExit.h"
#include "FFactory.h"
#include "FInformation.h"
#include "FMain.h"
#include "FProcess.h"

namespace ostrel {

namespace {
// The factory-default confirmation as the preset commands see it. The
// dialog's OK starts the factory-default sequence itself, so the menu command
// has nothing more to start after it. The store and recall lists are
// dialogs of their own that are not part of this set.
class SimplePresetDialogs : public LPresetDialogs {
  public:
    void ShowStorePresets(std::string_view) override {}
    void ShowRecallPresets(std::string_view) override {}
    bool ConfirmFactoryDefault() override {
        fmFactory->exec();
        return false;
    }
};
SimplePresetDialogs presetDialogs;
}  // namespace

void CreateSimpleDialogs() {
    fmExit = new TfmExit;
    fmInformation = new TfmInformation;
    fmProcess = new TfmProcess;
    fmFactory = new TfmFactory;
    fmAbout = new TfmAbout;
    if (fmMain != nullptr) {
        fmMain->information = fmInformation;
        fmMain->progress = fmProcess;
        fmMain->exitDialog = fmExit;
        fmMain->presetDialogs = &presetDialogs;
    }
}

void DestroySimpleDialogs() {
    if (fmMain != nullptr) {
        if (fmMain->information == fmInformation) fmMain->information = nullptr;
        if (fmMain->progress == fmProcess) fmMain->progress = nullptr;
        if (fmMain->exitDialog == fmExit) fmMain->exitDialog = nullptr;
        if (fmMain->presetDialogs == &presetDialogs) fmMain->presetDialogs = nullptr;
    }
    delete fmAbout;
    delete fmFactory;
    delete fmProcess;
    delete fmInformation;
    delete fmExit;
    fmAbout = nullptr;
    fmFactory = nullptr;
    fmProcess = nullptr;
    fmInformation = nullptr;
    fmExit = nullptr;
}

}  // namespace ostrel
