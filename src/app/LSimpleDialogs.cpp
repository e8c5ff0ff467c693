/*
 * Creates the exit, information, progress, factory and about dialogs and hands three of them, with
 * the about command, to fmMain when there is one. It then builds the preset dialogs, which need
 * fmFactory to exist first. DestroySimpleDialogs reverses this: it unhooks fmMain only where
 * fmMain still points at these dialogs, then deletes them and nulls their globals.
 */
#include "LSimpleDialogs.h"

#include "FAbout.h"
#include "FExit.h"
#include "FFactory.h"
#include "FInformation.h"
#include "FMain.h"
#include "FProcess.h"
#include "LMainDialogHost.h"
#include "LNameCheck.h"
#include "LPresetDialogs.h"

namespace ostrel {

void CreateSimpleDialogs() {
    SetMainAsDialogHost();
    fmExit = new TfmExit;
    fmInformation = new TfmInformation;
    fmProcess = new TfmProcess;
    fmFactory = new TfmFactory;
    fmAbout = new TfmAbout;
    // A name or password the code page of names cannot hold is refused there.
    SetNameRefusalBox([](const QString& message) { fmInformation->ShowText(message); });
    if (fmMain != nullptr) {
        fmMain->information = fmInformation;
        fmMain->progress = fmProcess;
        fmMain->exitDialog = fmExit;
        fmMain->menuDialogs.about = [] { fmAbout->exec(); };
    }
    // The preset and channel name dialogs; the factory confirmation among them.
    CreatePresetDialogs();
}

void DestroySimpleDialogs() {
    if (fmMain != nullptr) {
        if (fmMain->information == fmInformation) fmMain->information = nullptr;
        if (fmMain->progress == fmProcess) fmMain->progress = nullptr;
        if (fmMain->exitDialog == fmExit) fmMain->exitDialog = nullptr;
        fmMain->menuDialogs.about = nullptr;
    }
    // The preset dialogs go first, while fmFactory, which their factory confirmation opens, still
    // exists. The refusal box is cleared next because its callback writes into fmInformation.
    DestroyPresetDialogs();
    SetNameRefusalBox(nullptr);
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
