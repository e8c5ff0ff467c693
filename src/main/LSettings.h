#pragma once
// The editor's settings: an INI file it reads and never writes,
// $XDG_CONFIG_HOME/Ostrel/Editor.conf (~/.config/Ostrel/Editor.conf):
//   [lock]   defaultAdminPassword, defaultUserPassword, oneTimeCode
//   [names]  codePage (874, 932, 936, 949, 950 or 1250..1258)
// The file is read only when it is a regular file of at most 64 KiB. Anything
// else there (a FIFO, a device, a huge or unreadable file) gives every value
// its default, and the first such read of a run tells the user.

#include <QString>
#include <QVariant>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "LNameCodec.h"

class QSettings;

namespace ostrel {

inline constexpr std::size_t kSettingsMaxBytes = 64 * 1024;

// Language key of the message: "Settings File Error !!" and the defaults are used.
inline constexpr std::string_view kSidInfoErrorSettings = "SID_INFO_ERROR_SETTINGS";

QString SettingsFilePath();

class LSettings {
  public:
    LSettings();  // reads the file
    ~LSettings();
    LSettings(const LSettings&) = delete;
    LSettings& operator=(const LSettings&) = delete;

    // The value of "group/name", or the fallback.
    QVariant Value(const QString& key, const QVariant& fallback) const;

  private:
    std::unique_ptr<QSettings> file_;
};

// How the user is told that the settings cannot be used (`detail` names the
// file or the value and why). Told once after each call of this, so once in
// a run of the program; without a receiver nothing is told.
void SetSettingsWarning(std::function<void(const std::string& detail)> tell);

// The code page of names for the run: the setting names/codePage when it is
// one of the code pages, else the one of the system locale (CharacterLocale).
NameCodePage StartNameCodePage(const LSettings& settings);

}  // namespace ostrel
