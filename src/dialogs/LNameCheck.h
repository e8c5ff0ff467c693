#pragma once
// Names and passwords go to the device in the code page of names. A character
// that code page has no place for would arrive as '?': the dialogs refuse it
// instead and say which one.

#include <QString>
#include <cstddef>
#include <functional>

class QLineEdit;
class QWidget;

// True when the code page of names holds every character of `text`.
// Otherwise tells the user which character it lacks and returns false; the
// caller then sends nothing and keeps its dialog open.
bool NameFitsCodePage(const QString& text, QWidget* parent);

// Where that refusal is shown: the program's information box, which src/app
// hands over when it creates it (empty: a plain message box over `parent`).
void SetNameRefusalBox(std::function<void(const QString&)> show);

// The message of that refusal: the character, its code point and the code page.
QString MissingCharacterMessage(const QString& character);

// Holds a name box to what the processor keeps: the name at most `maxBytes`
// in the code page of names (LNameFit.h, the rule `ostreld` refuses a longer
// name by), so 14 Latin letters of a preset name, or 7 Chinese characters in
// code page 936. A key or a paste that would make it longer is not taken, so
// nothing is cut when the name is sent.
void HoldNameToField(QLineEdit* box, std::size_t maxBytes);
