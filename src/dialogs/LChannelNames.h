#pragma once
// A channel's name as the channel-name dialogs (one channel's, the list of
// all twelve) read, check and apply it.

#include <QString>
#include <array>
#include <cstdint>
#include <span>

class QLineEdit;

// The channel names as 8 NUL-padded bytes in the code page of the program's
// language: a character the code page lacks becomes '?', and a longer name is
// cut to 8 bytes at a character boundary.
std::array<std::uint8_t, 8> ChannelNameBytes(const QString& text);
// The name up to its first NUL, at most 8 characters.
QString ChannelNameText(std::span<const std::uint8_t> bytes);
// The channel's current name in the model through the main window; empty
// without one.
QString CurrentChannelName(int channel);
// Applies the name through the main window: model (sent unless loading),
// the matrix label and the page button's hint.
void ApplyChannelName(int channel, const std::array<std::uint8_t, 8>& name);
// Makes a box a channel-name entry: wide enough for eight wide letters with
// the padding of the matrix page's name boxes (3 pixels inside the frame,
// past the box's own margin), and showing a still wider name whole in a
// smaller font.
void SetUpChannelNameBox(QLineEdit* box);
