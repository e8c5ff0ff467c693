#include "LChannelDialogs.h"

#include "FCopy.h"
#include "FMain.h"
#include "FPeqRst.h"
#include "LMainDialogHost.h"

namespace ostrel {

void CreateCopyDialog() {
    SetMainAsDialogHost();
    if (fmCopy == nullptr) fmCopy = new TfmCopy;
    if (fmMain != nullptr) fmMain->SetMenuHandler("Copy", [] { fmCopy->exec(); });
}

void DestroyCopyDialog() {
    if (fmMain != nullptr) fmMain->SetMenuHandler("Copy", [] {});
    delete fmCopy;
    fmCopy = nullptr;
}

void CreatePeqResetDialog() {
    SetMainAsDialogHost();
    fmPeqRst = new TfmPeqRst;
    if (fmMain != nullptr) {
        // The dialog's OK resets the channel itself: nothing left to confirm.
        fmMain->confirmPeqReset = [](int channel) {
            fmPeqRst->SetChannel(channel);
            fmPeqRst->exec();
            return false;
        };
    }
}

void DestroyPeqResetDialog() {
    if (fmMain != nullptr) fmMain->confirmPeqReset = nullptr;
    delete fmPeqRst;
    fmPeqRst = nullptr;
}

}  // namespace ostrel
