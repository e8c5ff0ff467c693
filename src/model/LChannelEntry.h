#pragma once
// Typed values of the channel pages' gain and delay boxes, the delay texts
// and the geometry of the delay lines. A box never writes the model: its text
// becomes a position of the partner slider, whose change handler stores,
// sends and mirrors. No Qt here; the main window runs these on its controls.

#include <optional>
#include <string>
#include <string_view>

#include "LDeviceFacts.h"
#include "LDynamicsEntry.h"

namespace ostrel {

inline constexpr SuffixGroup kSuffixMetre{{"m", "M"}, 2, 1, false};
inline constexpr SuffixGroup kSuffixFeet{{"ft", "Ft", "fT", "FT"}, 4, 2, false};

// ---- Channel gain: slider kGainMinPosition..kGainMaxPosition (LDeviceFacts.h) ----
// "+12.0dB", "-20.5dB": the text of every gain box and of the refresh.
std::string GainText(int position);
// The dB a position stands for: 0.1 dB steps down to -20 dB, 0.5 dB below.
double GainDb(int position);
// The position nearest to `db` on those steps; nothing beyond -60..+12 dB
// (by more than half a step).
std::optional<int> GainPosition(double db);
// The slider position a typed gain names; nullopt when the text is refused
// or names the position the slider already has (the box is then restored).
// A value beyond -60 or +12 dB is taken as the limit.
std::optional<int> DecideGainEntry(std::string_view text, int currentPosition);

// ---- Delay: samples at 96 kHz, 0..65280 (680 ms) ----
inline constexpr int kDelayMaxSamples = 65280;
// "10.000ms", "0.998m", "0.998ft"; a unit the device may report beyond the
// three known ones is shown, and typed, in milliseconds. Rounded as the C
// library's printf rounds: a value exactly between two thousandths goes to
// the even one (294 samples, 3.0625 ms: "3.062ms"). Every box and label
// showing a delay takes its text from here.
std::string DelayText(int samples, int unit);
// The slider position (samples within min..max) a typed delay names in the
// unit; nullopt when the text is refused. A value that a step shows (its
// DelayText without the unit) names that step, so that a box's own text
// reads back as the step it shows ("3.062" is 294 samples, 3.0625 ms); any
// other value is truncated toward zero onto the step below it. The display
// keeps three decimals, finer than a step in every unit, so no two steps
// show the same value and the one that does is the nearest. No unchanged
// test: setting the same position again raises nothing.
std::optional<int> DecideDelayEntry(std::string_view text, int unit, const PartnerState& slider);

// Delay-line geometry (integer pixels). The marker's left edge of a position
// is layout::DelayMarkerLeft; these are the rest. `markerOnLine` is the
// marker's left edge in its line label's coordinates (0 at delay 0).
inline constexpr int kDelayLineMargin = 90;  // marker travel = line width - 90
inline constexpr int kDelayDashPitch = 6;    // pixels per dash of the line caption
// Dashes of a line whose marker stands at `markerOnLine` (none left of its start).
int DelayDashCount(int markerOnLine);
// A press or hover at (x, y) of a line label of height `lineHeight` hits the
// 30-pixel marker standing at `markerOnLine`.
bool DelayMarkerHit(int x, int y, int markerOnLine, int lineHeight);
// The slider position a drag to x of a line of width `lineWidth` asks for,
// kept within 0..max (x is limited to lineWidth - 75, the far end).
int DelayDragPosition(int x, int lineWidth, int max);
// Dashes drawn while dragging: up to the pointer.
int DelayDragDashCount(int x);

// ---- Running an entry ----
// One Enter or exit: decide, then either restore the box from the partner
// or give the partner the position (its change handler runs at once) and
// show the partner's position. The caret goes to the end after a restore,
// and after an accept too when `caretAfterAccept` is set (the delay boxes).
template <class Decide, class Format>
void RunValueEntry(LEntryBox& box, LEntryPartner& partner, Decide decide, Format format,
                   bool caretAfterAccept) {
    const PartnerState before = partner.State();
    const std::optional<int> position = decide(box.Text(), before);
    if (!position) {
        box.SetText(format(before.position));
        box.CaretToEnd();
        return;
    }
    partner.SetPosition(*position);
    box.SetText(format(partner.State().position));
    if (caretAfterAccept) box.CaretToEnd();
}

}  // namespace ostrel
