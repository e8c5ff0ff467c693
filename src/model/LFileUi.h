#pragma once
// What the PC-file commands need of the windows: the file dialogs, the
// information box and the main window's transfer state. TfmMain and the
// dialogs implement these; tests use fakes. No Qt here.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "LBstm.h"

namespace ostrel {

enum class PcFileKind {
    Preset,  // .prs, dialogs sdSavePreset / odOpenPreset, filter "*.prs|*.prs"
    Unit,    // .unt, dialogs sdSaveUnit / odOpenUnit, filter "*.unt|*.unt"
};

// Extension of a kind, without the dot: "prs" or "unt".
constexpr std::string_view PcFileExtension(PcFileKind kind) {
    return kind == PcFileKind::Preset ? "prs" : "unt";
}

// Language keys of the messages the file commands show.
namespace sid {
inline constexpr std::string_view InfoErrorFile = "SID_INFO_ERROR_FILE";  // "Open File Error !!"
inline constexpr std::string_view InfoConFirst =
    "SID_INFO_CON_FIRST";  // "You Must Connect First !!"
inline constexpr std::string_view InfoErrorDownload =
    "SID_INFO_ERROR_DOWNLAOD";  // "Download File Error !!" (the key is spelt so)
inline constexpr std::string_view InfoErrorFirCoeff =
    "SID_INFO_ERROR_FIR_COEFF";  // "FIR Coefficient Error!!"
inline constexpr std::string_view InfoErrorFirTaps =
    "SID_INFO_ERROR_FIR_TAPS";  // "Run Out of FIR Resource!!"
inline constexpr std::string_view InfoErrorSaveFile =
    "SID_INFO_ERROR_SAVE_FILE";  // "Save File Error !!" - a file could not be written
inline constexpr std::string_view DownloadParameter =
    "SID_DOWNLOAD_PARAMETER";  // "Download parameters now , please wait..."
inline constexpr std::string_view ReadUnitFile =
    "SID_READ_UNIT_FILE";  // "Open file now , please wait..."
}  // namespace sid

// The file dialogs.
class LFileDialogs {
  public:
    virtual ~LFileDialogs() = default;
    // Shows the save dialog of the kind with an empty name; it asks before
    // overwriting the name chosen. Nothing when the user cancels.
    virtual std::optional<std::string> ChooseSaveFile(PcFileKind kind) = 0;
    // Shows the open dialog of the kind. Nothing when the user cancels.
    virtual std::optional<std::string> ChooseOpenFile(PcFileKind kind) = 0;
    // The name written differs from the name chosen (the extension rule) and
    // already exists: asks once more before overwriting it.
    virtual bool ConfirmOverwrite(const std::string& path) = 0;
    // Reads the file chosen to open, whole, when it is a regular file of
    // exactly `size` bytes; false otherwise.
    virtual bool ReadChosenFile(const std::string& chosen, std::size_t size, BSTM& bytes);
    // Writes the file chosen to save, whole or not at all, under the name
    // chosen with the kind's extension (asking once more when that name is
    // another file that exists). False when it is not written, with the
    // reason in `error` (empty when the user declined).
    virtual bool WriteChosenFile(const std::string& chosen, PcFileKind kind,
                                 std::span<const std::uint8_t> bytes, std::string& error);
};

// The information box: shows the text of a language key modally and returns
// when the user has closed it. `detail` (may be empty) is shown under it.
class LInformation {
  public:
    virtual ~LInformation() = default;
    // A refusal: the command ends with it.
    virtual void ShowInformation(std::string_view sidKey, std::string_view detail = {}) = 0;
    // A message the command goes on after; the window shows both alike.
    virtual void ShowWarning(std::string_view sidKey) { ShowInformation(sidKey); }
};

// The progress window as the FIR senders see it: its bar moves on.
class LProgress {
  public:
    virtual ~LProgress() = default;
    // Position + steps; a position beyond the maximum is ignored by the bar.
    virtual void Advance(int steps) = 0;
};

}  // namespace ostrel
