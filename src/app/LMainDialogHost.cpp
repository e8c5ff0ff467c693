/*
 * Gives the dialogs one LDialogHost that forwards each call to the global main window fmMain. It
 * checks fmMain for null on every call, so dialogs can call it before the main window exists or
 * after it is gone. Without a main window, queries return neutral values: English text, device id
 * 1, not connected, not loading, a zero source mask and null pointers. Commands are dropped in
 * that case. SetMainAsDialogHost installs the single file-level instance as dialogHost; the
 * channel and lock dialog Create functions call it first.
 */
#include "LMainDialogHost.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>

#include "FMain.h"
#include "LDialogFrame.h"
#include "LDialogHost.h"

namespace ostrel {
namespace {

class MainDialogHost : public LDialogHost {
  public:
    QString GetLangString(std::string_view key) const override {
        return fmMain != nullptr ? fmMain->GetLangString(key) : EnglishLangText(key);
    }
    // Device id 1 is the fallback when there is no main window.
    std::uint8_t GetDeviceId() const override {
        return fmMain != nullptr ? fmMain->GetDeviceId() : 1;
    }
    void SendCmd(const LCmd& packet, bool urgent, std::uint8_t frameMode) override {
        if (fmMain != nullptr) fmMain->SendCmd(packet, urgent, frameMode);
    }
    bool IsConnected() const override { return fmMain != nullptr && fmMain->IsConnected(); }
    void SendEndCommand() override {
        // sequences is dereferenced without a check, so fmMain must have it set before a dialog
        // makes the connect, disconnect or unlock calls.
        if (fmMain != nullptr) fmMain->sequences->SendEndCommand();
    }
    void StartDisconnect() override {
        if (fmMain != nullptr) fmMain->sequences->StartDisconnect();
    }
    void SubmitUnlockPassword(const ostrel::PasswordCode& password) override {
        if (fmMain != nullptr) fmMain->sequences->SubmitUnlockPassword(password);
    }
    void ResumeAfterUnlock() override {
        if (fmMain != nullptr) fmMain->sequences->ResumeAfterUnlock();
    }
    void CancelUnlock() override {
        if (fmMain != nullptr) fmMain->sequences->CancelUnlock();
    }
    const std::uint8_t* GetChannelName(int channel) const override {
        return fmMain != nullptr ? fmMain->GetChannelName(channel) : nullptr;
    }
    void SetChannelName(int channel, const char* name) override {
        if (fmMain != nullptr) fmMain->SetChannelName(channel, name);
    }
    void ApplyPeqImport(const PeqImport& import, bool resetRest) override {
        if (fmMain != nullptr) fmMain->ApplyPeqImport(import, resetRest);
    }
    void ResetChannelPeq(int channel) override {
        if (fmMain != nullptr) fmMain->ResetChannelPeq(channel);
    }
    void CopyChannel(int source, int destination, bool refresh) override {
        if (fmMain != nullptr) fmMain->CopyChannel(source, destination, refresh);
    }
    void StorePreset(int index, std::string_view name) override {
        if (fmMain != nullptr) fmMain->StorePreset(index, name);
    }
    void RecallPreset(int number) override {
        if (fmMain != nullptr) fmMain->RecallPreset(number);
    }
    void StartFactoryDefault() override {
        if (fmMain != nullptr) fmMain->StartFactoryDefault();
    }
    void ConfirmExit(bool confirmed) override {
        if (fmMain != nullptr) fmMain->SetExitConfirmed(confirmed);
    }
    // Returns the result of close(), or false when there is no main window.
    bool CloseMainWindow() override { return fmMain != nullptr && fmMain->close(); }
    void SetMenusLocked(bool locked) override {
        if (fmMain == nullptr) return;
        // The window's face holds the menus when it has one.
        if (fmMain->face != nullptr)
            fmMain->face->SetMenusLocked(locked);
        else
            fmMain->SetMenusLocked(locked);
    }
    void SetLockMask(std::uint8_t mask) override {
        if (fmMain != nullptr) fmMain->SetLockMask(mask);
    }
    void ShowGainPage() override {
        if (fmMain == nullptr) return;
        // Clicking the gain button runs its own handler, the same path a user click takes; if the
        // button is not found, nothing happens.
        if (auto* gain = fmMain->Find<QAbstractButton>(QStringLiteral("rzbMenuGain")))
            gain->click();
    }
    void HideMenuItem(std::string_view name) override {
        if (fmMain == nullptr) return;
        // The name is converted as UTF-8 with its explicit length, because a string_view need not
        // end in a null.
        const QString item = QString::fromUtf8(name.data(), qsizetype(name.size()));
        if (QAction* action = fmMain->MenuItem(item)) action->setVisible(false);
    }
    bool IsLoading() const override { return fmMain != nullptr && fmMain->IsLoading(); }
    std::uint16_t GetSourceMask() const override {
        // unitControl is dereferenced without a check whenever fmMain exists.
        return fmMain != nullptr ? fmMain->unitControl->GetSourceMask() : 0;
    }
    void SetSourceMask(int channel, int selection) override {
        // The source goes through the generic setting path under the key "source", with the
        // channel in the channel slot.
        if (fmMain != nullptr) fmMain->EditSetting("source", channel, selection);
    }
    void EditUnitSetting(std::string_view key, int index, int step) override {
        // Unit-wide settings pass -1 as the channel, and step is placed before index, the reverse
        // of this method's order.
        if (fmMain != nullptr) fmMain->EditSetting(key, -1, step, index);
    }
    QLabel* MainLabel(const QString& name) const override {
        // The refresh that asks the interface window for its badges holds
        // the main window's lookups: the badges' page is made for them.
        return fmMain != nullptr ? fmMain->FindMakingPage<QLabel>(name) : nullptr;
    }
};

// The single instance lives for the whole program; dialogHost points at it once
// SetMainAsDialogHost has run.
MainDialogHost mainHost;

}  // namespace

void SetMainAsDialogHost() {
    // Repeated calls only reassign the same pointer.
    dialogHost = &mainHost;
}

}  // namespace ostrel
