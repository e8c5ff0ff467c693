#include "LLockCommon.h"

#include <QLineEdit>
#include <QValidator>
#include <algorithm>

#include "LCmd.h"
#include "LDialogHost.h"
#include "LNameCodec.h"
#include "LPassword.h"
#include "LSettings.h"

namespace ostrel::lock {

namespace {

// The password rule's upper case of a text, and the rule's encoding of it.
QString TurnedText(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    std::string turned = ostrel::PasswordUpperCase(
        std::string_view(utf8.constData(), std::size_t(utf8.size())), ostrel::GetNameCodePage());
    ostrel::WipeSecret(utf8.data(), std::size_t(utf8.size()));
    QString out = QString::fromUtf8(turned.data(), qsizetype(turned.size()));
    ostrel::WipeSecret(turned);
    return out;
}

void Encode(const QString& text, ostrel::EncodedPassword& out) {
    QByteArray utf8 = text.toUtf8();
    ostrel::EncodePassword(std::string_view(utf8.constData(), std::size_t(utf8.size())),
                           ostrel::GetNameCodePage(), out);
    ostrel::WipeSecret(utf8.data(), std::size_t(utf8.size()));
}

// Letters typed into a password entry become upper case as they are typed,
// by the password rule that ostrel follows too; a key that would make the
// password longer than the processor's four bytes is not taken, so the box
// never shows more than it sends. A character the code page lacks is taken
// here and refused by OK, which names it.
class UpperCaseValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = TurnedText(input);
        ostrel::EncodedPassword password;
        Encode(input, password);
        return password.problem == ostrel::EncodedPassword::Problem::TooManyBytes ? Invalid
                                                                                  : Acceptable;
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
    ostrel::EncodedPassword password;
    Encode(text, password);
    return password.bytes;
}

void Wipe(std::array<std::uint8_t, 4>& bytes) {
    ostrel::WipeSecret(bytes);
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
