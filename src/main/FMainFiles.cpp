// The PC-file commands of the main window and Qt's file dialogs behind them.
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "FMain.h"
#include "LFileCommands.h"

namespace {

// sdSavePreset / odOpenPreset ("*.prs") and sdSaveUnit / odOpenUnit ("*.unt").
class QtFileDialogs : public ostrel::LFileDialogs {
  public:
    explicit QtFileDialogs(QWidget* parent) : parent(parent) {}

    std::optional<std::string> ChooseSaveFile(ostrel::PcFileKind kind) override {
        // The dialog starts with an empty name and asks before overwriting.
        return Result(QFileDialog::getSaveFileName(parent, QString(), QString(), Filter(kind)));
    }
    std::optional<std::string> ChooseOpenFile(ostrel::PcFileKind kind) override {
        return Result(QFileDialog::getOpenFileName(parent, QString(), QString(), Filter(kind)));
    }
    bool ConfirmOverwrite(const std::string& path) override {
        const QString name = QFileInfo(QString::fromStdString(path)).fileName();
        return QMessageBox::question(parent, QString(),
                                     name + QStringLiteral(" already exists.\nReplace it?")) ==
               QMessageBox::Yes;
    }

  private:
    static QString Filter(ostrel::PcFileKind kind) {
        return kind == ostrel::PcFileKind::Preset ? QStringLiteral("*.prs")
                                                  : QStringLiteral("*.unt");
    }
    static std::optional<std::string> Result(const QString& name) {
        if (name.isEmpty()) return std::nullopt;
        return name.toStdString();
    }
    QWidget* parent;
};

// The English texts of the messages the file commands show, for the
// fallback box below (the language table owns the real, translated texts).
QString EnglishText(std::string_view key) {
    using namespace ostrel::sid;
    if (key == InfoErrorFile) return QStringLiteral("Open File Error !!");
    if (key == InfoConFirst) return QStringLiteral("You Must Connect First !!");
    if (key == InfoErrorDownload) return QStringLiteral("Download File Error !!");
    if (key == InfoErrorFirCoeff) return QStringLiteral("FIR Coefficient Error!!");
    if (key == InfoErrorFirTaps) return QStringLiteral("Run Out of FIR Resource!!");
    if (key == InfoErrorSaveFile) return QStringLiteral("Save File Error !!");
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

// Without an information box the failure still reaches the user.
class FallbackInformation : public ostrel::LInformation {
  public:
    explicit FallbackInformation(QWidget* parent) : parent(parent) {}
    void ShowInformation(std::string_view key, std::string_view detail) override {
        QString text = EnglishText(key);
        if (!detail.empty())
            text += '\n' + QString::fromUtf8(detail.data(), static_cast<qsizetype>(detail.size()));
        QMessageBox::information(parent, QString(), text);
    }

  private:
    QWidget* parent;
};

}  // namespace

void TfmMain::SaveClick() {
    SavePresetFile();
}

ostrel::LFileDialogs& TfmMain::FileDialogs() {
    if (!fileDialogs) {
        if (!qtFileDialogs) qtFileDialogs = std::make_unique<QtFileDialogs>(this);
        fileDialogs = qtFileDialogs.get();
    }
    return *fileDialogs;
}

bool TfmMain::SavePresetFile() {
    FallbackInformation fallback(this);
    return ostrel::SavePresetFile(*unitControl, FileDialogs(),
                                  information ? *information : fallback);
}
