/*
 * Turns typed mix-gain text into a position. A dB suffix is stripped, and malformed text gives
 * nothing. Below -20 dB the tenth snaps to whole or half dB. The value is then clamped to -60..0
 * dB and taken in tenths, with tenths below -200 compressed fivefold, before ChangedPosition
 * weighs it against the current position.
 */
#include "LMixGainEntry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "LDynamicsEntry.h"

namespace ostrel {

std::optional<int> DecideMixGainEntry(std::string_view typed, int currentPosition) {
    std::string text(typed);
    StripSuffixGroup(text, kSuffixDb);
    if (text.empty() || text == "-" || text == ".") return std::nullopt;
    if (!InSignedDecimalSet(text)) return std::nullopt;  // blank and comma end the number
    if (std::count(text.begin(), text.end(), '.') > 1) return std::nullopt;
    if (std::count(text.begin(), text.end(), '-') > 1) return std::nullopt;
    const auto point = text.find('.');
    if (point != std::string::npos) {
        if (point + 1 >= text.size()) return std::nullopt;  // "-5."
        // Extra digits are cut, not rounded.
        text.resize(point + 2);                             // '-12.34' -> '-12.3'
        if (ReadDecimal(text) < -20.0) {
            const char after = text[point + 1];
            // '-25.,' and the like: no step digit to decide on.
            if (!std::isdigit(static_cast<unsigned char>(after))) return std::nullopt;
            // A tenth of exactly 5 is kept as it stands.
            if (after > '5') {
                text = text.substr(0, point + 1) + "5";  // '-25.7' -> '-25.5'
            } else if (after < '5') {
                const std::string whole = text.substr(0, point);
                // '-25 .3', '1,5.3': no whole number to cut to.
                if (!ReadPlainWhole(whole)) return std::nullopt;
                text = whole;  // '-25.3' -> '-25'
            }
        }
    }
    double value = ReadDecimal(text);
    value = std::clamp(value, -60.0, 0.0);
    int p = static_cast<int>(value * 10.0);  // toward zero
    // -20.5 dB reads -204.99..., not -205: take the nearest tenth first.
    const double tenths = value * 10.0;
    if (std::abs(tenths - std::round(tenths)) < 1e-6) p = static_cast<int>(std::round(tenths));
    // Integer division truncates toward zero: -25.5 dB gives -255, then -211, and -60 dB gives
    // -600, then -280.
    if (p < -200) p = -200 + (p + 200) / 5;
    return ChangedPosition(p, currentPosition);
}

}  // namespace ostrel
