#pragma once
// What the small windows need of the main window: its language, its link and
// the few actions they start. src/app makes the main window the host when it
// creates the dialogs; without a host (a dialog on its own) the texts are
// English and the actions do nothing.

#include <QString>
#include <cstdint>
#include <string_view>

#include "LCmd.h"
class QLabel;

namespace ostrel {

struct PeqImport;

class LDialogHost {
  public:
    virtual ~LDialogHost() = default;

    // The text of a language key in the current language.
    virtual QString GetLangString(std::string_view key) const = 0;

    // 1..254, written into every request.
    virtual std::uint8_t GetDeviceId() const = 0;
    // Frames the packet and hands it to the open link; silent without a link.
    virtual void SendCmd(const LCmd& packet, bool urgent, std::uint8_t frameMode = kFrameFull) = 0;
    virtual bool IsConnected() const = 0;
    // The end command of a connection (the exit, the lock set-ups).
    virtual void SendEndCommand() = 0;
    // The main window's disconnect (300 ms later), after a refused unlock.
    virtual void StartDisconnect() = 0;
    // The machine lock's unlock: the password submitted (mode 0), the read
    // resumed once the device accepted it, or the connection ended (the end
    // command, then the disconnect).
    virtual void SubmitUnlockPassword(const PasswordCode& password) = 0;
    virtual void ResumeAfterUnlock() = 0;
    virtual void CancelUnlock() = 0;

    // The device's 8 name bytes of channel 0..11; null out of range.
    virtual const std::uint8_t* GetChannelName(int channel) const = 0;
    // Sends the name (up to 8 bytes) and shows it.
    virtual void SetChannelName(int channel, const char* name) = 0;
    // The channel's equaliser to its default bands.
    virtual void ResetChannelPeq(int channel) = 0;
    // Filters read from a measurement program's text onto their channel's
    // bands (and its gain), as the band editor sets them.
    virtual void ApplyPeqImport(const PeqImport& import, bool resetRest) = 0;
    // All processing settings of one channel onto another of the same side.
    virtual void CopyChannel(int source, int destination, bool refresh) = 0;
    // Device preset 1..30 stored under the 14-byte name, or recalled (0: factory).
    virtual void StorePreset(int index, std::string_view name) = 0;
    virtual void RecallPreset(int number) = 0;
    virtual void StartFactoryDefault() = 0;

    // The exit confirmation: the flag the main window's close handler reads,
    // and the close itself; true when the window closed.
    virtual void ConfirmExit(bool confirmed) = 0;
    virtual bool CloseMainWindow() = 0;

    // After an unlock (false) or a lock (true): the menus that a lock holds.
    virtual void SetMenusLocked(bool locked) = 0;
    virtual void SetLockMask(std::uint8_t mask) = 0;
    // The gain page, as its menu button opens it (after a lock).
    virtual void ShowGainPage() = 0;
    // Hides a menu item of the main window by name.
    virtual void HideMenuItem(std::string_view name) = 0;

    // Set while the main window fills its controls from the model.
    virtual bool IsLoading() const = 0;
    // The model's source-sum mask (bit per channel) and its setter, which
    // sends 0x5D unless loading.
    virtual std::uint16_t GetSourceMask() const = 0;
    virtual void SetSourceMask(int channel, int selection) = 0;
    // A setting of the whole unit (the test tone's, an interface pair's)
    // edited through the main window's owner of edits: checked, written,
    // sent and announced as the main window's own controls are. `index` is
    // the pair of an interface, -1 otherwise.
    virtual void EditUnitSetting(std::string_view key, int index, int step) = 0;
    // A label of the main window by name (the interface labels of the matrix
    // page); null when there is none.
    virtual QLabel* MainLabel(const QString& name) const = 0;
};

// The dialogs' host; null until src/app sets it.
extern LDialogHost* dialogHost;

}  // namespace ostrel
