#include "LLockCommon.h"

#include <QLineEdit>
#include <QValidator>
#include <algorithm>

#include "LCmd.h"
#include "LDialogHost.h"
#include "LNameCodec.h"
#include "LSettings.h"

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
    const LSettings settings;
    LockDefaults d;
    d.adminPassword =
        settings.Value(QStringLiteral("lock/defaultAdminPassword"), "9402").toString();
    d.userPassword = settings.Value(QStringLiteral("lock/defaultUserPassword"), "8029").toString();
    d.oneTimeCode = settings.Value(QStringLiteral("lock/oneTimeCode"), "9402").toString();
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
    // In the code page of names, as names are.
    std::array<std::uint8_t, 4> bytes{};
    QByteArray utf8 = text.toUtf8();
    std::string coded =
        ostrel::EncodeName(std::string_view(utf8.constData(), std::size_t(utf8.size())), 4);
    for (std::size_t i = 0; i < bytes.size() && i < coded.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(coded[i]);
    utf8.fill('\0');
    for (char& c : coded) c = '\0';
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

void SendEndCommand() {
    if (dialogHost != nullptr) dialogHost->SendEndCommand();
}

void StartDisconnect() {
    if (dialogHost != nullptr) dialogHost->StartDisconnect();
}

}  // namespace ostrel::lock
