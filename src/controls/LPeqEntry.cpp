/*
 * Converts band values (frequency in Hz, Q, gain in dB) to and from the editors' grid indexes,
 * spin positions and display texts, and judges typed text. Typed text loses its unit suffix and is
 * checked for number characters and at most one point. ReadLeadingNumber then reads it, and it is
 * mapped: frequency through FreqValueToIndex, Q through QToIndex, gain scaled by stepsPerDb.
 * Frequency positions come from the offset from 1 kHz in grid steps, which PositionFromTwoDecimals
 * cuts to an integer. No state is shared; each function stands alone.
 */
#include "LPeqEntry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "LConvert.h"
#include "LDeviceFacts.h"

namespace ostrel {

namespace {

constexpr double kGridRatio = kFreqGridRatio;
constexpr int kIndexOf1kHz = kFreqIndexOf1kHz;
constexpr double kQMax = 128.0;
constexpr double kQMin = 0.4;

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string Format(const char* format, double value) {
    return FormatC(format, value);
}

std::string WithSeparator(std::string text, char decimalSeparator) {
    std::replace(text.begin(), text.end(), '.', decimalSeparator);
    return text;
}

// Digits, points and commas only (and the minus sign for gains).
bool OnlyNumberChars(std::string_view text, bool minusAllowed) {
    return std::all_of(text.begin(), text.end(), [minusAllowed](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == ',' || (minusAllowed && c == '-');
    });
}

// Position from an offset in grid steps written with two decimals: a first
// decimal above 5 moves one step away from zero; the position is the part
// before the point.
int PositionFromTwoDecimals(double n) {
    // NaN has no text to round, so it takes the lowest position.
    if (std::isnan(n)) return kPeqFreqPosMin;
    // Far beyond any grid a double frequency can reach; keeps the conversion defined.
    n = std::clamp(n, -1.0e6, 1.0e6);
    std::string s = Format("%1.2f", n);
    const auto point = s.find('.');
    // Example: n = 3.71 gives "3.71"; 7 is above 5, so 4.71 is written and the position is 4. n =
    // -2.6 gives -3. n = 2.55 stays 2, since 5 is not above 5.
    if (point != std::string::npos && point + 1 < s.size() && s[point + 1] > '5') {
        const double v = ReadLeadingNumber(s);
        s = Format("%1.2f", v < 0 ? v - 1.0 : v + 1.0);
    }
    // With no point in the text, find gives npos and substr keeps the whole text.
    return static_cast<int>(ReadLeadingNumber(s.substr(0, s.find('.'))));
}

// Rounded to three significant digits, as the decimal text would show it.
double RoundToThreeDigits(double value) {
    if (!std::isfinite(value)) return value;
    // %.2e keeps three significant digits: 12.345 becomes "1.23e+01", which reads back as 12.3. If
    // the read fails, out keeps the unrounded value.
    const std::string s = Format("%.2e", value);
    double out = value;
    std::from_chars(s.data(), s.data() + s.size(), out);
    return out;
}

}  // namespace

int FreqValueToIndex(double value, int inKHz) {
    const double f = inKHz != 0 ? value * 1000.0 : value;
    if (!(f > 0.0)) return 0;  // no logarithm; NaN lands here too
    // The offset from 1 kHz in grid steps plus the index of 1 kHz. The clamp keeps the int cast
    // defined for far values.
    double x = std::log(0.001 * f) / std::log(kGridRatio) + kIndexOf1kHz;
    x = std::clamp(x, -1.0, kFreqIndexMax + 1.0);
    int i = static_cast<int>(x);
    // Rounds half down: x = 12.5 gives 12, x = 12.6 gives 13.
    if (x - i > 0.5) ++i;
    return std::clamp(i, 0, kFreqIndexMax);
}

double PeqPositionToFreq(int position) {
    // Position 30 gives 2000 Hz; -30 gives 500 Hz.
    return 1000.0 * std::pow(2.0, position / 30.0);
}

std::string PeqFreqText(double hz) {
    // 1500 Hz shows "1.50KHz"; 440 Hz shows "440.0Hz".
    return hz >= 1000.0 ? Format("%4.2fKHz", hz * 0.001) : Format("%4.1fHz", hz);
}

int PeqFreqPosition(double hz) {
    if (!(hz > 0.0)) return kPeqFreqPosMin;
    // Steps of 2^(1/30): 2000 Hz gives about 30. The two-decimal text absorbs the floating error
    // as "30.00", so the position is 30.
    return PositionFromTwoDecimals(std::log(0.001 * hz) / std::log(std::pow(2.0, 1.0 / 30.0)));
}

int PeqFreqPositionThreeDigits(double hz) {
    if (!(hz > 0.0)) return kPeqFreqPosMin;
    return PositionFromTwoDecimals(RoundToThreeDigits(std::log(0.001 * hz) / std::log(kGridRatio)));
}

std::string PeqQText(double q) {
    return Format("%1.2f", q);
}

std::string PeqQTextThreeDigits(double q, char decimalSeparator) {
    return WithSeparator(Format("%.2f", RoundToThreeDigits(q)), decimalSeparator);
}

std::string PeqGainText(double db) {
    return Format("%1.1fdB", db);
}

std::string PeqGainTextShortest(double db, char decimalSeparator) {
    if (db == 0.0) db = 0.0;  // no "-0"
    // %.15g drops trailing zeros and stops short of the digits where binary error would show.
    return WithSeparator(Format("%.15g", db), decimalSeparator) + "dB";
}

double ReadLeadingNumber(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Starts with "0" so the text stays a valid number when no digit is read: "" reads as "0" and
    // "." as "0.". The sign is applied afterwards, so "+" is accepted too.
    std::string number = "0";
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') number.push_back(text[i++]);
    if (i < text.size() && text[i] == '.') {
        number.push_back(text[i++]);
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') number.push_back(text[i++]);
    }
    double value = 0.0;
    std::from_chars(number.data(), number.data() + number.size(), value);
    return negative ? -value : value;
}

std::optional<int> TypedQIndex(std::string_view text, bool onExit) {
    // Commas pass the character check but stop the read: "1,5" becomes Q 1.
    if (text.empty() || text == "." || text == "0" || !OnlyNumberChars(text, false) ||
        std::count(text.begin(), text.end(), '.') > 1)
        return std::nullopt;
    double q = ReadLeadingNumber(text);
    // Only on exit; on Enter any positive Q goes straight to the index clamp.
    if (onExit) {
        if (q > kQMax) q = kQMax;
        if (q <= kQMin) q = kQMin;
    }
    // A text such as "0.0" reads as zero, which has no Q index (ln(128/0)):
    // it takes the lowest index, as the limit below does for other small Qs.
    if (!(q > 0.0)) return 0;
    return std::clamp(QToIndex(q), 0, 100);
}

std::optional<int> TypedFreqIndex(std::string_view view) {
    std::string text(view);
    // Each spelling found cuts the last two characters, on the rule that the suffix ends the text.
    for (const char* hz : {"HZ", "Hz", "hZ", "hz"})
        if (Contains(text, hz)) text.resize(text.size() - 2);
    bool kilo = false;
    for (const char* k : {"k", "K"}) {
        // A 'k' found cuts the last character and marks the value as kHz: "2.5kHz" becomes "2.5",
        // which is 2500 Hz.
        if (Contains(text, k)) {
            text.pop_back();
            kilo = true;
        }
    }
    if (text.empty() || text == "." || text == "0" || !OnlyNumberChars(text, false) ||
        std::count(text.begin(), text.end(), '.') > 1)
        return std::nullopt;
    return FreqValueToIndex(ReadLeadingNumber(text), kilo ? 1 : 0);
}

std::optional<int> TypedGainPosition(std::string_view view, int stepsPerDb, int limitDb) {
    std::string text(view);
    for (const char* db : {"DB", "Db", "dB", "db"})
        if (Contains(text, db)) text.resize(text.size() - 2);
    if (text.empty() || text == "-" || text == "." || !OnlyNumberChars(text, true) ||
        std::count(text.begin(), text.end(), '.') > 1 ||
        std::count(text.begin(), text.end(), '-') > 1)
        return std::nullopt;
    if (const auto point = text.find('.'); point != std::string::npos) {
        if (point + 1 >= text.size()) return std::nullopt;
        // "3.75" becomes "3.7"; a point at the end, as in "3.", was rejected just above.
        text.resize(point + 2);  // one decimal kept
    }
    double db = ReadLeadingNumber(text);
    if (db < -limitDb)
        db = -limitDb;
    else if (db > limitDb)
        db = limitDb;
    // Truncates toward zero: "-2.5dB" at 10 steps per dB gives -25. The product passes through
    // float first, so a double a tiny amount below a whole number, such as 56.99999999999999,
    // becomes that number before truncation.
    return static_cast<int>(static_cast<float>(db * stepsPerDb));
}

}  // namespace ostrel
