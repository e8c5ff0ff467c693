// File > Open and File > Download: the PC-file sequences, with the main
// window behind the interface they expect.
#include <QMessageBox>

#include "FMain.h"
#include "LFileCommands.h"

namespace {

// Adapts the window to the file sequences' interface. The face, the progress window and the
// information sink are each checked, so a missing one turns its call into nothing or a fallback.
class MainFileHost : public ostrel::LFileHost {
  public:
    explicit MainFileHost(TfmMain& main) : m(main) {}

    std::optional<std::string> ChooseSaveFile(ostrel::PcFileKind kind) override {
        return m.FileDialogs().ChooseSaveFile(kind);
    }
    std::optional<std::string> ChooseOpenFile(ostrel::PcFileKind kind) override {
        return m.FileDialogs().ChooseOpenFile(kind);
    }
    bool ConfirmOverwrite(const std::string& path) override {
        return m.FileDialogs().ConfirmOverwrite(path);
    }
    // Without an information sink, only the key is shown and the detail is dropped.
    void ShowInformation(std::string_view key, std::string_view detail) override {
        if (m.information)
            m.information->ShowInformation(key, detail);
        else
            m.ShowInfo(key);
    }
    bool IsConnected() const override { return m.IsConnected(); }
    void ResetEqCurvesAll() override {
        if (m.face) m.face->ResetEqCurvesAll();
    }
    void SetLinkTimeout(int ms) override { m.SetLinkTimeout(ms); }
    void SetProgressMode(ostrel::ProgressMode mode) override { m.progressMode = mode; }
    void StopLevelPoll() override {
        if (m.face) m.face->StopLevelPoll();
    }
    void StartLevelPoll() override {
        if (m.face) m.face->StartLevelPoll();
    }
    // The position is reset to 0 before the new maximum is set and the modal window is shown.
    void ShowProgress(std::string_view key, int maximum) override {
        if (!m.progress) return;
        m.progress->SetText(key);
        m.progress->SetPosition(0);
        m.progress->SetMaximum(maximum);
        m.progress->ShowModal();
    }
    // The loading flag is restored to its earlier value instead of cleared, so a caller that was
    // already loading stays loading.
    void UpdateAllFromModel() override {
        const bool was = m.IsLoading();
        m.SetLoading(true);
        if (m.face) m.face->UpdateAllFromModel();
        m.SetLoading(was);
    }
    void BeginUnitDownload(ostrel::UnitFileContents contents) override {
        m.BeginUnitDownload(std::move(contents));
    }
    void ShowUnitDownloadProgress() override { m.ShowUnitDownloadProgress(); }

  private:
    TfmMain& m;
};

}  // namespace

// Made on first use and reused afterwards, so every file sequence shares one host.
ostrel::LFileHost& TfmMain::FileHost() {
    if (!fileHost) fileHost = std::make_unique<MainFileHost>(*this);
    return *fileHost;
}

// The loading flag brackets the open. The plots are then repainted, and the link timeout is set to
// 5000 ms.
void TfmMain::OpenClick() {
    SetLoading(true);
    ostrel::OpenPresetFile(*unitControl, FileHost());
    SetLoading(false);
    if (face) face->RepaintPlots();
    SetLinkTimeout(5000);
}

void TfmMain::DownloadClick() {
    ostrel::DownloadUnitFile(*unitControl, FileHost());
}

// The window is disabled while a modeless progress window with a maximum of 600 is shown, and
// tmPresetLoadCount is started.
void TfmMain::ShowUnitDownloadProgress() {
    if (face) face->SetWindowEnabled(false);
    if (progress) {
        progress->SetText(ostrel::sid::ReadUnitFile);
        progress->SetPosition(0);
        progress->SetMaximum(600);
        progress->ShowModeless();
    }
    tmPresetLoadCount.start();
}
