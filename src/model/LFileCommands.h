#pragma once
// The PC-file commands as plain sequences: save and open a preset file, and
// open a unit file to start the whole-unit download. The main window reaches
// them through LFileHost, which TfmMain implements; tests use a fake.

#include <string_view>

#include "LBstm.h"
#include "LFileUi.h"
#include "LPresetFile.h"

class LUnitControl;

namespace ostrel {

// What the progress window is showing while a transfer's replies arrive
// (TfmMain::progressMode); the numbers are the ones the sequences have always used.
enum class ProgressMode : int {
    None = 0,
    PresetFileSent = 12,   // a loaded preset file goes to the device
    UnitDownloadFir = 14,  // the FIR phase of a whole-unit download
};

// The main window as the file commands see it.
class LFileHost : public LFileDialogs, public LInformation {
  public:
    virtual bool IsConnected() const = 0;
    // Clears the equaliser band selections and displays of every channel.
    virtual void ResetEqCurvesAll() = 0;
    virtual void SetLinkTimeout(int ms) = 0;
    virtual void SetProgressMode(ProgressMode mode) = 0;
    // The level poll (0x40 every 300 ms while connected), off and on.
    virtual void StopLevelPoll() = 0;
    virtual void StartLevelPoll() = 0;
    // The progress window: status text of the key, position 0, the maximum; shown.
    virtual void ShowProgress(std::string_view sidKey, int maximum) = 0;
    // With the loading flag set, writes the whole model into the controls.
    virtual void UpdateAllFromModel() = 0;
    // Keeps the file's header and records (unitHeader, unitRecords,
    // downloadPreset := 1), stops the level poll, resets the meters and the
    // DSP-load label, sets the 10,000 ms time-out and sequence state 10.
    virtual void BeginUnitDownload(UnitFileContents contents) = 0;
    // Disables the main window, shows the progress window (not modally) with
    // SID_READ_UNIT_FILE, 0 of 600, and starts the timer that moves the bar on
    // while the device loads.
    virtual void ShowUnitDownloadProgress() = 0;
};

// Asks for a name (save dialog of the kind), applies the extension rule, asks
// again when that rule leads to another existing file, and writes the bytes by
// replacing the file. A failure is shown (SID_INFO_ERROR_SAVE_FILE and the
// reason). True when the file was written.
bool SavePcFile(PcFileKind kind, const BSTM& bytes, LFileDialogs& dialogs, LInformation& info);

// File > Save: the preset file of the current settings.
bool SavePresetFile(const LUnitControl& model, LFileDialogs& dialogs, LInformation& info);

// File > Open: reads, checks and loads a preset file, sends it when connected
// and refreshes the controls. A file of the wrong size or magic, or one that
// cannot be read, is refused with "Open File Error !!" before anything changes.
// True when a file was loaded.
bool OpenPresetFile(LUnitControl& model, LFileHost& host);

// File > Download: opens a unit file and starts the whole-unit download.
// Refused without a connection ("You Must Connect First !!") and for a file
// that is not a whole unit file ("Download File Error !!"). A FIR coefficient
// out of range makes its channel empty and is told once ("FIR Coefficient
// Error!!") before the download starts. True when started.
bool DownloadUnitFile(LUnitControl& model, LFileHost& host);

}  // namespace ostrel
