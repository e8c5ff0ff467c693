#pragma once
// Names and passwords go to the device in the code page of names. A character
// that code page has no place for would arrive as '?': the dialogs refuse it
// instead and say which one.

#include <QString>
#include <functional>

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
