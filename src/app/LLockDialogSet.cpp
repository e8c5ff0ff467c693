/*
 * Creates the five lock dialogs and wires their callbacks to one another. It also hands fmMain the
 * file-level LockDialogs adapter and the LockSetup and LockMode menu closures. The adapter
 * forwards device replies only to dialogs that exist, checking each for null, so it can be called
 * before creation or after removal. DestroyLockDialogs detaches fmMain first, then deletes every
 * dialog and nulls its pointer.
 */
#include "LLockDialogSet.h"

#include "FLockConfirm.h"
#include "FLockMode.h"
#include "FLockPassWord.h"
#include "FLockSetup.h"
#include "FMain.h"
#include "FPanelLockSetup.h"
#include "LMainDialogHost.h"

namespace ostrel {

namespace {
// The lock dialogs as the connect sequence and the reply dispatcher see them.
class LockDialogs : public LLockDialogs {
  public:
    // One lock state goes to both setup dialogs; the panel dialog takes it as its active flag.
    void SetLockState(std::uint8_t state) override {
        if (fmLockSetup != nullptr) fmLockSetup->SetLockState(state);
        if (fmPanelLockSetup != nullptr) fmPanelLockSetup->SetLockActive(state);
    }
    void SetPanelLockFlags(std::span<const std::uint8_t, 3> flags) override {
        if (fmPanelLockSetup != nullptr)
            fmPanelLockSetup->SetLockFlags(flags[0], flags[1], flags[2]);
    }
    void ShowUnlock() override {
        // The password dialog opens modally only if it is not already showing, so a repeated
        // unlock request while it is open does nothing.
        if (fmLockPassWord != nullptr && !fmLockPassWord->isVisible()) fmLockPassWord->exec();
    }
    void SetUnlockAnswer(std::uint8_t answer) override {
        if (fmLockPassWord != nullptr) fmLockPassWord->SetAnswer(answer);
    }
    void CloseUnlock() override {
        if (fmLockPassWord != nullptr) fmLockPassWord->CloseQuietly();
    }
    // Without the panel lock dialog, every flag reads as 0.
    std::uint8_t GetPanelLockFlags(int index) const override {
        return fmPanelLockSetup != nullptr ? fmPanelLockSetup->GetLockFlags(index) : 0;
    }
};
// Lives for the whole program, so the pointer given to fmMain stays valid until DestroyLockDialogs
// withdraws it.
LockDialogs lockDialogs;
}  // namespace

void CreateLockDialogs() {
    SetMainAsDialogHost();
    fmLockPassWord = new TfmLockPassWord;
    fmLockSetup = new TfmLockSetup;
    fmLockMode = new TfmLockMode;
    fmPanelLockSetup = new TfmPanelLockSetup;
    fmLockConfirm = new TfmLockConfirm;
    // The lock dialogs reach each other only through what is handed over here.
    fmLockSetup->showPanelLock = [] { fmPanelLockSetup->exec(); };
    fmLockSetup->clearPanelLockFlags = [] { fmPanelLockSetup->SetLockFlags(0, 0, 0); };
    fmPanelLockSetup->adminPassword = [] { return fmLockSetup->AdminPasswordText(); };
    fmPanelLockSetup->closeLockSetup = [] { fmLockSetup->close(); };
    const auto ask = [](const QString& question) { fmLockConfirm->Ask(question); };
    fmLockSetup->askConfirmation = ask;
    fmPanelLockSetup->askConfirmation = ask;
    // Both setup dialogs receive every answer, whichever of them asked the question.
    fmLockConfirm->answered = [](std::uint8_t result) {
        fmLockSetup->SetConfirmResult(result);
        fmPanelLockSetup->SetConfirmResult(result);
    };
    if (fmMain != nullptr) {
        fmMain->lockDialogs = &lockDialogs;
        // Lock and its hidden twin LockSetup open the same dialog.
        fmMain->menuDialogs.lockSetup = [] { fmLockSetup->exec(); };
        fmMain->menuDialogs.lockMode = [] { fmLockMode->exec(); };
    }
}

void DestroyLockDialogs() {
    if (fmMain != nullptr) {
        // Cleared only when fmMain still points at this adapter, so any other adapter it was given
        // stays in place.
        if (fmMain->lockDialogs == &lockDialogs) fmMain->lockDialogs = nullptr;
        fmMain->menuDialogs.lockSetup = nullptr;
        fmMain->menuDialogs.lockMode = nullptr;
    }
    delete fmLockConfirm;
    delete fmPanelLockSetup;
    delete fmLockMode;
    delete fmLockSetup;
    delete fmLockPassWord;
    // The pointers are nulled after deletion because the adapter's methods test them for null.
    fmLockConfirm = nullptr;
    fmPanelLockSetup = nullptr;
    fmLockMode = nullptr;
    fmLockSetup = nullptr;
    fmLockPassWord = nullptr;
}

}  // namespace ostrel
