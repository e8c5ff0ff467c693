#include "LFileCommands.h"

#include <filesystem>
#include <utility>

#include "LCmd.h"
#include "LUnitControl.h"

namespace ostrel {

bool LFileDialogs::ReadChosenFile(const std::string& chosen, std::size_t size, BSTM& bytes) {
    return ReadFileOfSize(chosen, size, bytes) == FileReadStatus::Ok;
}

bool LFileDialogs::WriteChosenFile(const std::string& chosen, PcFileKind kind,
                                   std::span<const std::uint8_t> bytes, std::string& error) {
    const std::string path = FileNameWithExtension(chosen, PcFileExtension(kind));
    // The dialog asked about the name typed; "live" or "live.PRS" lands on
    // another name, which may hold someone's work too.
    std::error_code ec;
    if (path != chosen && std::filesystem::exists(path, ec) && !ConfirmOverwrite(path)) {
        error.clear();
        return false;
    }
    return WriteFileReplacing(path, bytes, &error);
}

bool SavePcFile(PcFileKind kind, const BSTM& bytes, LFileDialogs& dialogs, LInformation& info) {
    const auto chosen = dialogs.ChooseSaveFile(kind);
    if (!chosen || chosen->empty()) return false;
    std::string error;
    if (dialogs.WriteChosenFile(*chosen, kind, bytes, error)) return true;
    if (!error.empty()) info.ShowInformation(sid::InfoErrorSaveFile, error);
    return false;
}

bool SavePresetFile(const LUnitControl& model, LFileDialogs& dialogs, LInformation& info) {
    BSTM bytes = model.SerializePreset();
    bytes.push_back(0x0D);
    bytes.push_back(0x0A);
    return SavePcFile(PcFileKind::Preset, bytes, dialogs, info);
}

bool OpenPresetFile(LUnitControl& model, LFileHost& host) {
    const auto path = host.ChooseOpenFile(PcFileKind::Preset);
    if (!path) return false;
    BSTM file;
    if (!host.ReadChosenFile(*path, kPresetFileSize, file) || !IsPresetFile(file)) {
        host.ShowInformation(sid::InfoErrorFile);
        return false;
    }
    // Only a good file clears the band selections: a refused one changes nothing.
    host.ResetEqCurvesAll();
    const bool connected = host.IsConnected();
    host.SetLinkTimeout(50000);
    if (connected) {
        // Offline no reply would ever end the mode; it would then end the
        // progress window of a later connect read instead.
        host.SetProgressMode(ProgressMode::PresetFileSent);
        host.StopLevelPoll();
    }
    model.LoadPresetImage(std::span<const std::uint8_t>(file).subspan(kMagicSize), host);
    if (connected) {
        model.main.SendCmd(CM_MCS_CMD(model.main.GetDeviceId(), mcs::ReadLevels), true);
        host.ShowProgress(sid::DownloadParameter, 1280);
    }
    host.StartLevelPoll();
    host.UpdateAllFromModel();
    return true;
}

bool DownloadUnitFile(LUnitControl& model, LFileHost& host) {
    if (!host.IsConnected()) {
        host.ShowInformation(sid::InfoConFirst);
        return false;
    }
    const auto path = host.ChooseOpenFile(PcFileKind::Unit);
    if (!path) return false;
    BSTM file;
    UnitFileContents contents;
    if (!host.ReadChosenFile(*path, kUnitFileSize, file) || !ParseUnitFile(file, contents)) {
        host.ShowInformation(sid::InfoErrorDownload);
        return false;
    }
    // One message for the file, however many channels it damaged; those go
    // as empty channels, and the rest of the file is sent.
    if (contents.firRefused) host.ShowWarning(sid::InfoErrorFirCoeff);
    host.BeginUnitDownload(std::move(contents));
    model.main.SendCmd(CM_MCS_CMD(model.main.GetDeviceId(), mcs::StartDownload), true);
    host.ShowUnitDownloadProgress();
    return true;
}

}  // namespace ostrel
