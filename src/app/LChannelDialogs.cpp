/*
 * Creates and removes the copy, equaliser reset and import report dialogs. Each Create first makes
 * the main window the dialog host, then hands fmMain a closure that opens its dialog. Each Destroy
 * clears that closure before deleting the dialog, so no menu item or prompt can reach a deleted
 * window.
 */
#include "LChannelDialogs.h"

#include "FCopy.h"
#include "FMain.h"
#include "FPeqImport.h"
#include "FPeqRst.h"
#include "LMainDialogHost.h"

namespace ostrel {

void CreateCopyDialog() {
    SetMainAsDialogHost();
    // Made once only: a second call keeps the existing window.
    if (fmCopy == nullptr) fmCopy = new TfmCopy;
    if (fmMain != nullptr) fmMain->menuDialogs.copy = [] { fmCopy->exec(); };
}

void DestroyCopyDialog() {
    if (fmMain != nullptr) fmMain->menuDialogs.copy = nullptr;
    delete fmCopy;
    fmCopy = nullptr;
}

void CreatePeqResetDialog() {
    SetMainAsDialogHost();
    fmPeqRst = new TfmPeqRst;
    if (fmMain != nullptr) {
        // The dialog's OK resets the channel itself: nothing left to confirm.
        fmMain->confirmPeqReset = [](int channel) {
            // The channel is set before exec, so the modal dialog opens on that channel.
            fmPeqRst->SetChannel(channel);
            fmPeqRst->exec();
            return false;
        };
    }
}

void CreatePeqImportDialog() {
    SetMainAsDialogHost();
    // The report is made when the first import shows it, not at start.
    if (fmMain != nullptr)
        fmMain->showPeqImport = [](const PeqImport& import, const std::string& text,
                                   const PeqImportOptions& options) {
            if (fmPeqImport == nullptr) fmPeqImport = new TfmPeqImport;
            fmPeqImport->SetImport(import, text, options);
            fmPeqImport->exec();
        };
}

void DestroyPeqImportDialog() {
    if (fmMain != nullptr) fmMain->showPeqImport = nullptr;
    delete fmPeqImport;
    fmPeqImport = nullptr;
}

void DestroyPeqResetDialog() {
    if (fmMain != nullptr) fmMain->confirmPeqReset = nullptr;
    delete fmPeqRst;
    fmPeqRst = nullptr;
}

}  // namespace ostrel
