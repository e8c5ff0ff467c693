// Typed values in the dynamics value boxes: what each text does to the box
// and its partner, and that every text a box shows reads back to its position.
#include <gtest/gtest.h>

#include <vector>

#include "LDynamicsEntry.h"

namespace l_dynamics_entry_test {

using namespace ostrel;

namespace {

// A partner with the platform controls' behaviour: the position is kept
// within min..max; a slider raises its change event whenever the requested
// position differs from the current one (even when clamping keeps it), an
// up-down only when the value it takes differs.
class FakePartner : public LEntryPartner {
  public:
    // The fake starts at the given position inside min..max, and upDown picks which raising rule
    // SetPosition follows.
    FakePartner(int position, int min, int max, bool upDown)
        : state{position, min, max}, upDown(upDown) {}
    PartnerState State() const override { return state; }
    void SetPosition(int requested) override {
        const int clamped = std::clamp(requested, state.min, state.max);
        // A slider compares the requested position, so asking for 50 at 0 with max 0 still raises,
        // with 0. An up-down compares the clamped value, so asking for 6 again at 6 raises
        // nothing.
        const bool raise = upDown ? clamped != state.position : requested != state.position;
        state.position = clamped;
        if (raise) changes.push_back(clamped);
    }
    PartnerState state;
    bool upDown;
    // Each raised change event, holding the clamped position; RunCase expects at most one.
    std::vector<int> changes;
};

// The box text is read and written directly. caretMoves counts CaretToEnd calls, which mark a
// refused or unchanged entry.
class FakeBox : public LEntryBox {
  public:
    explicit FakeBox(std::string text) : text(std::move(text)) {}
    std::string Text() const override { return text; }
    void SetText(const std::string& t) override { text = t; }
    void CaretToEnd() override { ++caretMoves; }
    std::string text;
    int caretMoves = 0;
};

struct Case {
    DynEntry kind;
    int min, max, position;  // the partner before
    const char* typed;
    const char* shown;  // the box after
    int changed;        // the change event's position, or kNone
    bool restored;      // caret sent to the end (refused or unchanged)
};
// Lies outside every tested range, so it cannot be mistaken for a real event position.
constexpr int kNone = -9999;

// Builds the partner and box from one case and runs the entry once. It then checks the box text,
// that no event or exactly one with the expected position was raised, and that the caret moved
// only for a restored case.
void RunCase(const Case& c) {
    // Ratio, wide ratio and knee boxes get up-down partners; the gate ratio, like the rest, gets a
    // slider.
    const bool upDown =
        c.kind == DynEntry::ratio || c.kind == DynEntry::wideRatio || c.kind == DynEntry::knee;
    FakePartner partner(c.position, c.min, c.max, upDown);
    FakeBox box(c.typed);
    RunEntry(c.kind, box, partner);
    SCOPED_TRACE(std::string("typed '") + c.typed + "'");
    EXPECT_EQ(box.text, c.shown);
    if (c.changed == kNone) {
        EXPECT_TRUE(partner.changes.empty());
    } else {
        ASSERT_EQ(partner.changes.size(), 1u);
        EXPECT_EQ(partner.changes[0], c.changed);
    }
    EXPECT_EQ(box.caretMoves, c.restored ? 1 : 0);
}

constexpr auto T = DynEntry::threshold;
// Threshold positions are half-decibel steps. The typed value is cut toward zero onto that grid,
// so "-12.7" gives -25 (-12.5dB) and "3.9" gives 7 (+3.5dB). Results past the range are clamped,
// so "+25" gives 40 (+20.0dB).
TEST(DynamicsEntry, Threshold) {
    // Text equal to what the box shows restores it. "3.7" at 7 names the same position, so the
    // position is set again without a caret move, and the slider raises nothing.
    const std::vector<Case> cases = {
        {T, -180, 40, 0, "-12.5dB", "-12.5dB", -25, false},
        {T, -180, 40, 0, "-12.7", "-12.5dB", -25, false},
        {T, -180, 40, 0, "-12.4", "-12.0dB", -24, false},
        {T, -180, 40, 10, "0", "+0.0dB", 0, false},
        {T, -180, 40, 0, "+25", "+20.0dB", 40, false},
        {T, -180, 40, 0, "-100", "-90.0dB", -180, false},
        {T, -180, 0, -20, "+25", "+0.0dB", 0, false},  // gate: held at 0 dB
        {T, -180, 0, 0, "+25", "+0.0dB", 0, false},    // already at 0: the slider still raises
        {T, -180, 40, 6, "abc", "+3.0dB", kNone, true},
        {T, -180, 40, 6, "5..5", "+3.0dB", kNone, true},
        {T, -180, 40, 6, "--5", "+3.0dB", kNone, true},
        {T, -180, 40, 6, "-", "+3.0dB", kNone, true},
        {T, -180, 40, 6, ".", "+3.0dB", kNone, true},
        {T, -180, 40, 6, "5.", "+3.0dB", kNone, true},
        {T, -180, 40, 6, "", "+3.0dB", kNone, true},
        {T, -180, 40, 0, "5 dB", "+5.0dB", 10, false},
        {T, -180, 40, 0, "5,5", "+5.0dB", 10, false},
        {T, -180, 40, 0, "3.4", "+3.0dB", 6, false},
        {T, -180, 40, 0, "3.9", "+3.5dB", 7, false},
        {T, -180, 40, 0, "-3.7", "-3.5dB", -7, false},
        {T, -180, 40, 4, "-0.4", "+0.0dB", 0, false},
        {T, -180, 40, 7, "3.5", "+3.5dB", kNone, true},   // unchanged
        {T, -180, 40, 7, "3.7", "+3.5dB", kNone, false},  // same position again: no event
        // No half step can be taken: refused, nothing moves.
        {T, -180, 40, 6, "5.,3", "+3.0dB", kNone, true},
        {T, -180, 40, 6, "5. 3", "+3.0dB", kNone, true},
        {T, -180, 40, 6, ".3", "+3.0dB", kNone, true},
        {T, -180, 40, 6, "-.3", "+3.0dB", kNone, true},
        {T, -180, 40, 6, "5 .3", "+3.0dB", kNone, true},
        {T, -180, 40, 6, "1,5.3", "+3.0dB", kNone, true},
    };
    for (const Case& c : cases) RunCase(c);
}

constexpr auto M = DynEntry::time;
// Time positions are milliseconds minus one, so 49 shows "50ms". The value is truncated ("12.7ms"
// gives 11) and clamped to the range. So "5" in a 9..2999 box gives 9, shown as "10ms", and a huge
// digit string gives the maximum.
TEST(DynamicsEntry, AttackAndRelease) {
    const std::vector<Case> cases = {
        {M, 0, 998, 49, "0", "1ms", 0, false},
        {M, 0, 998, 49, "1500", "999ms", 998, false},
        {M, 9, 2999, 99, "5", "10ms", 9, false},
        {M, 9, 2999, 99, "3001ms", "3000ms", 2999, false},
        {M, 9, 2999, 99, "12.7ms", "12ms", 11, false},
        {M, 9, 2999, 99, "1,000", "10ms", 9, false},
        {M, 0, 998, 49, "50ms", "50ms", kNone, true},   // unchanged
        {M, 0, 998, 49, " 50ms", "50ms", kNone, true},  // the handler's padded text
        {M, 0, 998, 49, "-5", "50ms", kNone, true},
        {M, 0, 998, 49, "", "50ms", kNone, true},
        {M, 0, 998, 49, "ms", "50ms", kNone, true},
        {M, 0, 998, 49, "99999999999999999999999", "999ms", 998, false},
    };
    for (const Case& c : cases) RunCase(c);
}

constexpr auto Y = DynEntry::scType;
constexpr auto F = DynEntry::scFreq;
// Side-chain type labels are six characters wide, and typed names match regardless of case.
// Numbers, and even empty text, pick a label as listed. Frequency texts take Hz or kHz suffixes in
// any case and are clamped to 0..300, but exponent notation is refused.
TEST(DynamicsEntry, SideChainTypeAndFrequency) {
    // Far beyond any integer, yet the expected result is just the 300 maximum.
    static const std::string nines(400, '9');
    const std::vector<Case> cases = {
        {Y, 0, 9, 0, "hc-12", "HC-12 ", 4, false},
        {Y, 0, 9, 0, " 10.0 ", " 10.0 ", 9, false},
        {Y, 0, 9, 0, "7", " 10.0 ", 9, false},
        {Y, 0, 9, 0, "4", " 5.0  ", 8, false},
        {Y, 0, 9, 0, "", " 1.0  ", 5, false},
        {Y, 0, 9, 3, "xyz", " HC-6 ", kNone, true},
        {Y, 0, 9, 3, "BYPASS", "Bypass", 0, false},
        {F, 0, 300, 0, "1kHz", "1.00KHz", 170, false},
        {F, 0, 300, 0, "999", "1.00KHz", 170, false},
        {F, 0, 300, 0, "2 KHZ", "2.00KHz", 200, false},
        {F, 0, 300, 0, "500Hz", "500.0Hz", 140, false},
        {F, 0, 300, 10, "19", "19.7Hz", 0, false},
        {F, 0, 300, 0, "30000", "20.16KHz", 300, false},
        {F, 0, 300, 170, "0", "1.00KHz", kNone, true},
        {F, 0, 300, 170, "0.0", "19.7Hz", 0, false},
        {F, 0, 300, 170, "1.5.5k", "1.00KHz", kNone, true},
        {F, 0, 300, 170, "Hz", "1.00KHz", kNone, true},
        {F, 0, 300, 170, "1e9", "1.00KHz", kNone, true},
        {F, 0, 300, 0, nines.c_str(), "20.16KHz", 300, false},
    };
    for (const Case& c : cases) RunCase(c);
}

constexpr auto R = DynEntry::ratio;
constexpr auto W = DynEntry::wideRatio;
constexpr auto G = DynEntry::gateRatio;
// In the plain ratio box, a value naming the current position raises nothing and is not restored.
// A comma or a leading space is refused, and anything above 20 becomes Limit at 15. The wide box
// accepts the comma and the space. The gate box accepts "4ms" but refuses "4dB", and its top
// position shows Max.
TEST(DynamicsEntry, Ratio) {
    std::vector<Case> cases = {
        {R, 0, 15, 9, "4", "1:4.0", kNone, false},    {R, 0, 15, 9, "4.0", "1:4.0", kNone, false},
        {R, 0, 15, 9, "1:4", "1:4.0", kNone, false},  {R, 0, 15, 9, "4dB", "1:4.0", kNone, false},
        {R, 0, 15, 9, "2.5", "1:2.5", 6, false},      {R, 0, 15, 9, "1.2", "1:1.3", 2, false},
        {R, 0, 15, 9, "0.5", "1:1.0", 0, false},      {R, 0, 15, 9, "0", "1:1.0", 0, false},
        {R, 0, 15, 9, "20", "1:20", 14, false},       {R, 0, 15, 9, "20.05", "Limit", 15, false},
        {R, 0, 15, 9, "21", "Limit", 15, false},      {R, 0, 15, 9, "100", "Limit", 15, false},
        {R, 0, 15, 9, "4,5", "1:4.0", kNone, true},   {R, 0, 15, 9, " 4", "1:4.0", kNone, true},
        {R, 0, 15, 9, "4ms", "1:4.0", kNone, true},   {W, 0, 15, 15, "4,5", "1:4.0", 9, false},
        {W, 0, 15, 15, " 4", "1:4.0", 9, false},      {W, 0, 15, 15, ",", "1:1.0", 0, false},
        {W, 0, 15, 9, "Limit", "1:4.0", kNone, true}, {G, 0, 15, 3, "4dB", "1:1.5", kNone, true},
        {G, 0, 15, 3, "4ms", "1:4.0", 9, false},      {G, 0, 15, 3, "4", "1:4.0", 9, false},
        {G, 0, 15, 3, "1.5", "1:1.5", kNone, true},    // unchanged
        {G, 0, 15, 3, "1:1.5", "1:1.5", kNone, true},  // unchanged
        {G, 0, 15, 3, "25", "Max", 15, false},        {G, 0, 15, 3, "Max", "1:1.5", kNone, true},
    };
    // Refused in every ratio box.
    for (const char* bad : {"4:1", "1:4:1", "4..0", "4.", "1:", ":", "1:4.", "."}) {
        // Each refused text leaves the box at its own current text: "1:4.0" at 9, and "Limit" or
        // "Max" at 15.
        cases.push_back({R, 0, 15, 9, bad, "1:4.0", kNone, true});
        cases.push_back({W, 0, 15, 15, bad, "Limit", kNone, true});
        cases.push_back({G, 0, 15, 15, bad, "Max", kNone, true});
    }
    for (const Case& c : cases) RunCase(c);
}

constexpr auto K = DynEntry::knee;
// Knee positions are whole decibels, truncated and clamped to 0..12, and a lone sign or comma
// reads as 0. "6.5" at 6 is not counted as unchanged, so the box is rewritten without a caret
// move. The up-down partner sees the same value and raises nothing.
TEST(DynamicsEntry, Knee) {
    std::vector<Case> cases = {
        {K, 0, 12, 6, "6", "6dB", kNone, true},
        {K, 0, 12, 6, "6.3", "6dB", kNone, true},
        {K, 0, 12, 6, "6dB", "6dB", kNone, true},
        {K, 0, 12, 6, "6.5", "6dB", kNone, false},  // same position again, not "unchanged"
        {K, 0, 12, 6, "3", "3dB", 3, false},
        {K, 0, 12, 6, "7.9", "7dB", 7, false},
        {K, 0, 12, 6, "7.5", "7dB", 7, false},
        {K, 0, 12, 6, "-3", "0dB", 0, false},
        {K, 0, 12, 6, "15", "12dB", 12, false},
        {K, 0, 12, 6, "+", "0dB", 0, false},
        {K, 0, 12, 6, ",", "0dB", 0, false},
    };
    for (const char* bad : {"--3", "3.", "3..5", "-", "Limit"})
        cases.push_back({K, 0, 12, 6, bad, "6dB", kNone, true});
    for (const Case& c : cases) RunCase(c);
}

// Leaving a box without typing never moves its partner: every shown text
// reads back to the position it was made from.
TEST(DynamicsEntry, EveryShownTextReadsBack) {
    struct Range {
        DynEntry kind;
        int min, max;
    };
    // Each kind with the ranges used above; time appears twice, for its two ranges.
    for (const Range& r :
         {Range{T, -180, 40}, Range{M, 0, 998}, Range{M, 9, 2999}, Range{Y, 0, 9}, Range{F, 0, 300},
          Range{R, 0, 15}, Range{W, 0, 15}, Range{G, 0, 15}, Range{K, 0, 12}}) {
        for (int p = r.min; p <= r.max; ++p) {
            const std::string shown = EntryText(r.kind, p);
            // The state puts the partner at p itself, so the shown text must come back either as
            // unchanged (nullopt) or as p.
            const auto back = DecideEntry(r.kind, shown, {p, r.min, r.max});
            EXPECT_TRUE(!back || *back == p) << shown << " from " << p;
        }
    }
}

// A match found anywhere cuts the text's end, as the expectations show: "2dB5" keeps only "2d".
// The Hz group does not match "2 KHZ"; the kilo group does and leaves the space.
TEST(DynamicsEntry, SuffixStrippingDropsTheEndWhereverTheStringStands) {
    std::string text = "2dB5";
    StripSuffixGroup(text, kSuffixDb);
    EXPECT_EQ(text, "2d");
    text = "2 KHZ";
    EXPECT_FALSE(StripSuffixGroup(text, kSuffixHz));
    EXPECT_TRUE(StripSuffixGroup(text, kSuffixKilo));
    EXPECT_EQ(text, "2 ");
}

// ReadDecimal skips leading spaces and takes one sign, digits and one point, stopping at the first
// other character. It gives 0 when no number starts, and ReadWhole keeps only the whole part.
TEST(DynamicsEntry, Reading) {
    EXPECT_DOUBLE_EQ(ReadDecimal("  -3.25xyz"), -3.25);
    EXPECT_DOUBLE_EQ(ReadDecimal("+.5"), 0.5);
    EXPECT_DOUBLE_EQ(ReadDecimal("5."), 5.0);
    EXPECT_DOUBLE_EQ(ReadDecimal("1.2.3"), 1.2);
    EXPECT_DOUBLE_EQ(ReadDecimal("++5"), 0.0);
    EXPECT_DOUBLE_EQ(ReadDecimal(","), 0.0);
    EXPECT_EQ(ReadWhole(" 12.7"), 12);
    EXPECT_EQ(ReadWhole("."), 0);
}

}  // namespace

}  // namespace l_dynamics_entry_test
