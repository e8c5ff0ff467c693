/*
 * Turns the text typed into a dynamics value box into a position for its partner control, and
 * formats a position back into box text. DecideEntry picks a reader by entry kind: ReadHalfStep
 * for threshold and knee, whole milliseconds for times, DecideRatio, DecideScType and
 * DecideScFreq. These build on StripSuffixGroup and the ReadDecimal, ReadWhole and ReadPlainWhole
 * readers. RunEntry reads the partner's state, decides, sets the partner (which raises its change
 * handler), then rewrites the box with EntryText from the position the partner ends up holding.
 */
#include "LDynamicsEntry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "LConvert.h"
#include "LEntryChars.h"

namespace ostrel {

namespace {

using entry::AllIn;
using entry::Count;
using entry::IsDigit;
using entry::kSignedSet;

constexpr std::string_view kRatioSet = "0123456789:.";
constexpr std::string_view kWideRatioSet = "0123456789:., ";

// The frequency grid ends at 20.16 kHz; anything far above reads as this,
// which keeps the index arithmetic finite for absurd typed values.
constexpr double kFreqCeilingHz = 1e9;

// The same six characters C's isspace accepts in the C locale, kept local so reading never depends
// on the locale.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The signed decimal boxes (threshold, knee): shape checks and the half-step
// rule that cuts a typed value toward zero onto the 0.5 step. nullopt: refused.
std::optional<double> ReadHalfStep(std::string text) {
    // Worked values: "3.2dB" becomes "3.2", the digit after the point is below 5 so only "3" is
    // read, giving 3.0; "3.57" is read whole as 3.57; "3.78" keeps one decimal, giving 3.7.
    StripSuffixGroup(text, kSuffixDb);
    // A lone sign or point holds no digit, so it is refused rather than read as 0.
    if (text.empty() || text == "-" || text == ".") return std::nullopt;
    if (!InSignedDecimalSet(text)) return std::nullopt;
    if (Count(text, '.') > 1 || Count(text, '-') > 1) return std::nullopt;
    const std::size_t point = text.find('.');
    if (point == std::string::npos) return ReadDecimal(text);
    // "5." has nothing after the point and is refused.
    if (point + 1 >= text.size()) return std::nullopt;
    const char next = text[point + 1];
    // Not a digit after the point ("5.,3"): no half step can be taken.
    if (!IsDigit(next)) return std::nullopt;
    if (next < '5') {
        const auto whole = ReadPlainWhole(std::string_view(text).substr(0, point));
        if (!whole) return std::nullopt;
        return static_cast<double>(*whole);
    }
    if (next == '5') return ReadDecimal(text);
    return ReadDecimal(std::string_view(text).substr(0, point + 2));
}

// The first row whose table value reaches the typed value, so a value between two rows goes to the
// higher one; a value above every row gives the limit row.
int RatioRow(double value) {
    for (int i = 0; i < kRatioRows; ++i)
        if (RatioValues[static_cast<std::size_t>(i)] >= value) return i;
    return kRatioLimitIndex;
}

std::optional<int> DecideRatio(DynEntry kind, std::string_view typed, const PartnerState& partner) {
    std::string text(typed);
    // The gate ratio strips the ms group and the other ratios the dB group; each strip drops the
    // last two characters.
    StripSuffixGroup(text, kind == DynEntry::gateRatio ? kSuffixMs : kSuffixDb);
    if (text.empty()) return std::nullopt;
    // For the gate, later checks refuse these two texts as well: ":" fails the leading '1' test
    // and "." ends in a point.
    if (kind != DynEntry::gateRatio && (text == ":" || text == ".")) return std::nullopt;
    if (!AllIn(text, kind == DynEntry::wideRatio ? kWideRatioSet : kRatioSet)) return std::nullopt;
    const long colons = Count(text, ':');
    if (colons > 1) return std::nullopt;
    // Only the "1:n" form may carry a colon.
    if (colons == 1 && text[0] != '1') return std::nullopt;
    // The colon form "1:n" reads n from the third character of the text as typed.
    const std::string_view read =
        colons == 1 ? typed.substr(std::min<std::size_t>(2, typed.size())) : std::string_view(text);
    if (read.empty() || Count(read, '.') > 1) return std::nullopt;
    // A trailing point, as in "1:2.", is refused.
    if (read.back() == '.') return std::nullopt;
    const int row = RatioRow(ReadDecimal(read));
    // The up-downs of the other ratios raise nothing for the row they show.
    return kind == DynEntry::gateRatio ? ChangedPosition(row, partner.position) : row;
}

std::optional<int> DecideScType(std::string_view typed) {
    const std::string text = RemoveSpaces(typed);
    // Numbers map onto types 5..9, past the five labels' indexes 0..4: "1" gives 5, "2.5" gives 6,
    // "5" gives 8, "7" gives 9.
    if (IsNumericText(text)) {
        const float v = static_cast<float>(ReadDecimal(text));
        if (v < 2) return 5;
        if (v < 3) return 6;
        if (v < 4) return 7;
        if (v < 6) return 8;
        return 9;
    }
    static constexpr std::array<const char*, 5> names = {"Bypass", "LC-6", "LC-12", "HC-6",
                                                         "HC-12"};
    for (std::size_t t = 0; t < names.size(); ++t) {
        const std::string_view name = names[t];
        // Spaces are already removed and ASCII case is ignored, so "lc - 6" matches "LC-6" and
        // gives 1.
        if (name.size() == text.size() &&
            std::equal(name.begin(), name.end(), text.begin(), [](char a, char b) {
                const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
                return lower(a) == lower(b);
            }))
            return static_cast<int>(t);
    }
    return std::nullopt;
}

std::optional<int> DecideScFreq(std::string_view typed) {
    std::string text(typed);
    StripSuffixGroup(text, kSuffixHz);
    // Hz is stripped before k, so "2.5kHz" becomes "2.5k" and then "2.5" with the thousands flag:
    // 2500 Hz.
    const bool thousands = StripSuffixGroup(text, kSuffixKilo);
    if (text.empty() || text == "0" || text == ".") return std::nullopt;
    if (!IsNumericText(text) || Count(text, '.') > 1) return std::nullopt;
    double hz = ReadDecimal(text) * (thousands ? 1000.0 : 1.0);
    hz = std::min(hz, kFreqCeilingHz);
    const int index = FreqToIndex(hz);
    // The grid index is clamped into the side-chain range, so tiny or huge values take the end
    // rows.
    return std::clamp(index, kScFreqRange.min, kScFreqRange.max);
}

}  // namespace

// Each string found drops `drop` more characters, and erasing stops at an empty text: "5Hz"
// matches "Hz" only and becomes "5".
bool StripSuffixGroup(std::string& text, const SuffixGroup& group) {
    bool thousands = false;
    for (int i = 0; i < group.count; ++i) {
        if (text.find(group.strings[static_cast<std::size_t>(i)]) == std::string::npos) continue;
        text.erase(text.size() - std::min<std::size_t>(text.size(), group.drop));
        thousands = thousands || group.thousands;
    }
    return thousands;
}

double ReadDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The "0" prefix gives from_chars a leading digit for ".5", and the sign is applied afterwards
    // because from_chars does not accept '+'. "-12.5dB" builds "012.5" and returns -12.5.
    std::string number = "0";
    bool point = false;
    bool digits = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        number.push_back(c);
    }
    if (!digits) return 0.0;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    // A number too large for a double, such as four hundred digits, saturates to the largest
    // double instead of failing.
    if (ec == std::errc::result_out_of_range) value = std::numeric_limits<double>::max();
    return negative ? -value : value;
}

long long ReadWhole(std::string_view text) {
    constexpr long long kCeiling = 1'000'000'000'000'000LL;
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        value = std::min(kCeiling, value * 10 + (text[i] - '0'));
    return negative ? -value : value;
}

std::optional<long long> ReadPlainWhole(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t digits = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    // A bare sign, or trailing characters as in "-3a", give nullopt; "-3" gives -3.
    if (i == digits || i != text.size()) return std::nullopt;
    return ReadWhole(text);
}

bool InSignedDecimalSet(std::string_view text) {
    return AllIn(text, kSignedSet);
}

std::optional<int> DecideEntry(DynEntry kind, std::string_view typed, const PartnerState& partner) {
    switch (kind) {
        case DynEntry::threshold: {
            auto value = ReadHalfStep(std::string(typed));
            if (!value) return std::nullopt;
            // The clamp keeps positions within -180..40, since each position is half a decibel.
            const double db = std::clamp(*value, -90.0, 20.0);
            // "3.7" at +3.5 dB names no other value, but is no text of it
            // either: the slider takes its own position again, and raises
            // nothing.
            if (2.0 * db == partner.position) return std::nullopt;
            return static_cast<int>(2.0 * db);
        }
        case DynEntry::knee: {
            auto value = ReadHalfStep(std::string(typed));
            if (!value) return std::nullopt;
            const double db = std::clamp(*value, double(kKneeRange.min), double(kKneeRange.max));
            if (db == partner.position) return std::nullopt;
            // The int conversion drops the half step: a typed "3.5" gives knee position 3.
            return static_cast<int>(db);
        }
        case DynEntry::time: {
            std::string text(typed);
            StripSuffixGroup(text, kSuffixMs);
            if (text.empty() || !IsNumericText(text)) return std::nullopt;
            // Position p shows p+1 ms, so the typed time is clamped to min+1..max+1 and then
            // shifted down by one. The std::max keeps the upper bound from falling below the lower
            // one, which std::clamp requires.
            const long long ms = std::clamp<long long>(ReadWhole(text), partner.min + 1LL,
                                                       std::max(partner.min, partner.max) + 1LL);
            return ChangedPosition(static_cast<int>(ms - 1), partner.position);
        }
        case DynEntry::scType:
            return DecideScType(typed);
        case DynEntry::scFreq:
            return DecideScFreq(typed);
        case DynEntry::ratio:
        case DynEntry::wideRatio:
        case DynEntry::gateRatio:
            return DecideRatio(kind, typed, partner);
    }
    return std::nullopt;
}

std::string EntryText(DynEntry kind, int position) {
    char text[48];
    switch (kind) {
        case DynEntry::threshold:
            // Positions of zero and above get an explicit plus: 0 gives "+0.0dB", -1 gives
            // "-0.5dB".
            return FormatC(position >= 0 ? "+%1.1fdB" : "%1.1fdB", position * 0.5);
        case DynEntry::time:
            std::snprintf(text, sizeof text, "%dms", position + 1);
            return text;
        case DynEntry::scType:
            return CompEqTypeNameAt(position);
        case DynEntry::scFreq: {
            const double f = IndexToFreq(position);
            // Unlike ScFreqText, there is no leading space: 1000 Hz and above shows in kHz with
            // two decimals.
            return f >= 1000.0 ? FormatC("%4.2fKHz", f * 0.001) : FormatC("%4.1fHz", f);
        }
        case DynEntry::ratio:
        case DynEntry::wideRatio:
        case DynEntry::gateRatio:
            if (position == kRatioLimitIndex) return kind == DynEntry::gateRatio ? "Max" : "Limit";
            return std::string("1:") + RatioNameAt(position);
        case DynEntry::knee:
            std::snprintf(text, sizeof text, "%ddB", position);
            return text;
    }
    return {};
}

void RunEntry(DynEntry kind, LEntryBox& box, LEntryPartner& partner) {
    const PartnerState before = partner.State();
    const auto position = DecideEntry(kind, box.Text(), before);
    if (!position) {
        box.SetText(EntryText(kind, before.position));
        box.CaretToEnd();
        return;
    }
    partner.SetPosition(*position);
    // The text comes from the partner's state after the set, not from the decided position, so a
    // value the control clamped into its range is what the box shows.
    box.SetText(EntryText(kind, partner.State().position));
}

}  // namespace ostrel
