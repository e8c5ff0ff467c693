/*
 * Converts between device codes and values: the logarithmic frequency and Q grids, the PEQ gain
 * codes, delay samples and the two-slope gain text, plus small text helpers. FormatC underlies the
 * formatted texts and switches the calling thread to the C locale for each call, so decimals
 * always use a point. The only state is FormatC's single locale object.
 */
#include "LConvert.h"

#include <locale.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "LDeviceFacts.h"

namespace ostrel {

namespace {
constexpr double kThirdOctaveStep = kFreqGridRatio;
constexpr int kIndexOf1kHz = kFreqIndexOf1kHz;

// The same index for 0 Hz and for what has no logarithm (a negative or NaN
// frequency).
constexpr double kLogOfZeroHz = -7.0;
}  // namespace

std::string FormatC(const char* format, ...) {
    // uselocale switches this thread only; the locale object lives for the
    // whole run.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    // If newlocale failed, formatting runs under the thread's current locale and nothing is
    // restored afterwards.
    const locale_t previous = c != locale_t{} ? uselocale(c) : locale_t{};
    char text[512];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the whole text needs. A result of 512 or more means the buffer
    // cut the text, so the arguments are formatted again into a string of exact size.
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::string out;
    if (n >= static_cast<int>(sizeof text)) {
        out.resize(static_cast<std::size_t>(n) + 1);
        // The va_list was used up by the first vsnprintf, so it is started afresh.
        va_start(args, format);
        std::vsnprintf(out.data(), out.size(), format, args);
        va_end(args);
        // The extra byte held vsnprintf's terminator and is cut off here.
        out.resize(static_cast<std::size_t>(n));
    } else if (n > 0) {
        // A negative n (a format error) or an empty result leaves out empty.
        out.assign(text, static_cast<std::size_t>(n));
    }
    // Puts back the thread's previous locale, so the caller sees no change.
    if (previous != locale_t{}) uselocale(previous);
    return out;
}

int FreqToIndex(double hz) {
    // Zero and below share one fixed log. -7 / ln(ratio) + 170 is about -132.96, which the cast
    // truncates toward zero to -132.
    const double x = hz > 0.0 ? std::log(hz * 0.001) : kLogOfZeroHz;
    // The min caps an infinite or huge frequency at kIndexLimit before the int cast.
    const double y = std::min(x / std::log(kThirdOctaveStep) + kIndexOf1kHz, double{kIndexLimit});
    int n = static_cast<int>(y);
    // After truncation, only a fraction above .5 rounds up and exactly .5 stays down; 1 kHz gives
    // y = 170 and index 170.
    if (y - n > 0.5) ++n;
    return n;
}

double IndexToFreq(int index) {
    // Index 170 gives 1000 Hz, and each step multiplies by the grid ratio.
    return 1000.0 * std::pow(kThirdOctaveStep, index - kIndexOf1kHz);
}

int GainToCode(double db) {
    // The cast truncates toward zero: 3.47 dB gives 34 + 120 = 154, and -3.47 dB gives -34 + 120 =
    // 86.
    return static_cast<int>(db * 10.0) + 120;
}

double CodeToGain(int code) {
    return (code - 120) * 0.1;
}

int QToIndex(double q) {
    // Q 0, a negative or NaN Q: below every Q; an infinite Q: above every Q.
    if (!(q > 0.0)) return -kIndexLimit;
    // n counts 1.0596 steps from Q 128 down to q, so Q 128 gives n = 0 and index 100.
    double n = std::log(128.0 / q) / std::log(1.0596);
    if (n > kIndexLimit) return -kIndexLimit;
    if (n < -kIndexLimit) return kIndexLimit;
    // The rounding reads the first decimal of the printed n: a digit from 5 to 9 adds one before
    // the cast.
    const std::string text = FormatC("%1.10f", n);
    const std::size_t point = text.find('.');
    if (point != std::string::npos && point + 1 < text.size() && text[point + 1] > '4' &&
        text[point + 1] <= '9')
        n += 1.0;
    return 100 - static_cast<int>(n);
}

int DelayToSamples(double value, int unit) {
    switch (unit) {
        case kDelayMs:
            // At 96 kHz there are 96 samples per millisecond, truncated: 3.0625 ms gives exactly
            // 294.
            return static_cast<int>(value * 96.0);
        case kDelayMeter:
            // Metres become milliseconds through the speed of sound. For example, 1 m gives 96000
            // / 343.5 ≈ 279.48 samples, truncated to 279.
            return static_cast<int>(value * 96.0 * 1000.0 / kSpeedOfSoundMps);
        case kDelayFeet:
            return static_cast<int>(value * 96.0 * 1000.0 / kSpeedOfSoundMps * kMetersPerFoot);
        default:
            return 0;
    }
}

std::string MixGainText(int position) {
    // The positive side counts in 0.1 dB: 120 gives "+12.0dB" and 0 gives "+0.0dB".
    if (position >= 0) return FormatC("+%3.1fdB", position * 0.1);
    const int n = -position;
    // Past -200, positions count 0.5 dB steps beyond -20 dB. For example, position -280 gives n =
    // 280 and (280 - 200) * 0.5 + 20 = 60, shown as "-60.0dB".
    const double value = n <= 200 ? n * 0.1 : (n - 200) * 0.5 + 20.0;
    return FormatC("-%3.1fdB", static_cast<double>(static_cast<float>(value)));
}

bool IsNumericText(std::string_view text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == ',' || c == ' ')) return false;
    }
    return true;
}

std::string RemoveSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ') out.push_back(c);
    return out;
}

std::string WideToAnsi(std::string_view text) {
    return std::string(text);
}

}  // namespace ostrel
