#pragma once
// The windows the connect, read, preset and transfer sequences drive, as the
// sequences see them. The real windows (connect window, progress window,
// lock dialogs, the main window's own controls) implement these; tests use
// fakes. Every call runs on the GUI thread. No Qt here.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "LFileUi.h"

class LUnitControl;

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
    // Panel-lock flag byte 0..2 as the panel-lock dialog keeps it (a set bit
    // locks a function); 0 without the dialog.
    virtual std::uint8_t GetPanelLockFlags(int) const { return 0; }
};

// The preset dialogs.
class LPresetDialogs {
  public:
    virtual ~LPresetDialogs() = default;
    // The store and recall lists (fmStorePreset, fmRecallPreset), shown
    // modally with their title label ("Store Preset", "Recall Preset"); their
    // name dialog calls StorePreset / RecallPreset.
    virtual void ShowStorePresets(std::string_view title) = 0;
    virtual void ShowRecallPresets(std::string_view title) = 0;
    // The factory-default confirmation (fmFactory): true on OK.
    virtual bool ConfirmFactoryDefault() = 0;
    // The name dialog of one channel (fmChannelName), its box holding
    // `name`, and the list of all twelve names (fmChNameList); both modal.
    virtual void ShowChannelName(int, const std::string&) {}
    virtual void ShowChannelNameList() {}
};

// The exit confirmation as the main window sees it. Its OK sends the end
// command, calls SetExitConfirmed(true) and closes the main window; Cancel
// calls SetExitConfirmed(false).
class LExitConfirm {
  public:
    virtual ~LExitConfirm() = default;
    virtual void ShowExit(bool modal) = 0;
};

// The link selection window as the main window sees it: the whole refresh
// presses its grid from the stored masks and lets it apply the captions and
// toggles; the Link menu item shows it.
class LLinkGrid {
  public:
    virtual ~LLinkGrid() = default;
    // Presses the buttons of one stored group (master, its mask).
    virtual void ShowLinkGroup(int master, std::uint16_t mask) = 0;
    // Masters show their toggles and plain captions; members lose their toggles.
    virtual void ApplyMasterButtons() = 0;
    // Members' page buttons read "B=A".
    virtual void ApplyLinkCaptions() = 0;
    // Shows the window modally; returns when it closes.
    virtual void ShowModal() = 0;
};

// The main window's own face: controls and timers that belong to the
// window's shell (meters, refresh, menus, labels).
class LMainFace {
  public:
    virtual ~LMainFace() = default;
    // Writes the whole model into the controls.
    virtual void UpdateAllFromModel() = 0;
    virtual void ResetMeters() = 0;
    // Reply 0x40.
    virtual void ShowLevels(std::span<const std::uint8_t> payload) = 0;
    virtual void SetMenusLocked(bool locked) = 0;
    // tmInLevelDet.
    virtual void StartLevelPoll() = 0;
    virtual void StopLevelPoll() = 0;
    // lbDspMips white, size 10; tmMipsFlash off; the alarm hold count 0.
    virtual void ResetDspLoadAlarm() = 0;
    // rzbMenuLink and the Connect menu item: caption "OnLine"/"OffLine" and
    // "Disconnect"/"Connect" in the window's language, pressed state, enabled
    // state.
    virtual void SetLinkButton(bool online, bool pressed, bool enabled) = 0;
    virtual void SetConnectCaption(bool connectedCaption) = 0;
    // lbShowIp.
    virtual void SetLinkName(const std::string& text) = 0;
    // rzcIpAddress and sbIpScan.
    virtual void SetAddressControlsEnabled(bool enabled) = 0;
    // lbPstNum and lbPstName; the name in the bytes the device keeps.
    virtual void SetPresetLabels(const std::string& number, const std::string& name) = 0;
    // The whole window enabled (a download disables it).
    virtual void SetWindowEnabled(bool enabled) = 0;
    // The HID controller enumerates the devices again.
    virtual void RescanUsbDevices() = 0;
    // Clears the equaliser band selections and displays of every channel
    // (File > Open, before a good file is loaded).
    virtual void ResetEqCurvesAll() {}
    // Repaints the twelve response plots (after File > Open).
    virtual void RepaintPlots() {}
};

// The interface and test signal windows, as the refresh fills them.
class LSignalDialogs {
  public:
    virtual ~LSignalDialogs() = default;
    // Interface lists, Dante option, the main window's interface labels, and
    // the test signal's button, frequency and level, from the model (loading
    // is set: nothing is sent).
    virtual void UpdateFromModel(const LUnitControl& model) = 0;
    // The Dante option of the interface window (its layout follows at the
    // next showing).
    virtual void SetDanteAvailable(int value) = 0;
};

}  // namespace ostrel
