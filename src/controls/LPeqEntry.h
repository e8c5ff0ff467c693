#pragma once
// Value rules of the PEQ band editors: the frequency grid, the value texts and
// the checks of typed values. Plain functions without widgets, so the rules
// test on their own; the editors (TMyPEQBase) call them.

#include <optional>
#include <string>
#include <string_view>

#include "LDeviceFacts.h"

namespace ostrel {

// Frequency position p = grid index - 170: 1000 * 2^(p/30) Hz, -170..130 on
// the spin button (19.7 Hz .. 20.16 kHz).
inline constexpr int kPeqFreqPosMin = -170;
inline constexpr int kPeqFreqPosMax = 130;

// Grid index 0..300 of a typed frequency (value in kHz when inKHz is nonzero).
// A value of zero or below gives 0; a fraction of exactly .5 rounds down; the
// result is clamped to 0..300.
int FreqValueToIndex(double value, int inKHz);

// 1000 * 2^(p/30) Hz.
double PeqPositionToFreq(int position);

// "%4.2fKHz" of kHz from 1000 Hz up, else "%4.1fHz".
std::string PeqFreqText(double hz);

// Grid position of a frequency set by the owner: the offset n from 1 kHz in
// grid steps is written with two decimals; a first decimal of 6 or more moves
// one step away from zero, anything less is cut toward zero. Not limited to
// -170..130; a frequency of zero or below gives -170.
int PeqFreqPosition(double hz);
// The seven-type editor's form: n is first rounded to three significant digits.
int PeqFreqPositionThreeDigits(double hz);

// Q text "%1.2f", and the seven-type editor's form: rounded to three
// significant digits, two decimals, with the given decimal separator.
std::string PeqQText(double q);
std::string PeqQTextThreeDigits(double q, char decimalSeparator);

// Gain text "%1.1fdB", and the seven-type editor's shortest form ("0dB",
// "1.2dB", "-20dB") with the given decimal separator.
std::string PeqGainText(double db);
std::string PeqGainTextShortest(double db, char decimalSeparator);

// The decimal number at the start of a text: optional sign, digits, optional
// point and digits; reading stops at the first other character ("1,5" reads
// as 1). No number reads as 0. Independent of the locale.
double ReadLeadingNumber(std::string_view text);

// Typed values, judged on Enter or when the focus leaves the box. nullopt =
// rejected (the box then shows the stored value again).
// Q: the Q index 0..100. Leaving the box first brings the value to 0.4..128.
std::optional<int> TypedQIndex(std::string_view text, bool onExit);
// Frequency with optional "Hz" and "k" suffixes: the grid index 0..300.
std::optional<int> TypedFreqIndex(std::string_view text);
// Gain with an optional "dB" suffix, one decimal kept, limited to
// -limitDb..limitDb: the gain position (dB * stepsPerDb, truncated).
std::optional<int> TypedGainPosition(std::string_view text, int stepsPerDb, int limitDb);

}  // namespace ostrel
