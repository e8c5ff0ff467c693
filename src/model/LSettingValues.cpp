/*
 * Reads numbers and words typed by a script and checks and describes the ranges they must fall in.
 * ReadNumber splits the text into a sign-digits-point part and a letters-only suffix. KnownSuffix
 * checks the suffix against the unit's spellings and flags a kilo prefix, and on a refusal
 * ReadNumber leaves the reason in `why`. ShownRange runs the window's box texts through
 * ReadNumber, so a range ends exactly where the box shows it, and RangeText writes a range back
 * out using UnitWord. FindWord matches a word against a list, ignoring case and blanks.
 */
#include "LSettingValues.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "LConvert.h"
#include "LDynamicsEntry.h"

namespace ostrel::settings {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool OneOf(std::string_view text, std::initializer_list<std::string_view> spellings) {
    for (std::string_view s : spellings)
        if (text == s) return true;
    return false;
}

// The window's spellings of each unit (its suffix lists), and none.
bool KnownSuffix(std::string_view suffix, Units units, bool& kilo) {
    // Cleared first so that every return, including a refusal, leaves no stale kilo from an
    // earlier call.
    kilo = false;
    // A bare number is accepted for every unit, Units::None included.
    if (suffix.empty()) return true;
    switch (units) {
        case Units::Db:
            return OneOf(suffix, {"dB", "DB", "db", "Db"});
        case Units::Hz:
            // Only frequencies take a k prefix, and "k" alone counts too: "2k" and "2kHz" both
            // read as kilo.
            if (suffix.front() == 'k' || suffix.front() == 'K') {
                kilo = true;
                suffix.remove_prefix(1);
                if (suffix.empty()) return true;
            }
            return OneOf(suffix, {"HZ", "Hz", "hZ", "hz"});
        case Units::Ms:
            return OneOf(suffix, {"ms", "Ms", "mS", "MS"});
        case Units::Metre:
            return OneOf(suffix, {"m", "M"});
        case Units::Feet:
            return OneOf(suffix, {"ft", "Ft", "fT", "FT"});
        // A number without a unit refuses any letters after it.
        case Units::None:
            return false;
    }
    return false;
}

const char* UnitWord(Units units) {
    switch (units) {
        case Units::Db:
            return "dB";
        case Units::Hz:
            return "Hz or kHz";
        case Units::Ms:
            return "ms";
        case Units::Metre:
            return "m";
        case Units::Feet:
            return "ft";
        case Units::None:
            break;
    }
    return "no unit";
}

}  // namespace

std::optional<double> ReadNumber(std::string_view text, Units units, std::string& why) {
    std::size_t i = 0;
    // One sign at most: in "+-3" the '-' stops the digit scan with no digits, so it is "not a
    // number".
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    int digits = 0, points = 0;
    while (i < text.size() && (IsDigit(text[i]) || text[i] == '.')) {
        (text[i] == '.' ? points : digits) += 1;
        ++i;
    }
    // ".5" passes (one digit, one point), while "." and "1.2.3" are refused.
    if (digits == 0 || points > 1) {
        why = "not a number";
        return std::nullopt;
    }
    const std::string_view suffix = text.substr(i);
    // The rest must be letters only, so "3 dB" (a blank) is refused, and "1,5" gets the hint about
    // the decimal point.
    if (std::any_of(suffix.begin(), suffix.end(),
                    [](char c) { return !std::isalpha(static_cast<unsigned char>(c)); })) {
        why = suffix.find(',') != std::string_view::npos
                  ? "not a number (the decimal separator is the point)"
                  : "not a number";
        return std::nullopt;
    }
    bool kilo = false;
    if (!KnownSuffix(suffix, units, kilo)) {
        // For example "5kHz" with Units::Db gives "the unit 'kHz' is not dB".
        why = "the unit '" + std::string(suffix) + "' is not " + UnitWord(units);
        return std::nullopt;
    }
    // Only the sign-digits-point part is converted; with Hz, "2.5k" gives 2.5 * 1000 = 2500.
    double value = ReadDecimal(text.substr(0, i));
    if (kilo) value *= 1000;
    return value;
}

Range ShownRange(Units units, std::string_view lowText, std::string_view highText,
                 const char* label) {
    std::string ignored;
    const auto low = ReadNumber(Trim(lowText), units, ignored);
    const auto high = ReadNumber(Trim(highText), units, ignored);
    // An end the box cannot show takes nothing in: an empty range.
    if (!low || !high) return {units, 1, 0, label};
    return {units, *low, *high, label};
}

bool Within(double value, const Range& range) {
    return value >= range.low && value <= range.high;
}

std::string RangeText(const Range& range) {
    auto end = [&](double value) {
        // For -60..12 the top reads "+12 dB". Hz ends never get a sign.
        const char* sign = value > 0 && range.low < 0 ? "+" : "";
        switch (range.units) {
            case Units::Hz:
                // 20160 reads "20.16 kHz" and 19.7 reads "19.7 Hz".
                return value >= 1000 ? FormatC("%.2f kHz", value / 1000) : FormatC("%g Hz", value);
            case Units::None:
                return FormatC("%s%g", sign, value);
            default:
                return FormatC("%s%g %s", sign, value, UnitWord(range.units));
        }
    };
    // label is dereferenced, so it must not be null; an empty label adds no blank.
    std::string text = std::string(range.label) + (*range.label != '\0' ? " " : "");
    text += end(range.low) + " to " + end(range.high);
    if (range.units == Units::Hz) text += std::string(" (") + UnitWord(range.units) + ")";
    return text;
}

std::optional<int> FindWord(std::string_view text, std::span<const char* const> words) {
    auto squeeze = [](std::string_view s) {
        std::string out;
        for (char c : s)
            if (c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    const std::string wanted = squeeze(text);
    // Empty or all-space text matches nothing, even a list word that squeezes to empty.
    if (wanted.empty()) return std::nullopt;
    for (std::size_t k = 0; k < words.size(); ++k)
        if (squeeze(words[k]) == wanted) return static_cast<int>(k);
    return std::nullopt;
}

}  // namespace ostrel::settings
