/*
 * Opens the editor's settings file for reading after checking that it is a regular, readable file
 * within kSettingsMaxBytes, and hands out its values with fallbacks given by the caller. When the
 * check fails, LSettings keeps no QSettings, so every Value returns its fallback, and the reason
 * goes once to the receiver set by SetSettingsWarning. Tell and SetSettingsWarning share that
 * receiver and the told flag under one mutex. StartNameCodePage reads names/codePage through
 * LSettings and warns in the same way when the value is not a known code page.
 */
#include "LSettings.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <filesystem>
#include <mutex>

#include "LPresetFile.h"

namespace ostrel {

namespace {

// Guards warning and told, which SetSettingsWarning writes and Tell reads.
std::mutex warningLock;
std::function<void(const std::string&)> warning;
// Set by the first Tell after each SetSettingsWarning, so later problems in the run stay silent.
bool told = false;

void Tell(const std::string& detail) {
    std::function<void(const std::string&)> tell;
    {
        const std::lock_guard<std::mutex> hold(warningLock);
        if (told || !warning) return;
        told = true;
        // The receiver is copied out and called after the lock is released, so a receiver that
        // calls SetSettingsWarning or Tell itself does not deadlock on the non-recursive mutex.
        tell = warning;
    }
    tell(detail);
}

// Why the file cannot be used, or empty when it can (a missing file can: it
// holds no settings).
std::string Problem(const QString& path) {
    // encodeName gives the path's file-system bytes, so std::filesystem looks at the same file
    // that QSettings will open.
    const std::string name = QFile::encodeName(path).toStdString();
    std::error_code ec;
    // With an error_code, a failed status call reports file_type::none instead of throwing; only
    // not_found counts as no file.
    const auto status = std::filesystem::status(name, ec);
    if (status.type() == std::filesystem::file_type::not_found) return {};
    BSTM bytes;
    switch (ReadRegularFile(name, 0, kSettingsMaxBytes, bytes)) {
        case FileReadStatus::Ok:
            return {};
        case FileReadStatus::WrongSize:
            return path.toStdString() + ": larger than " + std::to_string(kSettingsMaxBytes) +
                   " bytes";
        case FileReadStatus::CannotOpen:
            break;
    }
    // After CannotOpen, a known type that is not regular (a directory, FIFO or device) is reported
    // as such; a regular file, or one whose status failed, reads as "cannot be read".
    const bool other = status.type() != std::filesystem::file_type::regular &&
                       status.type() != std::filesystem::file_type::none;
    return path.toStdString() + (other ? ": not a regular file" : ": cannot be read");
}

}  // namespace

QString SettingsFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Ostrel/Editor.conf");
}

LSettings::LSettings() {
    const QString path = SettingsFilePath();
    const std::string problem = Problem(path);
    if (!problem.empty()) {
        Tell(problem);
        return;
    }
    // Only this one file, without the system-wide fall-backs. QSettings reads
    // the file again: one swapped for something else meanwhile is the user's
    // own doing in the user's own folder.
    file_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

LSettings::~LSettings() = default;

// Without file_ (the check failed), every key returns the caller's fallback.
QVariant LSettings::Value(const QString& key, const QVariant& fallback) const {
    return file_ ? file_->value(key, fallback) : fallback;
}

void SetSettingsWarning(std::function<void(const std::string& detail)> tell) {
    const std::lock_guard<std::mutex> hold(warningLock);
    warning = std::move(tell);
    // Clearing told lets a new receiver hear the next problem, even when an earlier receiver was
    // already told one.
    told = false;
}

NameCodePage StartNameCodePage(const LSettings& settings) {
    // An invalid QVariant means the key is absent; it goes straight to the locale without a
    // warning.
    const QVariant value = settings.Value(QStringLiteral("names/codePage"), QVariant());
    if (value.isValid()) {
        bool number = false;
        // The text is trimmed before parsing, so " 1252 " reads as 1252. A non-number, or a number
        // that NameCodePageOfNumber rejects, warns and falls through to the locale.
        const int n = value.toString().trimmed().toInt(&number);
        if (const auto page = number ? NameCodePageOfNumber(n) : std::nullopt) return *page;
        Tell("names/codePage=" + value.toString().toStdString() +
             ": not one of 874, 932, 936, 949, 950, 1250 to 1258");
    }
    return NameCodePageOfLocale(CharacterLocale());
}

}  // namespace ostrel
