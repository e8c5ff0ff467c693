#pragma once
// Typed values in the value boxes of the dynamics pages. A box never writes
// the model: on Enter or when it loses the focus, its text is checked and
// turned into a position of its partner control (slider or up-down), whose
// change handler stores, sends and mirrors it. Then the box shows the
// partner's value again in the entry's own format. A refused text, or one
// that names the value already shown, restores the box and puts the caret at
// the end; nothing is reported to the user.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "LDynamicsTables.h"

namespace ostrel {

// The unit-suffix groups of typed values. In a group every string is tried in
// order on the text as the previous ones left it; a string found anywhere
// drops the text's last `drop` characters (whether or not it stood there).
struct SuffixGroup {
    std::array<const char*, 4> strings;
    int count;
    int drop;
    bool thousands;  // the value read is taken in thousands
};
inline constexpr SuffixGroup kSuffixHz{{"HZ", "Hz", "hZ", "hz"}, 4, 2, false};
inline constexpr SuffixGroup kSuffixKilo{{"k", "K"}, 2, 1, true};
inline constexpr SuffixGroup kSuffixDb{{"dB", "DB", "db", "Db"}, 4, 2, false};
inline constexpr SuffixGroup kSuffixMs{{"ms", "Ms", "mS", "MS"}, 4, 2, false};

// The rule of every value box of the window (gain, delay, thresholds,
// times, ratios, mix gains, the PEQ boxes under the band sliders and in the
// band table): a value the user did not change never goes out. A text the
// box refuses, or one naming the position its value already has, sends
// nothing; the box shows its value again. The position a typed text hands
// on, or nothing.
constexpr std::optional<int> ChangedPosition(std::optional<int> named, int currentPosition) {
    if (!named || *named == currentPosition) return std::nullopt;
    return named;
}

// Strips a group from text; true when a thousands string was found.
bool StripSuffixGroup(std::string& text, const SuffixGroup& group);

// Decimal reading: the longest leading part that forms a number (blanks
// skipped, an optional sign, digits with at most one point); the rest is
// ignored and a text without a number reads as 0. Locale-independent.
double ReadDecimal(std::string_view text);
// The same with digits only (stops at a point); saturates instead of overflowing.
long long ReadWhole(std::string_view text);
// Leading blanks, an optional sign, then one or more digits and nothing else:
// its value; any other text gives nullopt.
std::optional<long long> ReadPlainWhole(std::string_view text);
// The signed decimal set of typed values: digits, point, comma, minus, plus
// and blank. (The unsigned set, without signs, is IsNumericText.)
bool InSignedDecimalSet(std::string_view text);

// The kinds of box of the dynamics pages.
enum class DynEntry {
    threshold,  // compressor, gate, limiter: -90..+20 dB in 0.5 dB steps
    time,       // attack, release: whole ms
    scType,     // side-chain EQ type: a label or a number
    scFreq,     // side-chain EQ frequency: Hz or kHz onto the 1/30-octave grid
    ratio,      // compressor ratio: digits, ':' and '.'
    wideRatio,  // limiter ratio: also ',' and ' '
    gateRatio,  // gate ratio: "ms" suffix, "Max" at row 15, unchanged test
    knee,       // compressor, limiter: whole dB 0..12
};

// What the entry knows of its partner.
struct PartnerState {
    int position;
    int min;
    int max;
};

// nullopt: the text is refused, or names the value already shown (restore).
// Otherwise the position to give the partner (which keeps it in its range).
std::optional<int> DecideEntry(DynEntry kind, std::string_view text, const PartnerState& partner);

// The box text of a partner position in the entry's own format.
std::string EntryText(DynEntry kind, int position);

// ---- Running an entry against a box and its partner ----
class LEntryBox {
  public:
    virtual ~LEntryBox() = default;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual void CaretToEnd() = 0;
};
class LEntryPartner {
  public:
    virtual ~LEntryPartner() = default;
    virtual PartnerState State() const = 0;
    // Sets the position (kept within min..max by the control); raises the
    // control's change handler as the control does.
    virtual void SetPosition(int position) = 0;
};

// One Enter or exit on a box whose partner was found.
void RunEntry(DynEntry kind, LEntryBox& box, LEntryPartner& partner);

// A partner over any control with Position(), Min(), Max() and SetPosition()
// (the page's sliders and up-downs).
template <class Control>
class LControlPartner : public LEntryPartner {
  public:
    explicit LControlPartner(Control& control) : control(control) {}
    PartnerState State() const override {
        return {control.Position(), control.Min(), control.Max()};
    }
    void SetPosition(int position) override { control.SetPosition(position); }

  private:
    Control& control;
};

// The boxes of the dynamics pages: box name prefix, partner name prefix
// (followed by the channel character, DynChannelChar), the kind of entry, and
// whether the partner is an up-down (else a slider).
struct DynEntryRow {
    const char* boxPrefix;
    const char* partnerPrefix;
    DynEntry kind;
    DynProc proc;
    int field;
    bool upDown;
};
inline constexpr std::array<DynEntryRow, 16> DynEntryRows = {{
    {"cvdCompThresholdIn", "isCompThresholdIn", DynEntry::threshold, DynProc::comp, dynThreshold,
     false},
    {"cvdCompAttackIn", "isCompAttackIn", DynEntry::time, DynProc::comp, dynAttack, false},
    {"cvdCompReleaseIn", "isCompReleaseIn", DynEntry::time, DynProc::comp, dynRelease, false},
    {"cvdCompRatioIn", "udCompRatioIn", DynEntry::ratio, DynProc::comp, dynRatio, true},
    {"cvdCompKneeIn", "udCompKneeIn", DynEntry::knee, DynProc::comp, dynKnee, true},
    {"cvdCompEqFreqIn", "isCompEqFreqIn", DynEntry::scFreq, DynProc::comp, dynScFreq, false},
    {"cvdCompEqTypeIn", "isCompEqTypeIn", DynEntry::scType, DynProc::comp, dynScType, false},
    {"cvdGateThresholdIn", "isGateThresholdIn", DynEntry::threshold, DynProc::gate, dynThreshold,
     false},
    {"cvdGateAttackIn", "isGateAttackIn", DynEntry::time, DynProc::gate, dynAttack, false},
    {"cvdGateReleaseIn", "isGateReleaseIn", DynEntry::time, DynProc::gate, dynRelease, false},
    {"cvdGateRatioIn", "isGateRatioIn", DynEntry::gateRatio, DynProc::gate, dynRatio, false},
    {"cvdLimitThresholdOut", "isLimitThresholdOut", DynEntry::threshold, DynProc::limit,
     dynThreshold, false},
    {"cvdLimitAttackOut", "isLimitAttackOut", DynEntry::time, DynProc::limit, dynAttack, false},
    {"cvdLimitReleaseOut", "isLimitReleaseOut", DynEntry::time, DynProc::limit, dynRelease, false},
    {"cvdLimitRatioOut", "udLimitRatioOut", DynEntry::wideRatio, DynProc::limit, dynRatio, true},
    {"cvdLimitKneeOut", "udLimitKneeOut", DynEntry::knee, DynProc::limit, dynKnee, true},
}};

}  // namespace ostrel
