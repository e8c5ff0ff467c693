#include "LLockCommon.h"

#include <QLineEdit>
#include <QSettings>
#include <QValidator>
#include <algorithm>

#include "LCmd.h"
#include "LDialogHost.h"

namespace ostrel::lock {

namespace {
// Letters typed into a password entry become upper case as they are typed.
class UpperCaseValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};
}  // namespace

LockDefaults ReadLockDefaults() {
    QSettings settings(QStringLiteral("Ostrel"), QStringLiteral("Editor"));
    settings.beginGroup(QStringLiteral("lock"));
    LockDefaults d;
    d.adminPassword = settings.value(QStringLiteral("defaultAdminPassword"), "9402").toString();
    d.userPassword = settings.value(QStringLiteral("defaultUserPassword"), "8029").toString();
    d.oneTimeCode = settings.value(QStringLiteral("oneTimeCode"), "9402").toString();
    return d;
}

void SetupPasswordEdit(QLineEdit* edit, bool masked) {
    edit->setMaxLength(4);
    edit->setValidator(new UpperCaseValidator(edit));
    edit->setAlignment(Qt::AlignCenter);
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                              Qt::ImhPreferUppercase);
    if (masked) edit->setEchoMode(QLineEdit::Password);
    edit->setContextMenuPolicy(Qt::NoContextMenu);  // no copy of a password
}

std::array<std::uint8_t, 4> PasswordBytes(const QString& text) {
    std::array<std::uint8_t, 4> bytes{};
    QByteArray ansi = text.toLocal8Bit();
    const auto n = std::min<qsizetype>(ansi.size(), 4);
    for (qsizetype i = 0; i < n; ++i) bytes[std::size_t(i)] = std::uint8_t(ansi[i]);
    ansi.fill('\0');
    return bytes;
}

void Wipe(std::array<std::uint8_t, 4>& bytes) {
    volatile std::uint8_t* p = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

void Send(const LCmd& packet, bool urgent) {
    if (dialogHost != nullptr) dialogHost->SendCmd(packet, urgent);
}

std::uint8_t DeviceId() {
    return dialogHost != nullptr ? dialogHost->GetDeviceId() : 1;
}

void StartDisconnect() {
    if (dialogHost != nullptr) dialogHost->StartDisconnect();
}

}  // namespace ostrel::lock
