#include "LProgram.h"

#include <QApplication>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QTimer>
#include <optional>
#include <string>

#include "FMain.h"
#include "LChannelDialogs.h"
#include "LLinkSelDialog.h"
#include "LLockDialogSet.h"
#include "LSettings.h"
#include "LSignalDialogs.h"
#include "LSimpleDialogs.h"

namespace ostrel {

namespace {

// A settings file that cannot be used is told once the window is up; the
// program goes on with the defaults.
void TellSettingsProblem(const std::string& detail) {
    QTimer::singleShot(0, [detail] {
        if (fmMain == nullptr) return;
        if (fmMain->information != nullptr)
            fmMain->information->ShowInformation(kSidInfoErrorSettings, detail);
        else
            fmMain->ShowInfo(kSidInfoErrorSettings);
    });
}

// The icon of the menu entry (packaging/icons), for every window of the
// program; the sizes the desktop asks for are scaled from the nearest. A file
// added to a QIcon is decoded at once (some 2 % of the start-up's CPU), and
// many window systems never ask for the picture: the files are read when
// something first draws or measures the icon.
class ProgramIconEngine : public QIconEngine {
  public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        Files().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Files().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Files().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return Files().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Files().availableSizes(mode, state);
    }
    bool isNull() override { return Files().isNull(); }
    QString key() const override { return QStringLiteral("ostrel-program-icon"); }
    QIconEngine* clone() const override { return new ProgramIconEngine(*this); }

  private:
    const QIcon& Files() {
        if (!files_) {
            files_.emplace();
            for (int size : {48, 128, 256})
                files_->addFile(QStringLiteral(":/icons/ostrel-editor-%1.png").arg(size),
                                QSize(size, size));
        }
        return *files_;
    }
    std::optional<QIcon> files_;
};

QIcon ProgramIcon() {
    return QIcon(new ProgramIconEngine);
}

}  // namespace

TfmMain* CreateProgramWindows() {
    QApplication::setWindowIcon(ProgramIcon());
    SetSettingsWarning(TellSettingsProblem);
    // Names keep the code page of the system they were written on, whatever
    // language the window speaks: chosen once, here.
    SetNameCodePage(StartNameCodePage(LSettings()));
    fmMain = new TfmMain;
    // The dialogs follow here in their creation order as they join the
    // program: TfmHidData, TfmPeqRst, TfmAbout, TfmLockPassWord, TfmLockSetup,
    // TfmNetwork, TfmProcess, TfmInformation, TfmLockMode, TfmMemo,
    // TfmRecallPreset, TfmChannelName, TfmStorePreset, TfmFactory,
    // TfmInOutSelect, TfmLinkSel, TfmChNameList, TfmStoreName,
    // TfmNetworkSetup, TfmCopy, TfmExit, TfmTest, TfmRs232Cmd,
    // TfmRs232CmdEnglish, TfmPanelLockSetup, TfmLockConfirm, TfmSourceSelect.
    fmMain->CreateTrafficWindows();
    // The connect window (fmNetwork) stays hidden until the link button
    // starts a scan; it goes with the main window.
    fmMain->CreateConnectWindow();
    CreateSimpleDialogs();
    CreatePeqResetDialog();
    CreatePeqImportDialog();
    CreateLockDialogs();
    // The link window is made when first needed (the Link item, a refresh).
    fmMain->makeLinkGrid = [main = fmMain] { CreateLinkSelDialog(*main); };
    CreateCopyDialog();
    CreateSignalDialogs();
    return fmMain;
}

void DestroyProgramWindows() {
    DestroySignalDialogs();
    DestroyCopyDialog();
    DestroyPeqImportDialog();
    DestroyPeqResetDialog();
    DestroyLockDialogs();
    DestroySimpleDialogs();
    delete fmMain;  // clears fmMain
    fmMain = nullptr;
    SetSettingsWarning(nullptr);
}

}  // namespace ostrel
