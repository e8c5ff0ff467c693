#pragma once
// What the lock dialogs share: the password entry, the password bytes, the
// default texts and the way to the device.

#include <QString>
#include <cstdint>

#include "LCmd.h"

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

// The entry of a password. Letters turn to upper case as they are typed, by
// the password rule of src/model/LPassword.h, which ostrel follows too; and
// what that rule refuses (a control character, a character the code page of
// names lacks, more than four characters or four bytes) the box refuses,
// typed or pasted alike: it keeps what it held and says why beside itself,
// in the words ostrel gives. No input method; `masked` shows "*" for every
// character.
void SetupPasswordEdit(QLineEdit* edit, bool masked);

// OK's check of a password box: false when the rule refuses its text (one
// the user did not type: a site's default from the settings), which the box
// then says why; nothing may be sent.
bool BoxHoldsAPassword(QLineEdit* edit);

// A text's four bytes by the rule: upper case, in the code page of names,
// cut to four bytes at a character boundary; a shorter text is followed by
// zero bytes. The caller wipes them once sent (WipeSecret).
PasswordCode PasswordBytes(const QString& text);

// Through the main window's central send; nothing without a main window.
void Send(const LCmd& packet, bool urgent);
std::uint8_t DeviceId();
// The end command of the connection.
void SendEndCommand();
// The main window's disconnect timer (the connection ends 300 ms later).
void StartDisconnect();

}  // namespace ostrel::lock
