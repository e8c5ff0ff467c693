#pragma once
// The windows the connect, read, preset and transfer sequences drive, as the
// sequences see them. The real windows (connect window, progress window,
// lock dialogs, the main window's own face) implement these, the command
// line has stand-ins, tests use fakes. Every call runs on the program's
// event thread. No Qt here.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "LFileUi.h"

namespace ostrel {

// Language keys the sequences show.
namespace sid {
inline constexpr std::string_view InfoErrorUnit = "SID_INFO_ERROR_UNIT";  // "Unit's Type Error !!"
inline constexpr std::string_view InfoErrorVersion =
    "SID_INFO_ERROR_VERSION";  // "Unit's Version Error !!"
inline constexpr std::string_view InfoNoSaveExist =
    "SID_INFO_NO_SAVE_EXIST";  // "No Saving Preset Exist !!"
inline constexpr std::string_view UploadFirCoefficient =
    "SID_UPLOAD_FIR_COEFFICIENT";  // "Upload FIR coefficients now , please wait..."
inline constexpr std::string_view UploadParameter =
    "SID_UPLOAD_PARAMETER";  // "Upload preset's parameters now , please wait..."
inline constexpr std::string_view UploadPreset =
    "SID_UPLOAD_PRESET";  // "Upload preset now , please wait..."
inline constexpr std::string_view DownloadPreset =
    "SID_DOWNLOAD_PRESET";  // "Download preset now , please wait..."
inline constexpr std::string_view StorePreset =
    "SID_STORE_PRESET";  // "Store preset now , please wait..."
inline constexpr std::string_view LoadPreset =
    "SID_LOAD_PRESET";  // "Load preset now , please wait..."
// "Reply Error !! The processor's replies did not fit what was asked: the link was closed."
inline constexpr std::string_view InfoErrorReply = "SID_INFO_ERROR_REPLY";
// "Command Error !!": the processor refused a request (its answer 0x02).
inline constexpr std::string_view InfoErrorCmd = "SID_INFO_ERROR_CMD";
}  // namespace sid

// The connect window (device scan).
class LConnectWindow {
  public:
    virtual ~LConnectWindow() = default;
    // Mode 0: try the next candidate; mode 1: a device answered, close.
    virtual void ContinueScan(std::uint8_t mode) = 0;
    // Shows "Link Broken" shortly; closes the progress window.
    virtual void LinkBroken() = 0;
    // A device answered the identify request during this connection.
    virtual bool IsDeviceFound() const = 0;
    virtual bool IsVisible() const = 0;
    virtual void Hide() = 0;
    // The scan bar to 0 (before the window reopens after a link loss).
    virtual void ResetProgress() = 0;
    // Starts a scan (its rescan button).
    virtual void StartScan() = 0;
    // Shows the window modally; returns when it closes.
    virtual void ShowModal() = 0;
};

// The progress window: a status text, a bar with position and maximum.
class LProgressWindow : public LProgress {
  public:
    // The text of a language key.
    virtual void SetText(std::string_view sidKey) = 0;
    virtual void SetMaximum(int maximum) = 0;
    // A position outside 0..maximum is ignored.
    virtual void SetPosition(int position) = 0;
    virtual int Position() const = 0;
    virtual int Maximum() const = 0;
    // Shows the window modally (returns when it is closed) or not.
    virtual void ShowModal() = 0;
    virtual void ShowModeless() = 0;
    virtual void Close() = 0;
    void Advance(int steps) override { SetPosition(Position() + steps); }
    void Fill() { SetPosition(Maximum()); }
};

// The lock dialogs.
class LLockDialogs {
  public:
    virtual ~LLockDialogs() = default;
    // The unit status's lock state byte, for the panel-lock and lock set-up dialogs.
    virtual void SetLockState(std::uint8_t state) = 0;
    // The three panel-lock flag bytes of the unit status.
    virtual void SetPanelLockFlags(std::span<const std::uint8_t, 3> flags) = 0;
    // Shows the unlock dialog modally. It submits the password itself, sends
    // 0x22 after an accepted one, and 0x11 plus the disconnect on Cancel.
    virtual void ShowUnlock() = 0;
    // The device's answer to a submitted password (reply 0x2D byte 1).
    virtual void SetUnlockAnswer(std::uint8_t answer) = 0;
    // The connection ended while the unlock dialog waits: it closes without
    // a message or a request of its own (the end tells its own).
    virtual void CloseUnlock() {}
    // Panel-lock flag byte 0..2 as the panel-lock dialog keeps it (a set bit
    // locks a function); 0 without the dialog.
    virtual std::uint8_t GetPanelLockFlags(int) const { return 0; }
};

// The main window's own face: what its shell shows of the connection (the
// meters, the link button, the preset in use) and its level poll.
class LMainFace {
  public:
    virtual ~LMainFace() = default;
    // Writes the whole model into the controls.
    virtual void UpdateAllFromModel() = 0;
    virtual void ResetMeters() = 0;
    // Reply 0x40.
    virtual void ShowLevels(std::span<const std::uint8_t> payload) = 0;
    // The menus a panel lock holds, locked or free again.
    virtual void SetMenusLocked(bool locked) = 0;
    // The level poll (0x40 every 300 ms while connected), on and off.
    virtual void StartLevelPoll() = 0;
    virtual void StopLevelPoll() = 0;
    // The DSP-load display back to its normal look, its overload blink off
    // and its alarm hold count at 0.
    virtual void ResetDspLoadAlarm() = 0;
    // The link button and the Connect menu item: the button's caption
    // (online or offline, in the window's language), pressed, enabled; the
    // menu item's caption Disconnect or Connect.
    virtual void SetLinkButton(bool online, bool pressed, bool enabled) = 0;
    virtual void SetConnectCaption(bool connectedCaption) = 0;
    // The name of the link in use ("IP : " and the address, the serial
    // port, "USB", or "Disconnected").
    virtual void SetLinkName(const std::string& text) = 0;
    // The device address list and its scan button: usable only offline.
    virtual void SetAddressControlsEnabled(bool enabled) = 0;
    // The number ("U05", "F00") and name of the preset in use; the name in
    // the bytes the device keeps.
    virtual void SetPresetLabels(const std::string& number, const std::string& name) = 0;
    // The whole window enabled (a download disables it).
    virtual void SetWindowEnabled(bool enabled) = 0;
    // The HID controller enumerates the devices again.
    virtual void RescanUsbDevices() = 0;
    // Clears the equaliser band selections and displays of every channel
    // (a preset file is opened, before it is loaded).
    virtual void ResetEqCurvesAll() {}
    // Repaints the twelve response plots (after a preset file is opened).
    virtual void RepaintPlots() {}
};

}  // namespace ostrel
