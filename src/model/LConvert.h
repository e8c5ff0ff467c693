#pragma once
// Device value codes and the small text helpers of the value boxes. Pure
// functions; TfmMain exposes them under the same names.

#include <string>
#include <string_view>

namespace ostrel {

// printf into a string with the point as the decimal separator, whatever the
// locale the application runs in: the device's texts and the Parts' value
// formats never follow LC_NUMERIC (Qt sets it from the environment, so under
// a comma locale plain snprintf writes "10,000ms").
[[gnu::format(printf, 1, 2)]] std::string FormatC(const char* format, ...);

// Frequency index: a 1/30-octave grid, index 170 = 1 kHz, 0 = 19.69 Hz,
// 300 = 20,158.7 Hz. A fraction of exactly .5 rounds down. 0 Hz gives -132,
// as does a negative or NaN frequency; the result stays within
// +-kIndexLimit, so an infinite or absurd frequency never overflows an int.
int FreqToIndex(double hz);
double IndexToFreq(int index);

// Equaliser gain code = dB * 10 truncated toward zero, + 120; 0..240 = -12..+12 dB.
int GainToCode(double db);
double CodeToGain(int code);

// Q index 0..100 into the table 0.4..128: 100 - round(ln(128/Q)/ln(1.0596)),
// where the rounding looks at the first decimal of the "%1.10f" text (so it
// can differ from round-half-up by one ulp's worth at grid values). Not
// clamped to the table, but kept within +-kIndexLimit: Q 0, a negative or NaN
// Q give -kIndexLimit (below every Q), an infinite Q gives +kIndexLimit.
int QToIndex(double q);
inline constexpr int kIndexLimit = 1 << 20;

// Delay units of the delay boxes.
enum DelayUnit { kDelayMs = 0, kDelayMeter = 1, kDelayFeet = 2 };
inline constexpr double kSpeedOfSoundMps = 343.5;
inline constexpr double kMetersPerFoot = 0.30480370641307;  // 1 / 3.2808
// Delay in samples at 96 kHz, truncated; an unknown unit gives 0.
int DelayToSamples(double value, int unit);

// Text of a two-slope attenuation position (code = position + 280): 0.1 dB
// steps down to -20 dB, 0.5 dB steps down to -60 dB. 120 -> "+12.0dB".
std::string MixGainText(int position);

// True when every character is a digit, '.', ',' or ' ' (empty text too).
bool IsNumericText(std::string_view text);
std::string RemoveSpaces(std::string_view text);

// A file name as the file functions take it. Linux file names are bytes, and
// ours are UTF-8 already, so this is a copy.
std::string WideToAnsi(std::string_view text);

}  // namespace ostrel
