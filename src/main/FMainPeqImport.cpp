// Filters from a measurement program's text onto a channel's PEQ bands:
// File > Import Filters... on a channel page, and a file dropped on a
// channel's plot. The text is read, mapped and snapped below the window
// (LPeqImport, which `ostrel peq import` calls too); the report dialog shows
// what the rounding costs, and its OK sets each band once, straight to its
// values, as `ostrel peq import` does, and shows them in the band editor.
#include <QDropEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <system_error>

#include "FMain.h"
#include "LChannelEntry.h"
#include "LMyFFTDrawHpLp6dB.h"
#include "LVclControls.h"

using namespace ostrel;

namespace {

// A filter text is a few hundred bytes; anything much larger is no such text.
constexpr std::size_t kFilterFileMax = 1 << 20;
constexpr std::string_view kImportError = "SID_EQ_IMPORT_ERROR";

// A refusal's reason in the window's language, after the file's name.
std::string Reason(const TfmMain& w, const PeqReason& why, int line = 0) {
    const auto lang = [&w](const std::string& key) { return w.GetLangString(key).toStdString(); };
    const std::string text = FillPeqReason(lang("SID_EQ_WHY_" + why.key), why.values);
    return line > 0 ? FillPeqReason(lang("SID_EQ_WHY_LINE"), {std::to_string(line), text}) : text;
}

std::optional<std::string> DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
    const QUrl url = data->urls().front();
    if (!url.isLocalFile()) return std::nullopt;
    return url.toLocalFile().toStdString();
}

// Takes a file dropped on a channel's plot as that channel's filter file.
class PlotDrops : public QObject {
  public:
    explicit PlotDrops(TfmMain& w) : QObject(&w), w_(w) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return false;
        auto* drop = static_cast<QDropEvent*>(event);
        const auto path = DroppedFile(drop->mimeData());
        if (!path) return false;
        drop->acceptProposedAction();
        if (type == QEvent::Drop) {
            // The report is modal: it opens once the drop has been answered,
            // so that the program the file came from is not held meanwhile.
            QTimer::singleShot(
                0, &w_, [w = &w_, c = GetTag(watched), p = *path] { w->ImportPeqFile(c, p); });
        }
        return true;
    }

  private:
    TfmMain& w_;
};

}  // namespace

void TfmMain::CreatePeqImport() {
    peqDrops = new PlotDrops(*this);
    for (int c = 0; c < unit::kChannels; ++c)
        if (ChannelPageMade(c)) CreatePeqImport(c);
}

void TfmMain::CreatePeqImport(int c) {
    if (auto* plot = Control<LMyFFTDrawHpLp6dB>("fftDraw", c); plot && peqDrops) {
        plot->setAcceptDrops(true);
        plot->installEventFilter(peqDrops);
    }
}

void TfmMain::PeqImportClick() {
    // The bands the filters are for are those of the channel page shown.
    const int c = currentPage;
    if (c < 0 || c > 11) {
        ShowInfo("SID_EQ_IMPORT_PAGE");
        return;
    }
    std::optional<std::string> path;
    if (choosePeqFile) {
        path = choosePeqFile();
    } else {
        const QString p =
            QFileDialog::getOpenFileName(this, GetLangString("SID_EQ_IMPORT_TITLE"), QString(),
                                         "Filter files (*.txt *.TXT);;All files (*)");
        if (!p.isEmpty()) path = p.toStdString();
    }
    if (path) ImportPeqFile(c, *path);
}

void TfmMain::ImportPeqFile(int channel, const std::string& path) {
    if (channel < 0 || channel > 11) return;
    // Only a regular file is read, opened without waiting: a FIFO chosen by
    // mistake would otherwise hold the window.
    BSTM bytes;
    int error = 0;
    const auto status = ReadRegularFile(path, 0, kFilterFileMax, bytes, &error);
    if (status != FileReadStatus::Ok) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        const PeqReason why =
            status == FileReadStatus::WrongSize && !ec
                ? PeqReason{"FILE_SIZE", {FormatC("%.1f", double(size) / (1 << 20))}}
            : status == FileReadStatus::WrongSize ? PeqReason{"FILE_LARGE", {}}
                                                  : PeqReason{"FILE_SPECIAL", {}};
        ShowInfo(kImportError, path + ": " +
                                   (status != FileReadStatus::WrongSize && error != 0
                                        ? std::generic_category().message(error)
                                        : Reason(*this, why)));
        return;
    }
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    PeqImportOptions options;
    PeqImportResult result = ImportPeqText(text, channel, options);
    if (!result.import && !result.sections.empty()) {
        // Several channels' filters: the user picks the section, as
        // `ostrel peq import --section` does.
        QStringList names;
        for (const std::string& s : result.sections) names << QString::fromStdString(s);
        bool ok = false;
        const QString picked =
            QInputDialog::getItem(this, GetLangString("SID_EQ_IMPORT_TITLE"),
                                  GetLangString("SID_EQ_IMPORT_SECTION"), names, 0, false, &ok);
        if (!ok) return;
        options.section = picked.toStdString();
        result = ImportPeqText(text, channel, options);
    }
    if (!result.import) {
        ShowInfo(kImportError, path + ": " + Reason(*this, result.reason, result.line));
        return;
    }
    const auto flags = [this](int i) -> std::uint8_t {
        return lockDialogs != nullptr ? lockDialogs->GetPanelLockFlags(i) : 0;
    };
    if (auto held = PeqPanelLockHolds(*result.import, sequences->lockMask, flags(0), flags(1))) {
        ShowInfo(kImportError, path + ": " + Reason(*this, *held));
        return;
    }
    PeqReason why;
    if (!PreampGainPosition(*result.import, unitControl->GetGain(channel) + kGainMinPosition,
                            why)) {
        ShowInfo(kImportError, path + ": " + Reason(*this, why));
        return;
    }
    if (showPeqImport) showPeqImport(*result.import, text, options);
}

void TfmMain::ApplyPeqImport(const PeqImport& import, bool resetRest) {
    const int c = import.channel;
    if (c < 0 || c > 11) return;
    // Each band once, straight to its values, as `ostrel peq import` sends
    // them, through the window's owner of edits (one step of the history).
    PeqReason why;
    bool applied = false;
    editor->Write("window", [&](LUnitControl& m) {
        applied = ostrel::ApplyPeqImport(m, import, resetRest, why);
    });
    if (!applied) {
        ShowInfo(kImportError, Reason(*this, why));
        return;
    }
    // The controls show what the bands and the gain hold now, on the page shown.
    keepPage = true;
    UpdateAllFromModel(*unitControl);
    keepPage = false;
}

void TfmMain::PeqImportHelpClick() {
    QMessageBox box(QMessageBox::Information, GetLangString("SID_EQ_IMPORT_TITLE"),
                    GetLangString("SID_EQ_IMPORT_HELP_TEXT"), QMessageBox::Ok, this);
    box.setObjectName("PeqImportHelpBox");
    box.exec();
}
