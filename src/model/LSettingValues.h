#pragma once
// How `ostrel` reads a value before the window's entry rules see it: a
// number as a script writes it (an optional sign, digits with at most one
// point, then one of the unit's spellings or none; no comma, no blank), or a
// word of a list. Stricter than the window's boxes, which read "1,5" as 1 and
// take a value beyond a limit as the limit: a script gets a refusal instead.
// No Qt here.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "LText.h"

namespace ostrel::settings {

// The units a number may carry, as the window's boxes strip them.
enum class Units { None, Db, Hz, Ms, Metre, Feet };

// The number of the text, times 1000 after a k of a frequency; nullopt and
// the reason when the text is no such number.
std::optional<double> ReadNumber(std::string_view text, Units units, std::string& why);

// A number setting's range, written once: a typed value is checked against
// it (`Within`) and the text of what the setting takes is written from it
// (`RangeText`).
struct Range {
    Units units = Units::None;
    double low = 0;
    double high = 0;
    const char* label = "";  // before the ends, for a number without a unit ("Q")
};

// The range whose ends are as the window's box shows them ("19.7Hz" ..
// "20.16KHz"): so a value shown is taken back, and one beyond an end is
// refused whatever step it would round to.
Range ShownRange(Units units, std::string_view lowText, std::string_view highText,
                 const char* label = "");

bool Within(double value, const Range& range);

// "-60 dB to +12 dB", "19.7 Hz to 20.16 kHz (Hz or kHz)", "Q 0.4 to 128": a
// plus sign on a top above zero when the range starts below it, kHz with two
// decimals as the boxes show them, other numbers as short as they go.
std::string RangeText(const Range& range);

// The position of the word in the list, compared without case and blanks
// ("lowshelf" finds "Low Shelf"); nullopt when it is none of them.
std::optional<int> FindWord(std::string_view text, std::span<const char* const> words);

// The English names of the band types 0..10 ("Peak" .. "Bandstop"), as the
// window's band editor shows them.
std::array<const char*, 11> PeqTypeNames();

}  // namespace ostrel::settings
