#pragma once
// What the lock dialogs share: the password entry, the password bytes, the
// default texts and the way to the device.

#include <QString>
#include <array>
#include <cstdint>

class LCmd;
class QLineEdit;

namespace ostrel::lock {

// The texts the dialogs put into their entries, and the fixed code of the
// one-time lock mode. They live in the settings (group "lock") so that a site
// can change them; the defaults are the device's factory values.
struct LockDefaults {
    QString adminPassword;  // lock setup entry, "9402"
    QString userPassword;   // panel-lock entry, "8029"
    QString oneTimeCode;    // lock mode One Time, "9402"
};
LockDefaults ReadLockDefaults();

// The entry of a password: at most four characters and four bytes, letters
// turned to upper case as they are typed (the password rule of
// src/model/LPassword.h, which ostrel follows too), no input method;
// `masked` shows "*" for every character.
void SetupPasswordEdit(QLineEdit* edit, bool masked);

// The text's four bytes by the password rule: upper case, in the code page of
// names, cut to four bytes at a character boundary; a shorter text is
// followed by zero bytes.
std::array<std::uint8_t, 4> PasswordBytes(const QString& text);

// Overwrites password bytes once they have been sent.
void Wipe(std::array<std::uint8_t, 4>& bytes);

// Through the main window's central send; nothing without a main window.
void Send(const LCmd& packet, bool urgent);
std::uint8_t DeviceId();
// The end command of the connection.
void SendEndCommand();
// The main window's disconnect timer (the connection ends 300 ms later).
void StartDisconnect();

}  // namespace ostrel::lock
