// The PC files that meet the device: a preset file onto the live settings
// (File > Open), a unit file onto the device (File > Download) and the unit
// file of an upload. The file commands see the sequences as their host.
#include "LCmd.h"
#include "LSequences.h"
#include "LUnitControl.h"

namespace ostrel {

// The file commands' host, built on the stack for one call and dropped when it returns. Dialogs
// and file reads and writes go to the host's file dialogs, messages go to the host's reports, and
// the progress mode and the unit download reach back into the sequences, whose private members it
// may use as a friend.
class SequenceFileHost : public LFileHost {
  public:
    explicit SequenceFileHost(LSequences& s) : s_(s), host_(s.host_) {}

    std::optional<std::string> ChooseSaveFile(PcFileKind kind) override {
        return host_.FileDialogs().ChooseSaveFile(kind);
    }
    std::optional<std::string> ChooseOpenFile(PcFileKind kind) override {
        return host_.FileDialogs().ChooseOpenFile(kind);
    }
    bool ConfirmOverwrite(const std::string& path) override {
        return host_.FileDialogs().ConfirmOverwrite(path);
    }
    bool ReadChosenFile(const std::string& chosen, std::size_t size, BSTM& bytes) override {
        return host_.FileDialogs().ReadChosenFile(chosen, size, bytes);
    }
    bool WriteChosenFile(const std::string& chosen, PcFileKind kind,
                         std::span<const std::uint8_t> bytes, std::string& error) override {
        return host_.FileDialogs().WriteChosenFile(chosen, kind, bytes, error);
    }
    // Told as a refused failure, with the detail as its text, not as plain information.
    void ShowInformation(std::string_view key, std::string_view detail) override {
        host_.ReportFailure({FailureKind::Refused, key, std::string(detail)});
    }
    void ShowWarning(std::string_view key) override { host_.ShowInfo(key); }
    bool IsConnected() const override { return s_.connected; }
    void ResetEqCurvesAll() override {
        if (LMainFace* face = host_.Face()) face->ResetEqCurvesAll();
    }
    void SetLinkTimeout(int ms) override { host_.Link().SetLinkTimeout(ms); }
    // A new mode also zeroes presetFileAcks_, so each transfer the file commands begin counts its
    // acknowledgements from zero.
    void SetProgressMode(ProgressMode mode) override {
        s_.progressMode = mode;
        s_.presetFileAcks_ = 0;
    }
    void StopLevelPoll() override {
        if (LMainFace* face = host_.Face()) face->StopLevelPoll();
    }
    void StartLevelPoll() override {
        if (LMainFace* face = host_.Face()) face->StartLevelPoll();
    }
    void ShowProgress(std::string_view key, int maximum) override {
        LProgressWindow* progress = host_.Progress();
        if (!progress) return;
        progress->SetText(key);
        progress->SetPosition(0);
        progress->SetMaximum(maximum);
        progress->ShowModal();
    }
    // The face is refreshed with loading set, then the earlier flag is restored. Called inside
    // OpenPresetFile, which has already set it, the flag stays set until OpenPresetFile clears it.
    void UpdateAllFromModel() override {
        const bool was = host_.IsLoading();
        host_.SetLoading(true);
        if (LMainFace* face = host_.Face()) face->UpdateAllFromModel();
        host_.SetLoading(was);
    }
    void BeginUnitDownload(UnitFileContents contents) override {
        s_.BeginUnitDownload(std::move(contents));
    }
    void ShowUnitDownloadProgress() override { s_.ShowUnitDownloadProgress(); }

  private:
    LSequences& s_;
    LSequenceHost& host_;
};

// Loading stays set for the whole file command. The plots are repainted and the link's time-out
// becomes 5000 ms whether or not the file loaded.
bool LSequences::OpenPresetFile() {
    SequenceFileHost files(*this);
    host_.SetLoading(true);
    const bool loaded = ostrel::OpenPresetFile(model_, files);
    host_.SetLoading(false);
    if (LMainFace* face = host_.Face()) face->RepaintPlots();
    Link().SetLinkTimeout(5000);
    return loaded;
}

bool LSequences::DownloadUnitFile() {
    SequenceFileHost files(*this);
    return ostrel::DownloadUnitFile(model_, files);
}

// The main window is disabled and the progress (maximum 600) opens modeless rather than modal, and
// the PresetLoadCount timer starts.
void LSequences::ShowUnitDownloadProgress() {
    if (LMainFace* face = host_.Face()) face->SetWindowEnabled(false);
    if (LProgressWindow* progress = host_.Progress()) {
        progress->SetText(sid::ReadUnitFile);
        progress->SetPosition(0);
        progress->SetMaximum(600);
        progress->ShowModeless();
    }
    host_.StartTimer(SeqTimer::PresetLoadCount);
}

// The unit file is written from the model together with presetFirData, the FIR image of each
// stored preset read by the upload.
bool LSequences::WriteUnitFile() {
    SequenceFileHost files(*this);
    return model_.WriteUnitFile(presetFirData, host_.FileDialogs(), files);
}

}  // namespace ostrel
