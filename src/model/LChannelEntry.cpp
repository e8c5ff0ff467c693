#include "LChannelEntry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "LConvert.h"
#include "LEntryChars.h"

namespace ostrel {

namespace {

using entry::AllIn;
using entry::IsDigit;
using entry::kSignedSet;

// An optional sign and one or more digits, nothing else.
bool IsPlainWhole(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size()) return false;
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), IsDigit);
}

// The gain row's reshaping of a text with one point: at most one decimal,
// and below -20 dB the decimal goes onto the 0.5 dB grid toward zero.
// nullopt: the text cannot be read onto the grid (refused like any other).
std::optional<std::string> GainTextRule(std::string text) {
    const std::size_t point = text.find('.');
    if (point == std::string::npos) return text;
    if (point + 1 >= text.size()) return std::nullopt;  // "4." names nothing
    text.erase(point + 2);
    if (ReadDecimal(text) >= -20.0) return text;
    const char decimal = text[point + 1];
    if (!IsDigit(decimal)) return std::nullopt;
    if (decimal == '5') return text;
    if (decimal > '5') return text.substr(0, point + 1) + '5';
    // 0..4: the whole number before the point, without leading zeros.
    const std::string whole = text.substr(0, point);
    if (!IsPlainWhole(whole)) return std::nullopt;
    return std::to_string(ReadWhole(whole));
}

int DelayUnitOrMs(int unit) {
    return unit >= kDelayMs && unit <= kDelayFeet ? unit : kDelayMs;
}

}  // namespace

std::string GainText(int position) {
    return MixGainText(position);
}

double GainDb(int position) {
    return position >= -200 ? position * 0.1 : -20.0 + (position + 200) * 0.5;
}

std::optional<int> GainPosition(double db) {
    if (!(std::fabs(db) < 1000)) return std::nullopt;  // nothing to round, and no overflow
    const long p = db >= -20 ? std::lround(db * 10) : -200 + std::lround((db + 20) * 2);
    if (p < kGainMinPosition || p > kGainMaxPosition) return std::nullopt;
    return static_cast<int>(p);
}

std::optional<int> DecideGainEntry(std::string_view typed, int currentPosition) {
    std::string text(typed);
    StripSuffixGroup(text, kSuffixDb);
    if (text.empty() || text == "-" || text == ".") return std::nullopt;
    if (!AllIn(text, kSignedSet)) return std::nullopt;
    if (std::count(text.begin(), text.end(), '.') > 1) return std::nullopt;
    if (std::count(text.begin(), text.end(), '-') > 1) return std::nullopt;
    const auto shaped = GainTextRule(std::move(text));
    if (!shaped) return std::nullopt;
    // The text holds at most one decimal here, and below -20 dB a half: the
    // nearest step is the exact decimal cut (truncating the double would turn
    // 2.3 into 2.2).
    return ChangedPosition(GainPosition(std::clamp(ReadDecimal(*shaped), -60.0, 12.0)),
                           currentPosition);
}

std::string DelayText(int samples, int unit) {
    const long double p = samples;
    switch (DelayUnitOrMs(unit)) {
        case kDelayMeter:
            return FormatC("%4.3fm", static_cast<double>(p * 343.5L / 96 * 0.001L));
        case kDelayFeet:
            return FormatC("%4.3fft", static_cast<double>(p * 343.5L / 96 * 3.2808L * 0.001L));
        default:
            return FormatC("%4.3fms", static_cast<double>(p / 96));
    }
}

std::optional<int> DecideDelayEntry(std::string_view typed, int unit, const PartnerState& slider) {
    std::string text(typed);
    unit = DelayUnitOrMs(unit);
    StripSuffixGroup(
        text, unit == kDelayMs ? kSuffixMs : (unit == kDelayMeter ? kSuffixMetre : kSuffixFeet));
    if (text.empty() || !IsNumericText(text)) return std::nullopt;
    // Far beyond the slider's end in any unit; keeps the conversion finite.
    const double value = std::min(ReadDecimal(text), 1e6);
    int samples = DelayToSamples(value, unit);
    // Truncation lands on the step below a value that the next step shows
    // rounded up ("3.062" is 293.95 samples; 294 shows as "3.062").
    if (samples < kDelayMaxSamples && ReadDecimal(DelayText(samples + 1, unit)) == value) ++samples;
    return std::clamp(samples, slider.min, std::max(slider.min, slider.max));
}

int DelayDashCount(int markerOnLine) {
    return std::max(0, markerOnLine / kDelayDashPitch);
}

bool DelayMarkerHit(int x, int y, int markerOnLine, int lineHeight) {
    return std::abs(x - (markerOnLine + 15)) < 15 && std::abs(y - lineHeight / 2) < 15;
}

int DelayDragPosition(int x, int lineWidth, int max) {
    const int travel = lineWidth - kDelayLineMargin;
    if (travel <= 0 || max <= 0) return 0;
    x = std::min(x, lineWidth - 75);
    const double position = std::trunc(static_cast<double>(x - 15) * max / travel);
    return static_cast<int>(std::clamp(position, 0.0, static_cast<double>(max)));
}

int DelayDragDashCount(int x) {
    return std::max(0, (x - 15) / kDelayDashPitch);
}

}  // namespace ostrel
