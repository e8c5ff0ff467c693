#pragma once
// Names and passwords go to the device in the code page of names. A character
// that code page has no place for would arrive as '?': the dialogs refuse it
// instead and say which one.

#include <QString>

class QWidget;

// True when the code page of names holds every character of `text`.
// Otherwise tells the user (the information box) which character it lacks
// and returns false; the caller then sends nothing and keeps its dialog open.
bool NameFitsCodePage(const QString& text, QWidget* parent);

// The message of that refusal: the character, its code point and the code page.
QString MissingCharacterMessage(const QString& character);
