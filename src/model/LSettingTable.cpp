/*
 * Builds the table of editable processor settings and the functions behind each row. A row gives a
 * key, a scope, an optional index kind, descriptive text of the field, the setter and the accepted
 * values, lock bits, and four functions. `show` turns the model into text, `parse` turns text into
 * a Value or refuses with a reason, `current` reads the model's Value, and `apply` writes a Value
 * into the model. Parse and current return the same step space, so a parsed value can be compared
 * with the current one and later applied. Optional parts are a range, completion words, a block
 * that restores several undone parts in one call, a `together` pair, a `blocked` test and a
 * `brief` text; the public functions at the end only read rows.
 */
#include "LSettingTable.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>

#include "LBandEntry.h"
#include "LChannelEntry.h"
#include "LChannelName.h"
#include "LCmd.h"
#include "LConvert.h"
#include "LDynamics.h"
#include "LLanguage.h"
#include "LMixGainEntry.h"
#include "LNameCodec.h"
#include "LNameFit.h"
#include "LPageItems.h"
#include "LPeqTables.h"
#include "LSettingEdits.h"
#include "LSettingFir.h"
#include "LSettingValues.h"
#include "LUtf8.h"

namespace ostrel::settings {

namespace {
// Language keys of the eleven PEQ band types, in the order of the band's type code. PeqTypeNames
// looks each one up, so a position in this array is the type value that ShowPeqType shows and
// ParsePeqType returns.
constexpr std::array<const char*, 11> kPeqTypeKeys = {
    "SID_EQ_TYPE0", "SID_EQ_TYPE1", "SID_EQ_TYPE2", "SID_EQ_TYPE3", "SID_EQ_TYPE4", "SID_EQ_TYPE5",
    "SID_EQ_TYPE6", "SID_EQ_TYPE7", "SID_EQ_TYPE8", "SID_EQ_TYPE9", "SID_EQ_TYPE10"};

}  // namespace

// The English texts of the band types, as the window's editor shows them
// (the table's views are no terminated strings: kept as strings of their own).
std::array<const char*, 11> PeqTypeNames() {
    // Built once, on the first call, and kept for the program's life. That is what keeps the
    // `const char*` pointers handed out below valid after the function returns; texts local to one
    // call would leave them dangling.
    static const std::array<std::string, 11> texts = [] {
        std::array<std::string, 11> t;
        for (std::size_t k = 0; k < t.size(); ++k) t[k] = EnglishText(kPeqTypeKeys[k]);
        return t;
    }();
    // Only pointers are copied into a fresh array on each call, so the result has the same shape
    // as the fixed word arrays that Word and ParseWord take.
    std::array<const char*, 11> names{};
    for (std::size_t k = 0; k < names.size(); ++k) names[k] = texts[k].c_str();
    return names;
}

namespace {

// The box's unchanged test must never turn a value away here: `set` tells an
// unchanged value itself, so the entry rules meet a position no slider has.
constexpr int kNoPosition = INT_MIN;

using Parsed = std::optional<Value>;

// Wraps a position in a Value with empty byte text. Every numeric or list row hands back its
// accepted value this way; only the name rows carry bytes.
Parsed Step(int step) {
    return Value{step, {}};
}
// Stores the reason in the caller's `why` and returns an empty optional, so a parse can fail and
// explain itself in one return statement.
Parsed Refuse(std::string& why, std::string reason) {
    why = std::move(reason);
    return std::nullopt;
}

// ---- Words of the lists ----
constexpr std::array<const char*, 2> kOnOff = {"off", "on"};
// In each of these lists the stored value is the index: a polarity of 1 shows "Inverse", and
// ParseWord turns "Inverse" back into 1.
constexpr std::array<const char*, 2> kPolarity = {"Normal", "Inverse"};
// Indexed by the model's delay-unit value, as ShowDelayUnit and ApplyDelayUnit use it; the order
// has to follow that value.
constexpr std::array<const char*, 3> kDelayUnits = {"ms", "m", "ft"};
constexpr std::array<const char*, 2> kSources = {"own", "sum"};
// Three words, because InterfaceValue passes an input pair's type through as it is. Output and
// Dante values are folded to 0 or 1 and so need two words each.
constexpr std::array<const char*, 3> kInputInterfaces = {"Analog", "AES/EBU", "Dante"};
constexpr std::array<const char*, 2> kOutputInterfaces = {"Analog", "AES/EBU"};
// Dante pair 0 uses these words and any other pair uses kDante34. The index is the pair's source
// flag.
constexpr std::array<const char*, 2> kDante12 = {"Output1/2", "Output5/6"};
constexpr std::array<const char*, 2> kDante34 = {"Output3/4", "Output7/8"};
// Slope code 0 reads "off" and code k reads kSlopeItems[k-1], because the item list is copied in
// from the second element on.
std::array<const char*, 21> SlopeNames() {
    std::array<const char*, 21> names{"off"};
    std::copy(kSlopeItems.begin(), kSlopeItems.end(), names.begin() + 1);
    return names;
}

// An index inside the list gives its word; any other index gives its digits, so an unexpected code
// of 5 in a two-word list shows "5" rather than failing.
template <std::size_t N>
std::string Word(const std::array<const char*, N>& words, int k) {
    return k >= 0 && std::size_t(k) < N ? words[std::size_t(k)] : std::to_string(k);
}
template <std::size_t N>
Parsed ParseWord(std::string_view text, const std::array<const char*, N>& words, std::string& why) {
    // When the text matches one of the words, that word's index becomes the step.
    if (auto k = FindWord(text, words)) return Step(*k);
    // Joins the words with ", " for the refusal, e.g. "not one of off, on".
    std::string list;
    for (const char* w : words) list += std::string(list.empty() ? "" : ", ") + w;
    return Refuse(why, "not one of " + list);
}

// The words of a list, as the completion offers them.
template <const auto& Words>
std::vector<std::string> WordsOf() {
    // Takes a reference to a word array as a template argument, so each list gets its own function
    // that fits a row's `words` pointer. Trim is applied so completion offers the words without
    // surrounding spaces.
    std::vector<std::string> words;
    for (const char* w : Words) words.push_back(Trim(w));
    return words;
}
// Copies the band-type names into strings for completion.
std::vector<std::string> PeqTypeWords() {
    const auto names = PeqTypeNames();
    return {names.begin(), names.end()};
}
// Completion words for both slope rows: "off" followed by every slope item.
std::vector<std::string> SlopeWords() {
    const auto names = SlopeNames();
    return {names.begin(), names.end()};
}
// A single row serves both Dante pairs, so completion offers all four words: those of pair 0
// first, then the others.
std::vector<std::string> DanteWords() {
    std::vector<std::string> words = WordsOf<kDante12>();
    for (const std::string& w : WordsOf<kDante34>()) words.push_back(w);
    return words;
}

// ---- Channel strip ----
int GainPosition(const LUnitControl& m, Target t) {
    // The model keeps a code, and the slider position is that code plus kGainMinPosition.
    // ApplyGain goes the other way through GainCodeOfPosition.
    return m.GetGain(t.channel) + kGainMinPosition;
}
// Formats the position, so the text matches what GainRange's ends are made from.
std::string ShowGain(const LUnitControl& m, Target t) {
    return GainText(GainPosition(m, t));
}
// The range ends are the texts of the lowest and highest positions, so a value that `show` printed
// always falls inside the range.
Range GainRange() {
    return ShownRange(Units::Db, GainText(kGainMinPosition), GainText(kGainMaxPosition));
}
// ReadNumber fails with its own reason on text that is no number in dB. The range test comes
// before the entry rule, so an out-of-range number is refused as "out of range" and not by
// whatever the rule makes of it.
Parsed ParseGain(std::string_view text, const LUnitControl&, Target, std::string& why) {
    const auto db = ReadNumber(text, Units::Db, why);
    if (!db) return std::nullopt;
    if (!Within(*db, GainRange())) return Refuse(why, "out of range");
    // The entry rule turns the accepted text into a slider position, which is the step space
    // CurrentGain reports.
    if (auto p = DecideGainEntry(text, kNoPosition)) return Step(*p);
    return Refuse(why, "not a gain");
}
// Same position space as ParseGain returns, so comparing it with a parsed value tells whether the
// entry changes anything.
Value CurrentGain(const LUnitControl& m, Target t) {
    return {GainPosition(m, t), {}};
}
// Turns the position back into the stored code before writing.
void ApplyGain(LUnitControl& m, Target t, const Value& v) {
    m.SetGain(t.channel, static_cast<std::uint16_t>(GainCodeOfPosition(v.step)));
}

// Any polarity other than 0 or 1 shows as its number.
std::string ShowPolarity(const LUnitControl& m, Target t) {
    return Word(kPolarity, m.GetPolarity(t.channel));
}
// Accepts "Normal" as 0 and "Inverse" as 1.
Parsed ParsePolarity(std::string_view text, const LUnitControl&, Target, std::string& why) {
    return ParseWord(text, kPolarity, why);
}
// Any nonzero polarity counts as 1, so it compares equal to a parsed "Inverse".
Value CurrentPolarity(const LUnitControl& m, Target t) {
    return {m.GetPolarity(t.channel) ? 1 : 0, {}};
}
// Writes the step as the polarity word.
void ApplyPolarity(LUnitControl& m, Target t, const Value& v) {
    m.SetPolarity(t.channel, static_cast<std::uint16_t>(v.step));
}

// Shared by every on/off row: mute, EQ bypass, band bypass, input FIR bypass and routes. "off" is
// 0 and "on" is 1.
Parsed ParseOnOff(std::string_view text, const LUnitControl&, Target, std::string& why) {
    return ParseWord(text, kOnOff, why);
}
// A mute value other than 0 or 1 shows as its number.
std::string ShowMute(const LUnitControl& m, Target t) {
    return Word(kOnOff, m.GetMute(t.channel));
}
// Any nonzero mute counts as 1, the step of "on".
Value CurrentMute(const LUnitControl& m, Target t) {
    return {m.GetMute(t.channel) ? 1 : 0, {}};
}
// Writes the step as the channel's mute byte.
void ApplyMute(LUnitControl& m, Target t, const Value& v) {
    m.SetMute(t.channel, static_cast<std::uint8_t>(v.step));
}

// The stored value is in samples; DelayText formats it in the unit currently chosen for the whole
// unit.
std::string ShowDelay(const LUnitControl& m, Target t) {
    return DelayText(m.GetDelay(t.channel), m.GetDelayUnit());
}
// The delay boxes' range, 0 to 65280 samples at 96 kHz, with its ends as the
// box shows them in each unit (so that `show` in metres is taken back); the
// row names it in ms.
Units DelayUnits(int unit) {
    // Any unit value other than metre or feet is read as milliseconds.
    return unit == kDelayMeter ? Units::Metre : unit == kDelayFeet ? Units::Feet : Units::Ms;
}
// Both ends are texts of sample counts, 0 and kDelayMaxSamples, in the given unit, so a metre
// value that `show` printed passes the range test when read back.
Range DelayRangeIn(int unit) {
    return ShownRange(DelayUnits(unit), DelayText(0, unit), DelayText(kDelayMaxSamples, unit));
}
// The range the row reports, in milliseconds.
Range DelayRange() {
    return DelayRangeIn(kDelayMs);
}
// In the unit the window shows, or in any of the three when the text names it.
Parsed ParseDelay(std::string_view text, const LUnitControl& m, Target, std::string& why) {
    // A unit value above feet falls back to ms. The loop tries the window's unit first, so only
    // that attempt writes `why`; the others report into `ignored`. For example, with the window in
    // metres, text that can't be read as metres but can as ms switches `unit` to ms.
    int unit = m.GetDelayUnit() <= kDelayFeet ? int(m.GetDelayUnit()) : int(kDelayMs);
    std::optional<double> value;
    for (int u : {unit, int(kDelayMs), int(kDelayMeter), int(kDelayFeet)}) {
        std::string ignored;
        value = ReadNumber(text, DelayUnits(u), u == unit ? why : ignored);
        if (value) {
            unit = u;
            break;
        }
    }
    // No unit read the text. `why` holds the reason from the window's own unit.
    if (!value) return std::nullopt;
    // The range is checked in the unit that actually read the text.
    if (!Within(*value, DelayRangeIn(unit))) return Refuse(why, "out of range");
    // The entry rule is given the unit and the sample bounds 0 and kDelayMaxSamples, and returns a
    // sample count.
    if (auto p = DecideDelayEntry(text, unit, {kNoPosition, 0, kDelayMaxSamples})) return Step(*p);
    return Refuse(why, "not a delay");
}
// The step is the delay in samples, the same space ParseDelay returns.
Value CurrentDelay(const LUnitControl& m, Target t) {
    return {m.GetDelay(t.channel), {}};
}
// Writes the sample count as the channel's delay.
void ApplyDelay(LUnitControl& m, Target t, const Value& v) {
    m.SetDelay(t.channel, static_cast<std::uint16_t>(v.step));
}

// Unit-wide setting, so the target is ignored.
std::string ShowDelayUnit(const LUnitControl& m, Target) {
    return Word(kDelayUnits, m.GetDelayUnit());
}
// Accepts "ms", "m" or "ft", whose index is the stored unit value.
Parsed ParseDelayUnit(std::string_view text, const LUnitControl&, Target, std::string& why) {
    return ParseWord(text, kDelayUnits, why);
}
// The step is the unit value itself.
Value CurrentDelayUnit(const LUnitControl& m, Target) {
    return {m.GetDelayUnit(), {}};
}
// Writes the unit for the whole unit.
void ApplyDelayUnit(LUnitControl& m, Target, const Value& v) {
    m.SetDelayUnit(static_cast<std::uint8_t>(v.step));
}

// One mask word is shared by several channels; SideBit picks this channel's bit, and bit 1 shows
// as "on".
std::string ShowEqBypass(const LUnitControl& m, Target t) {
    return Word(kOnOff, (m.GetEqBypassMask(t.channel) >> unit::SideBit(t.channel)) & 1);
}
// The same bit as the one shown, as 0 or 1.
Value CurrentEqBypass(const LUnitControl& m, Target t) {
    return {(m.GetEqBypassMask(t.channel) >> unit::SideBit(t.channel)) & 1, {}};
}
// Goes through the SetEqBypass helper with a bool rather than writing the mask itself.
void ApplyEqBypass(LUnitControl& m, Target t, const Value& v) {
    SetEqBypass(m, t.channel, v.step != 0);
}

// ---- PEQ bands ----
PEQ_PARAM Band(const LUnitControl& m, Target t) {
    // Reads the whole band record for the target's channel and band index. The PEQ show and
    // current functions each pick one field from it.
    return m.GetPeqBand(t.channel, t.index);
}
// Frequency index 0 up to kFreqIndexMax, as band texts in Hz.
Range FreqRange() {
    return ShownRange(Units::Hz, BandEntryText(BandEntry::peqFreq, 0),
                      BandEntryText(BandEntry::peqFreq, kFreqIndexMax));
}
// Checks that the text is a frequency in range and returns its index from FreqToIndex. The PEQ,
// crossover and side-chain parsers use it only as a check and take their step from their own entry
// rule.
Parsed ParseFrequency(std::string_view text, std::string& why) {
    const auto hz = ReadNumber(text, Units::Hz, why);
    if (!hz) return std::nullopt;
    if (!Within(*hz, FreqRange())) return Refuse(why, "out of range");
    return Step(FreqToIndex(*hz));
}
// Formats the band's stored frequency index as band text.
std::string ShowPeqFreq(const LUnitControl& m, Target t) {
    return BandEntryText(BandEntry::peqFreq, Band(m, t).freq);
}
Parsed ParsePeqFreq(std::string_view text, const LUnitControl&, Target, std::string& why) {
    // The frequency check fills `why` itself when it fails.
    if (!ParseFrequency(text, why)) return std::nullopt;
    // The step is the band entry rule's position, not FreqToIndex's index.
    if (auto p = DecideBandEntry(BandEntry::peqFreq, text, kNoPosition)) return Step(*p);
    return Refuse(why, "not a frequency");
}
// The stored frequency index, the same space the entry rule returns.
Value CurrentPeqFreq(const LUnitControl& m, Target t) {
    return {Band(m, t).freq, {}};
}
// Changes one field of the band through EditPeqBand; the band's other fields stay as they are.
void ApplyPeqFreq(LUnitControl& m, Target t, const Value& v) {
    EditPeqBand(m, t.channel, t.index, PeqField::freq, v.step);
}

// Formats the stored gain code as band text.
std::string ShowPeqGain(const LUnitControl& m, Target t) {
    return BandEntryText(BandEntry::peqGain, Band(m, t).gain);
}
// Gain codes 0 to kPeqGainCodeMax, as band texts in dB.
Range PeqGainRange() {
    return ShownRange(Units::Db, BandEntryText(BandEntry::peqGain, 0),
                      BandEntryText(BandEntry::peqGain, kPeqGainCodeMax));
}
// Number in dB, then the range test, then the band entry rule turns the text into a gain code.
Parsed ParsePeqGain(std::string_view text, const LUnitControl&, Target, std::string& why) {
    const auto db = ReadNumber(text, Units::Db, why);
    if (!db) return std::nullopt;
    if (!Within(*db, PeqGainRange())) return Refuse(why, "out of range");
    if (auto p = DecideBandEntry(BandEntry::peqGain, text, kNoPosition)) return Step(*p);
    return Refuse(why, "not a gain");
}
// The stored gain code.
Value CurrentPeqGain(const LUnitControl& m, Target t) {
    return {Band(m, t).gain, {}};
}
// Writes only the gain field of the band.
void ApplyPeqGain(LUnitControl& m, Target t, const Value& v) {
    EditPeqBand(m, t.channel, t.index, PeqField::gain, v.step);
}

// Formats the stored Q index as band text.
std::string ShowPeqQ(const LUnitControl& m, Target t) {
    return BandEntryText(BandEntry::peqQ, Band(m, t).q);
}
// Q has no unit, so the texts are read with Units::None and the range is labelled "Q".
Range PeqQRange() {
    return ShownRange(Units::None, BandEntryText(BandEntry::peqQ, 0),
                      BandEntryText(BandEntry::peqQ, kPeqQIndexMax), "Q");
}
// Plain number, then the range test, then the band entry rule turns the text into a Q index.
Parsed ParsePeqQ(std::string_view text, const LUnitControl&, Target, std::string& why) {
    const auto q = ReadNumber(text, Units::None, why);
    if (!q) return std::nullopt;
    if (!Within(*q, PeqQRange())) return Refuse(why, "out of range");
    if (auto p = DecideBandEntry(BandEntry::peqQ, text, kNoPosition)) return Step(*p);
    return Refuse(why, "not a Q");
}
// The stored Q index.
Value CurrentPeqQ(const LUnitControl& m, Target t) {
    return {Band(m, t).q, {}};
}
// Writes only the Q field of the band.
void ApplyPeqQ(LUnitControl& m, Target t, const Value& v) {
    EditPeqBand(m, t.channel, t.index, PeqField::q, v.step);
}

// The band's type code indexes the English type names.
std::string ShowPeqType(const LUnitControl& m, Target t) {
    return Word(PeqTypeNames(), Band(m, t).type);
}
// Accepts one of the eleven type names; its index becomes the type code.
Parsed ParsePeqType(std::string_view text, const LUnitControl&, Target, std::string& why) {
    return ParseWord(text, PeqTypeNames(), why);
}
// The stored type code.
Value CurrentPeqType(const LUnitControl& m, Target t) {
    return {Band(m, t).type, {}};
}
// Writes only the type field of the band.
void ApplyPeqType(LUnitControl& m, Target t, const Value& v) {
    EditPeqBand(m, t.channel, t.index, PeqField::type, v.step);
}

// The band's bypass flag, shown as "on" or "off".
std::string ShowPeqBypass(const LUnitControl& m, Target t) {
    return Word(kOnOff, m.GetPeqBandBypass(t.channel, t.index));
}
// Any nonzero bypass counts as 1.
Value CurrentPeqBypass(const LUnitControl& m, Target t) {
    return {m.GetPeqBandBypass(t.channel, t.index) ? 1 : 0, {}};
}
// Bypass goes through the same EditPeqBand call as the band's other fields.
void ApplyPeqBypass(LUnitControl& m, Target t, const Value& v) {
    EditPeqBand(m, t.channel, t.index, PeqField::bypass, v.step);
}

// ---- Crossover ----
template <bool HighPass>
int CutFreq(const LUnitControl& m, Target t) {
    // Reads the whole FIR record and picks the high-pass or low-pass frequency; HighPass is fixed
    // when the template is instantiated.
    const FIR_PARAM f = m.GetFirParam(t.channel);
    return HighPass ? f.hpFreq : f.lpFreq;
}
template <bool HighPass>
int CutSlope(const LUnitControl& m, Target t) {
    // The same record, but the slope code of the chosen side.
    const FIR_PARAM f = m.GetFirParam(t.channel);
    return HighPass ? f.hpSlope : f.lpSlope;
}
template <bool HighPass>
std::string ShowCutFreq(const LUnitControl& m, Target t) {
    return Trim(BandEntryText(BandEntry::cutFreq, CutFreq<HighPass>(m, t)));
}
// Not a template: the text rules are the same for both sides, so both crossover frequency rows
// share it.
Parsed ParseCutFreq(std::string_view text, const LUnitControl&, Target, std::string& why) {
    if (!ParseFrequency(text, why)) return std::nullopt;
    // The step is the cut entry rule's position, not FreqToIndex's index.
    if (auto p = DecideBandEntry(BandEntry::cutFreq, text, kNoPosition)) return Step(*p);
    return Refuse(why, "not a frequency");
}
template <bool HighPass>
Value CurrentCutFreq(const LUnitControl& m, Target t) {
    return {CutFreq<HighPass>(m, t), {}};
}
template <bool HighPass>
void ApplyCutFreq(LUnitControl& m, Target t, const Value& v) {
    EditCut(m, t.channel, HighPass, v.step, CutSlope<HighPass>(m, t));
}
template <bool HighPass>
std::string ShowCutSlope(const LUnitControl& m, Target t) {
    return Word(SlopeNames(), CutSlope<HighPass>(m, t));
}
// Shared by both slope rows: "off" or a slope item, whose index becomes the code.
Parsed ParseCutSlope(std::string_view text, const LUnitControl&, Target, std::string& why) {
    return ParseWord(text, SlopeNames(), why);
}
template <bool HighPass>
Value CurrentCutSlope(const LUnitControl& m, Target t) {
    return {CutSlope<HighPass>(m, t), {}};
}
template <bool HighPass>
void ApplyCutSlope(LUnitControl& m, Target t, const Value& v) {
    EditCut(m, t.channel, HighPass, CutFreq<HighPass>(m, t), v.step);
}

// ---- Dynamics ----
// The side-chain band passes by number: the list's first and last.
constexpr double kScBandPassLowest = 1.0;
// Bounds for a plain number typed into the side-chain type row; ParseDyn refuses a number outside
// 1.0 to 10.0 there.
constexpr double kScBandPassHighest = 10.0;

// The `fields` arrays are indexed by `kind`, so the kind constants must follow the field order
// listed here: seven for the compressor, four for the gate and five for the limiter. Only a
// threshold is shifted, by kThresholdOffset; every other field is passed through unchanged.
int DynPosition(const LUnitControl& m, DynProc proc, int channel, int kind) {
    int stored = 0;
    if (proc == DynProc::comp) {
        const COMP_PARAM c = m.GetCompParam(channel);
        const int fields[] = {c.threshold, c.attack, c.release, c.ratio,
                              c.knee,      c.scFreq, c.scType};
        stored = fields[kind];
    } else if (proc == DynProc::gate) {
        const GATE_PARAM g = m.GetGateParam(channel);
        const int fields[] = {g.threshold, g.attack, g.release, g.ratio};
        stored = fields[kind];
    } else {
        const LIMIT_PARAM l = m.GetLimitParam(channel);
        const int fields[] = {l.threshold, l.attack, l.release, l.ratio, l.knee};
        stored = fields[kind];
    }
    return kind == dynThreshold ? stored - kThresholdOffset : stored;
}
// Linear search of DynEntryRows for the entry kind of this processor's field. With no matching row
// the threshold kind is returned.
DynEntry EntryKind(DynProc proc, int kind) {
    for (const DynEntryRow& r : DynEntryRows)
        if (r.proc == proc && r.field == kind) return r.kind;
    return DynEntry::threshold;
}
template <DynProc P, int K>
std::string ShowDyn(const LUnitControl& m, Target t) {
    return Trim(EntryText(EntryKind(P, K), DynPosition(m, P, t.channel, K)));
}
// A field's range in the unit its box shows: a threshold in half dB, a time
// one more than its position; none for the ratio and the side-chain type,
// which are rows of a list.
template <DynProc P, int K>
Range DynValueRange() {
    const DynRange range = DynFieldRange(P, K);
    switch (K) {
        case dynThreshold:
            return {Units::Db, range.min * 0.5, range.max * 0.5};
        case dynAttack:
        case dynRelease:
            return {Units::Ms, range.min + 1.0, range.max + 1.0};
        case dynKnee:
            return {Units::Db, double(range.min), double(range.max)};
        case dynScFreq:
            return FreqRange();
        default:
            return {};
    }
}
// Constexpr, so it can sit in the row initializers through DYN. Ratio and side-chain type get no
// range, which makes Takes show only their `.takes` text.
template <DynProc P, int K>
constexpr Range (*DynRangeOf())() {
    return K == dynRatio || K == dynScType ? nullptr : DynValueRange<P, K>;
}
template <DynProc P, int K>
Parsed ParseDyn(std::string_view text, const LUnitControl&, Target, std::string& why) {
    const DynRange range = DynFieldRange(P, K);
    const DynEntry kind = EntryKind(P, K);
    switch (K) {
        case dynThreshold:
        case dynAttack:
        case dynRelease:
        case dynKnee: {
            // The range's units are used to read the number, so a threshold is read in dB and a
            // time in ms.
            const auto v = ReadNumber(text, DynValueRange<P, K>().units, why);
            if (!v) return std::nullopt;
            if (!Within(*v, DynValueRange<P, K>())) return Refuse(why, "out of range");
            break;
        }
        case dynScFreq:
            if (!ParseFrequency(text, why)) return std::nullopt;
            break;
        case dynRatio: {
            // The box shows the last row as a word, which its rule does not read back.
            constexpr std::array<const char*, 2> kLast = {"Limit", "Max"};
            // "Limit" or "Max" goes straight to kRatioLimitIndex without the entry rule.
            if (FindWord(text, kLast)) return Step(kRatioLimitIndex);
            // 1:1.0 to 1:20 (or the number alone, as the box reads it): a
            // ratio beyond them is refused, not taken as the limit or 1:1.0.
            const std::string_view number = text.starts_with("1:") ? text.substr(2) : text;
            const auto ratio = ReadNumber(number, Units::None, why);
            if (!ratio) return std::nullopt;
            // Bounds are the first ratio value and the one just below the limit entry, so 25 is
            // refused rather than taken as the limit.
            if (*ratio < RatioValues.front() || *ratio > RatioValues[kRatioLimitIndex - 1])
                return Refuse(why, "out of range");
            break;
        }
        case dynScType: {
            // A number names a band pass of the list (1.0 .. 10.0).
            std::string ignored;
            // Only a number is range-checked here. Text such as "LC-6" fails ReadNumber quietly,
            // since its reason goes into `ignored`, and is left to the entry rule.
            if (const auto q = ReadNumber(text, Units::None, ignored);
                q && (*q < kScBandPassLowest || *q > kScBandPassHighest))
                return Refuse(why, "out of range");
            break;
        }
        default:
            break;
    }
    // The second check catches an entry rule that returns a position outside this processor's
    // field range.
    if (auto p = DecideEntry(kind, text, {kNoPosition, range.min, range.max})) {
        if (*p < range.min || *p > range.max) return Refuse(why, "out of range");
        return Step(*p);
    }
    return Refuse(why, "not a value of this setting");
}
template <DynProc P, int K>
Value CurrentDyn(const LUnitControl& m, Target t) {
    return {DynPosition(m, P, t.channel, K), {}};
}
template <DynProc P, int K>
void ApplyDyn(LUnitControl& m, Target t, const Value& v) {
    if (P == DynProc::comp) SetCompField(m, t.channel, K, v.step);
    if (P == DynProc::gate) SetGateField(m, t.channel, K, v.step);
    if (P == DynProc::limit) SetLimitField(m, t.channel, K, v.step);
}

// ---- Matrix ----
std::string ShowRoute(const LUnitControl& m, Target t) {
    // The output's mix mask has one bit per input, and the target's index selects it.
    return Word(kOnOff, (m.GetMixMask(t.channel) >> t.index) & 1);
}
Value CurrentRoute(const LUnitControl& m, Target t) {
    // The route bit as 0 or 1.
    return {(m.GetMixMask(t.channel) >> t.index) & 1, {}};
}
// Sets or clears a single route through SetMatrix.
void ApplyRoute(LUnitControl& m, Target t, const Value& v) {
    m.SetMatrix(t.channel, t.index, v.step != 0);
}
// The stored mix gain plus kGainMinPosition gives the position, as for channel gain.
int MixPosition(const LUnitControl& m, Target t) {
    return m.GetMixGain(t.channel, t.index) + kGainMinPosition;
}
// Formats the mix position, so the text matches MixGainRange's ends.
std::string ShowMixGain(const LUnitControl& m, Target t) {
    return MixGainText(MixPosition(m, t));
}
// From the lowest position up to position 0's text; mix gain has no positions above that.
Range MixGainRange() {
    return ShownRange(Units::Db, MixGainText(kGainMinPosition), MixGainText(0));
}
// Number in dB, then the range test, then the mix entry rule turns the text into a position.
Parsed ParseMixGain(std::string_view text, const LUnitControl&, Target, std::string& why) {
    const auto db = ReadNumber(text, Units::Db, why);
    if (!db) return std::nullopt;
    if (!Within(*db, MixGainRange())) return Refuse(why, "out of range");
    if (auto p = DecideMixGainEntry(text, kNoPosition)) return Step(*p);
    return Refuse(why, "not a gain");
}
// The same position space as ParseMixGain returns.
Value CurrentMixGain(const LUnitControl& m, Target t) {
    return {MixPosition(m, t), {}};
}
// Subtracting kGainMinPosition undoes MixPosition before the value is stored.
void ApplyMixGain(LUnitControl& m, Target t, const Value& v) {
    m.SetMixGain(t.channel, t.index, static_cast<std::uint16_t>(v.step - kGainMinPosition));
}

// ---- Names, sources, interfaces, link groups, FIR ----
std::string ShowName(const LUnitControl& m, Target t) {
    // The model holds fixed-size name bytes; DecodeName turns them into text.
    const unit::Name name = m.GetChannelName(t.channel);
    return DecodeName(std::span<const std::uint8_t>(name));
}
// Each check in turn: every character must be valid UTF-8 and not a control character, the name
// code page must hold each character, and the encoded name must fit kNameSize bytes. The first
// failure gives the reason. Shared by the channel-name and FIR-name rows.
Parsed ParseName(std::string_view text, const LUnitControl&, Target, std::string& why) {
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = NextUtf8(text, i);
        // A character length of 0 means the bytes at `i` are no UTF-8; stopping here also keeps
        // the loop from never advancing.
        if (c.length == 0) return Refuse(why, "a byte that is no UTF-8");
        if (IsControlCharacter(c.code)) return Refuse(why, "a control character");
        i += c.length;
    }
    if (const std::string missing = FirstMissingCharacter(text); !missing.empty())
        return Refuse(why, "the processor cannot keep \"" + missing + "\"");
    if (auto longer = NameTooLong(text, unit::kNameSize, "a channel name"))
        return Refuse(why, *longer);
    const unit::Name field = NameField(text);
    // The step is unused (0); the whole fixed-size field, padding included, travels as bytes, so
    // it compares byte for byte with CurrentName.
    return Value{0, std::string(field.begin(), field.end())};
}
Value CurrentName(const LUnitControl& m, Target t) {
    // The full field, padding included, in the same form ParseName returns.
    const unit::Name name = m.GetChannelName(t.channel);
    return {0, std::string(name.begin(), name.end())};
}
// Starts from a zero-filled field, so every byte after the copied text is zero.
void ApplyName(LUnitControl& m, Target t, const Value& v) {
    unit::Name bytes{};
    // As the name dialog hands it over: the text up to its first zero byte.
    for (std::size_t k = 0; k < bytes.size() && k < v.bytes.size() && v.bytes[k] != '\0'; ++k)
        bytes[k] = static_cast<std::uint8_t>(v.bytes[k]);
    m.SetChannelName(t.channel, bytes);
}

// One bit per channel in a unit-wide source mask: 0 is "own", 1 is "sum".
std::string ShowSource(const LUnitControl& m, Target t) {
    return Word(kSources, (m.GetSourceMask() >> t.channel) & 1);
}
// Accepts "own" as 0 or "sum" as 1.
Parsed ParseSource(std::string_view text, const LUnitControl&, Target, std::string& why) {
    return ParseWord(text, kSources, why);
}
// The channel's source bit as 0 or 1.
Value CurrentSource(const LUnitControl& m, Target t) {
    return {(m.GetSourceMask() >> t.channel) & 1, {}};
}
// Hands the channel and the step to SetSourceMask.
void ApplySource(LUnitControl& m, Target t, const Value& v) {
    m.SetSourceMask(t.channel, static_cast<std::uint8_t>(v.step));
}

// Interfaces: the dialog's group (0 inputs, 1 outputs, 2 Dante) and pair.
int InterfaceGroup(Index index) {
    // Any index other than the input or output pair is taken as the Dante group.
    return index == Index::InputPair ? 0 : index == Index::OutputPair ? 1 : 2;
}
// An input pair's type is passed through as it is (three choices); an output pair's type and a
// Dante source are folded to 0 or 1.
int InterfaceValue(const LUnitControl& m, Index index, int pair) {
    switch (InterfaceGroup(index)) {
        case 0:
            // The raw input pair type, which indexes the three input words.
            return m.GetInputPairType(pair);
        case 1:
            return m.GetOutputPairType(pair) ? 1 : 0;
        default:
            return m.GetDanteOutputSource(pair) ? 1 : 0;
    }
}
template <Index I>
std::string ShowInterface(const LUnitControl& m, Target t) {
    const int v = InterfaceValue(m, I, t.index);
    if (I == Index::InputPair) return Word(kInputInterfaces, v);
    if (I == Index::OutputPair) return Word(kOutputInterfaces, v);
    return t.index == 0 ? Word(kDante12, v) : Word(kDante34, v);
}
template <Index I>
Parsed ParseInterface(std::string_view text, const LUnitControl&, Target t, std::string& why) {
    if (I == Index::InputPair) return ParseWord(text, kInputInterfaces, why);
    if (I == Index::OutputPair) return ParseWord(text, kOutputInterfaces, why);
    return t.index == 0 ? ParseWord(text, kDante12, why) : ParseWord(text, kDante34, why);
}
template <Index I>
Value CurrentInterface(const LUnitControl& m, Target t) {
    return {InterfaceValue(m, I, t.index), {}};
}
// The dialog sends its choice, urgent, and keeps no model value of it: the
// processor's image tells it when read back.
template <Index I>
void ApplyInterface(LUnitControl& m, Target t, const Value& v) {
    m.main.SendCmd(
        CM_MCS_CMD(m.main.GetDeviceId(), mcs::InterfaceType,
                   static_cast<std::uint8_t>(InterfaceGroup(I)), static_cast<std::uint8_t>(t.index),
                   static_cast<std::uint8_t>(v.step)),
        true);
}

// The input's FIR bypass word, shown as "on" or "off".
std::string ShowInputFirBypass(const LUnitControl& m, Target t) {
    return Word(kOnOff, m.GetInputFirBypass(t.channel));
}
// Any nonzero bypass word counts as 1.
Value CurrentInputFirBypass(const LUnitControl& m, Target t) {
    return {m.GetInputFirBypass(t.channel) ? 1 : 0, {}};
}
// Writes the step as the input's FIR bypass word.
void ApplyInputFirBypass(LUnitControl& m, Target t, const Value& v) {
    m.SetInputFirBypass(t.channel, static_cast<std::uint16_t>(v.step));
}

// ---- The test tone window ----
std::string ShowTestSignal(const LUnitControl& m, Target) {
    // Unit-wide: the stored signal word indexes kTestSignals.
    return Word(kTestSignals, m.GetTestSignalWord());
}
// Accepts one of the signal words; its index becomes the stored word.
Parsed ParseTestSignal(std::string_view text, const LUnitControl&, Target, std::string& why) {
    return ParseWord(text, kTestSignals, why);
}
// The stored signal word.
Value CurrentTestSignal(const LUnitControl& m, Target) {
    return {m.GetTestSignalWord(), {}};
}
// Goes through EditTestSignal rather than the model's setter.
void ApplyTestSignal(LUnitControl& m, Target, const Value& v) {
    EditTestSignal(m, v.step);
}
// The stored sine index picks a frequency word.
std::string ShowTestFreq(const LUnitControl& m, Target) {
    return Word(kTestSineFrequencies, m.GetTestSineIndex());
}
// Only a word of the frequency list is accepted, not a free number.
Parsed ParseTestFreq(std::string_view text, const LUnitControl&, Target, std::string& why) {
    return ParseWord(text, kTestSineFrequencies, why);
}
// The stored sine index.
Value CurrentTestFreq(const LUnitControl& m, Target) {
    return {m.GetTestSineIndex(), {}};
}
// Goes through EditTestSineIndex.
void ApplyTestFreq(LUnitControl& m, Target, const Value& v) {
    EditTestSineIndex(m, v.step);
}
// The level byte counts half-dB steps down from 0 dB, so 3 shows "-1.5dB".
std::string TestLevelText(int levelByte) {
    return FormatC("%.1fdB", -levelByte * 0.5);
}
// Formats the stored level byte.
std::string ShowTestLevel(const LUnitControl& m, Target) {
    return TestLevelText(m.GetTestLevel());
}
// The lowest end is kTestLevelSteps, the highest end is byte 0 ("0.0dB").
Range TestLevelRange() {
    return ShownRange(Units::Db, TestLevelText(kTestLevelSteps), TestLevelText(0));
}
// Number in dB, then the range test, then the conversion to a level byte.
Parsed ParseTestLevel(std::string_view text, const LUnitControl&, Target, std::string& why) {
    const auto db = ReadNumber(text, Units::Db, why);
    if (!db) return std::nullopt;
    if (!Within(*db, TestLevelRange())) return Refuse(why, "out of range");
    // Negating and doubling gives the level byte: "-1.5" gives 3, and "-1.3" gives 2.6, which
    // rounds to 3.
    return Step(int(std::lround(-*db * 2)));
}
// The stored level byte.
Value CurrentTestLevel(const LUnitControl& m, Target) {
    return {m.GetTestLevel(), {}};
}
// Goes through EditTestLevel.
void ApplyTestLevel(LUnitControl& m, Target, const Value& v) {
    EditTestLevel(m, v.step);
}

// ---- An output's FIR name ----
std::string ShowFirName(const LUnitControl& m, Target t) {
    const unit::Name name = m.GetFirName(t.channel);
    return DecodeName(std::span<const std::uint8_t>(name));
}
// The full field, in the same form ParseName returns.
Value CurrentFirName(const LUnitControl& m, Target t) {
    const unit::Name name = m.GetFirName(t.channel);
    return {0, std::string(name.begin(), name.end())};
}
// Unlike ApplyName this copies all bytes up to the field size, zeros included; a shorter value
// leaves the rest of the zero-filled field at zero.
void ApplyFirName(LUnitControl& m, Target t, const Value& v) {
    unit::Name bytes{};
    std::copy_n(v.bytes.begin(), std::min(v.bytes.size(), bytes.size()), bytes.begin());
    m.SetFirName(t.channel, bytes);
}

// ---- Blocks: what an undo restores in one packet ----
std::string_view KeyOf(const Part& p) {
    // The row key of the setting a part belongs to; the restore functions dispatch on it.
    return p.setting->row->key;
}

// Starts from the model's band and bypass, overlays each part by key and writes everything with
// one SetPeqBand. If two parts share a key, the later one wins, and keys that match none are
// skipped.
void RestorePeqBand(LUnitControl& m, Target t, std::span<const Part> parts) {
    PEQ_PARAM band = m.GetPeqBand(t.channel, t.index);
    bool bypass = m.GetPeqBandBypass(t.channel, t.index);
    for (const Part& p : parts) {
        const std::string_view key = KeyOf(p);
        const int v = p.value.step;
        if (key == "peq.#.type") band.type = static_cast<std::uint8_t>(v);
        if (key == "peq.#.freq") band.freq = static_cast<std::uint16_t>(v);
        if (key == "peq.#.gain") band.gain = static_cast<std::uint16_t>(v);
        if (key == "peq.#.q") band.q = static_cast<std::uint8_t>(v);
        if (key == "peq.#.bypass") bypass = v != 0;
    }
    m.SetPeqBand(t.channel, t.index, band, bypass);
}

// A key ending in ".slope" sets the slope and any other key sets the frequency of the chosen side;
// the whole record then goes out through one side setter.
template <bool HighPass>
void RestoreCut(LUnitControl& m, Target t, std::span<const Part> parts) {
    FIR_PARAM fir = m.GetFirParam(t.channel);
    for (const Part& p : parts) {
        const bool slope = KeyOf(p).ends_with(".slope");
        const int v = p.value.step;
        if (HighPass && slope) fir.hpSlope = static_cast<std::uint8_t>(v);
        if (HighPass && !slope) fir.hpFreq = static_cast<std::uint16_t>(v);
        if (!HighPass && slope) fir.lpSlope = static_cast<std::uint8_t>(v);
        if (!HighPass && !slope) fir.lpFreq = static_cast<std::uint16_t>(v);
    }
    if (HighPass) {
        m.SetHighPass(t.channel, fir);
    } else {
        m.SetLowPass(t.channel, fir);
    }
}

// The dynamics field a key names ("comp.sc.type" -> dynScType).
int DynKindOf(std::string_view key) {
    key.remove_prefix(key.find('.') + 1);
    if (key == "threshold") return dynThreshold;
    if (key == "attack") return dynAttack;
    if (key == "release") return dynRelease;
    if (key == "ratio") return dynRatio;
    if (key == "knee") return dynKnee;
    if (key == "sc.type") return dynScType;
    return dynScFreq;
}

// Reads the processor's record once, applies each part's field to the copy and writes it back in a
// single call.
template <DynProc P>
void RestoreDyn(LUnitControl& m, Target t, std::span<const Part> parts) {
    if (P == DynProc::comp) {
        COMP_PARAM comp = m.GetCompParam(t.channel);
        for (const Part& p : parts) ApplyCompField(comp, DynKindOf(KeyOf(p)), p.value.step);
        m.SetCompParam(t.channel, comp);
    } else if (P == DynProc::gate) {
        GATE_PARAM gate = m.GetGateParam(t.channel);
        for (const Part& p : parts) ApplyGateField(gate, DynKindOf(KeyOf(p)), p.value.step);
        m.SetGateParam(t.channel, gate);
    } else {
        LIMIT_PARAM limit = m.GetLimitParam(t.channel);
        for (const Part& p : parts) ApplyLimitField(limit, DynKindOf(KeyOf(p)), p.value.step);
        m.SetLimitParam(t.channel, limit);
    }
}

// An output's routes: the mask written, then one 0x3A with it.
void RestoreRoutes(LUnitControl& m, Target t, std::span<const Part> parts) {
    const std::size_t at = unit::RecordOffset(t.channel) + unit::kOutMixMask;
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
        const auto bit = static_cast<std::uint16_t>(1u << parts[k].setting->target.index);
        const std::uint16_t word = m.Word(at);
        m.SetWord(at, parts[k].value.step ? word | bit : word & ~bit);
    }
    if (!parts.empty())
        m.SetMatrix(t.channel, parts.back().setting->target.index, parts.back().value.step != 0);
}

// The FIR settings (type, window, cuts, taps) as the record held them, in one 0x4B.
void RestoreFirRecord(LUnitControl& m, Target t, std::span<const Part> parts) {
    FIR_PARAM fir = m.GetFirParam(t.channel);
    for (const Part& p : parts) {
        const std::string_view key = KeyOf(p);
        const int v = p.value.step;
        if (key == "fir.type") fir.firType = static_cast<std::uint8_t>(v);
        if (key == "fir.window") fir.window = static_cast<std::uint8_t>(v);
        if (key == "fir.lowcut") fir.lowCut = static_cast<std::uint16_t>(v);
        if (key == "fir.highcut") fir.highCut = static_cast<std::uint16_t>(v);
        if (key == "fir.taps") fir.taps = static_cast<std::uint16_t>(v);
    }
    m.SetFirSettings(t.channel, fir);
}

// The mode alone, without what the drop-down's rule does to a design.
void RestoreFirMode(LUnitControl& m, Target t, std::span<const Part> parts) {
    if (parts.empty()) return;
    FIR_PARAM fir = m.GetFirParam(t.channel);
    fir.mode = static_cast<std::uint16_t>(parts.front().value.step);
    m.SetFirParam(t.channel, fir);
    m.main.SendCmd(
        CM_MCS_CMD(m.main.GetDeviceId(), mcs::FilterMode, static_cast<std::uint8_t>(t.channel),
                   static_cast<std::uint8_t>(fir.mode)),
        true);
}

// Starts from the three current test-tone values, overlays those named by the parts, and restores
// all three together.
void RestoreTestToneParts(LUnitControl& m, Target, std::span<const Part> parts) {
    int signal = m.GetTestSignalWord(), sine = m.GetTestSineIndex(), level = m.GetTestLevel();
    for (const Part& p : parts) {
        const std::string_view key = KeyOf(p);
        if (key == "test.signal") signal = p.value.step;
        if (key == "test.freq") sine = p.value.step;
        if (key == "test.level") level = p.value.step;
    }
    RestoreTestTone(m, signal, sine, level);
}

// Each part becomes one press: its own setting's channel with its stored step. All presses go to
// EditLinkMasters in one call.
void RestoreLinks(LUnitControl& m, Target, std::span<const Part> parts) {
    std::vector<LinkPress> presses;
    for (const Part& p : parts) presses.push_back({p.setting->target.channel, p.value.step});
    EditLinkMasters(m, presses);
}

// The band block is the only one marked perIndex, since its restore works on the target's band
// index. The link block is the only one marked wholeUnit, since its restore ignores the target and
// takes each part's own channel.
constexpr Block kPeqBandBlock{.restore = RestorePeqBand, .perIndex = true};
constexpr Block kHighPassBlock{.restore = RestoreCut<true>};
constexpr Block kLowPassBlock{.restore = RestoreCut<false>};
constexpr Block kCompBlock{.restore = RestoreDyn<DynProc::comp>};
constexpr Block kGateBlock{.restore = RestoreDyn<DynProc::gate>};
constexpr Block kLimitBlock{.restore = RestoreDyn<DynProc::limit>};
constexpr Block kRoutesBlock{.restore = RestoreRoutes};
constexpr Block kFirRecordBlock{.restore = RestoreFirRecord};
constexpr Block kFirModeBlock{.restore = RestoreFirMode};
constexpr Block kTestToneBlock{.restore = RestoreTestToneParts};
constexpr Block kLinkBlock{.restore = RestoreLinks, .wholeUnit = true};

using namespace lockbits;
using rows::FirField;

// Fills a dynamics row's five functions from the templates above for one processor and field;
// through DynRangeOf, ratio and side-chain type get no range.
#define DYN(P, K)                                                                \
    .show = ShowDyn<P, K>, .parse = ParseDyn<P, K>, .current = CurrentDyn<P, K>, \
    .apply = ApplyDyn<P, K>, .range = DynRangeOf<P, K>()
// Fills an FIR row's functions, including its blocked test, from the rows helpers for one FIR
// field.
#define FIR(F)                                                                            \
    .show = rows::ShowFir<F>, .parse = rows::ParseFir<F>, .current = rows::CurrentFir<F>, \
    .apply = rows::ApplyFir<F>, .blocked = rows::BlockedFir<F>

// Shared by the FIR type, window, low-cut, high-cut and taps rows, which all take the same
// `together` apply and blocked test.
constexpr Together kFirDesignOk{.apply = rows::ApplyFirDesignParts,
                                .blocked = rows::BlockedFirDesign};

// Rows() returns this array in this order. In each row, show and current read the same model
// field, and parse hands apply the step space that current reports. Keys containing "#" have an
// index kind; `.field`, `.takes` and `.setter` are text for people. A `.takes` starting with a
// space follows range text that Takes puts in front of it.
constexpr Row kRows[] = {
    {.key = "delay.unit",
     .scope = Scope::Unit,
     .field = "delay display unit (1354)",
     .takes = "ms, m or ft",
     .setter = "SetDelayUnit",
     .lockInput = InDelay,
     .lockOutput = OutDelay,
     .show = ShowDelayUnit,
     .parse = ParseDelayUnit,
     .current = CurrentDelayUnit,
     .apply = ApplyDelayUnit,
     .words = WordsOf<kDelayUnits>},
    {.key = "interface.in.#",
     .scope = Scope::Unit,
     .index = Index::InputPair,
     .field = "input pair interface types (1356, 1357)",
     .takes = "Analog, AES/EBU or Dante",
     .setter = "0x5E (In/Out Select)",
     .lockInput = kMenuLock,
     .show = ShowInterface<Index::InputPair>,
     .parse = ParseInterface<Index::InputPair>,
     .current = CurrentInterface<Index::InputPair>,
     .apply = ApplyInterface<Index::InputPair>,
     .words = WordsOf<kInputInterfaces>},
    {.key = "interface.out.#",
     .scope = Scope::Unit,
     .index = Index::OutputPair,
     .field = "output pair interface bits (1358)",
     .takes = "Analog or AES/EBU",
     .setter = "0x5E (In/Out Select)",
     .lockInput = kMenuLock,
     .show = ShowInterface<Index::OutputPair>,
     .parse = ParseInterface<Index::OutputPair>,
     .current = CurrentInterface<Index::OutputPair>,
     .apply = ApplyInterface<Index::OutputPair>,
     .words = WordsOf<kOutputInterfaces>},
    {.key = "interface.dante.#",
     .scope = Scope::Unit,
     .index = Index::DantePair,
     .field = "Dante output sources (1359)",
     .takes = "Output1/2 or Output5/6 (dante.12), Output3/4 or Output7/8 (dante.34)",
     .setter = "0x5E (In/Out Select)",
     .lockInput = kMenuLock,
     .show = ShowInterface<Index::DantePair>,
     .parse = ParseInterface<Index::DantePair>,
     .current = CurrentInterface<Index::DantePair>,
     .apply = ApplyInterface<Index::DantePair>,
     .words = DanteWords},
    {.key = "test.signal",
     .scope = Scope::Unit,
     .field = "test signal word (1350)",
     .takes = "Analog Input, Pink Noise, White Noise or Sine Wave",
     .setter = "0x39 (Test Tone)",
     .lockInput = kMenuLock,
     .show = ShowTestSignal,
     .parse = ParseTestSignal,
     .current = CurrentTestSignal,
     .apply = ApplyTestSignal,
     .words = WordsOf<kTestSignals>,
     .block = &kTestToneBlock},
    {.key = "test.freq",
     .scope = Scope::Unit,
     .field = "test sine index (1352)",
     .takes = "20Hz, 25Hz, 31.5Hz .. 16KHz or 20KHz (the third-octave list)",
     .setter = "0x39 (Test Tone)",
     .lockInput = kMenuLock,
     .show = ShowTestFreq,
     .parse = ParseTestFreq,
     .current = CurrentTestFreq,
     .apply = ApplyTestFreq,
     .words = WordsOf<kTestSineFrequencies>,
     .block = &kTestToneBlock},
    {.key = "test.level",
     .scope = Scope::Unit,
     .field = "test level (1353)",
     .takes = " in half dB",
     .setter = "0x39 (Test Tone)",
     .lockInput = kMenuLock,
     .show = ShowTestLevel,
     .parse = ParseTestLevel,
     .current = CurrentTestLevel,
     .apply = ApplyTestLevel,
     .range = TestLevelRange,
     .block = &kTestToneBlock},
    {.key = "name",
     .scope = Scope::Channels,
     .field = "channel name (record 0..7)",
     .takes = "text of up to 8 bytes in the code page of names",
     .setter = "SetChannelName",
     .lockInput = kMenuLock,
     .show = ShowName,
     .parse = ParseName,
     .current = CurrentName,
     .apply = ApplyName},
    {.key = "source",
     .scope = Scope::Channels,
     .field = "source-sum mask (1228)",
     .takes = "own, or sum (the pair's sum)",
     .setter = "SetSourceMask",
     .lockInput = kMenuLock,
     .show = ShowSource,
     .parse = ParseSource,
     .current = CurrentSource,
     .apply = ApplySource,
     .words = WordsOf<kSources>},
    {.key = "link",
     .scope = Scope::Channels,
     .field = "LinkMask",
     .takes = "the master of its link group: a channel of its side, not above it, that is its own "
              "master",
     .setter = "Link Selection (Set)",
     .lockInput = kMenuLock,
     .show = rows::ShowLink,
     .parse = rows::ParseLink,
     .current = rows::CurrentLink,
     .apply = rows::ApplyLink,
     .block = &kLinkBlock},
    {.key = "gain",
     .scope = Scope::Channels,
     .field = "gain code",
     .setter = "SetGain",
     .lockInput = InGain,
     .lockOutput = OutGain,
     .show = ShowGain,
     .parse = ParseGain,
     .current = CurrentGain,
     .apply = ApplyGain,
     .range = GainRange},
    {.key = "polarity",
     .scope = Scope::Channels,
     .field = "polarity",
     .takes = "Normal or Inverse",
     .setter = "SetPolarity",
     .lockInput = InGain,
     .lockOutput = OutGain,
     .show = ShowPolarity,
     .parse = ParsePolarity,
     .current = CurrentPolarity,
     .apply = ApplyPolarity,
     .words = WordsOf<kPolarity>},
    {.key = "mute",
     .scope = Scope::Channels,
     .field = "mute words (1224, 1226)",
     .takes = "on or off",
     .setter = "SetMute",
     .show = ShowMute,
     .parse = ParseOnOff,
     .current = CurrentMute,
     .apply = ApplyMute,
     .words = WordsOf<kOnOff>},
    {.key = "delay",
     .scope = Scope::Channels,
     .field = "delay (samples at 96 kHz)",
     .takes = " (or m, ft): in the delay unit unless the value names one",
     .setter = "SetDelay",
     .lockInput = InDelay,
     .lockOutput = OutDelay,
     .show = ShowDelay,
     .parse = ParseDelay,
     .current = CurrentDelay,
     .apply = ApplyDelay,
     .range = DelayRange,
     .inDelayUnit = true},
    {.key = "eq.bypass",
     .scope = Scope::Channels,
     .field = "EQ-bypass words (1360, 1362)",
     .takes = "on or off",
     .setter = "SetEqBypass",
     .lockInput = InPeq,
     .lockOutput = OutPeq,
     .show = ShowEqBypass,
     .parse = ParseOnOff,
     .current = CurrentEqBypass,
     .apply = ApplyEqBypass,
     .onMastersPage = true,
     .words = WordsOf<kOnOff>},
    {.key = "peq.#.type",
     .scope = Scope::Channels,
     .index = Index::Band,
     .field = "PEQ band type",
     .takes = "Peak, Low Shelf, High Shelf, LP -6dB, LP -12dB, HP -6dB, HP -12dB, Allpass1, "
              "Allpass2, Bandpass or Bandstop",
     .setter = "SetPeqBand",
     .lockInput = InPeq,
     .lockOutput = OutPeq,
     .show = ShowPeqType,
     .parse = ParsePeqType,
     .current = CurrentPeqType,
     .apply = ApplyPeqType,
     .onMastersPage = true,
     .words = PeqTypeWords,
     .block = &kPeqBandBlock},
    {.key = "peq.#.freq",
     .scope = Scope::Channels,
     .index = Index::Band,
     .field = "PEQ band frequency index",
     .setter = "SetPeqBand",
     .lockInput = InPeq,
     .lockOutput = OutPeq,
     .show = ShowPeqFreq,
     .parse = ParsePeqFreq,
     .current = CurrentPeqFreq,
     .apply = ApplyPeqFreq,
     .onMastersPage = true,
     .range = FreqRange,
     .block = &kPeqBandBlock},
    {.key = "peq.#.gain",
     .scope = Scope::Channels,
     .index = Index::Band,
     .field = "PEQ band gain code",
     .setter = "SetPeqBand",
     .lockInput = InPeq,
     .lockOutput = OutPeq,
     .show = ShowPeqGain,
     .parse = ParsePeqGain,
     .current = CurrentPeqGain,
     .apply = ApplyPeqGain,
     .onMastersPage = true,
     .range = PeqGainRange,
     .block = &kPeqBandBlock},
    {.key = "peq.#.q",
     .scope = Scope::Channels,
     .index = Index::Band,
     .field = "PEQ band Q index",
     .setter = "SetPeqBand",
     .lockInput = InPeq,
     .lockOutput = OutPeq,
     .show = ShowPeqQ,
     .parse = ParsePeqQ,
     .current = CurrentPeqQ,
     .apply = ApplyPeqQ,
     .onMastersPage = true,
     .range = PeqQRange,
     .block = &kPeqBandBlock},
    {.key = "peq.#.bypass",
     .scope = Scope::Channels,
     .index = Index::Band,
     .field = "band-bypass masks (1230, 1238)",
     .takes = "on or off",
     .setter = "SetPeqBand",
     .lockInput = InPeq,
     .lockOutput = OutPeq,
     .show = ShowPeqBypass,
     .parse = ParseOnOff,
     .current = CurrentPeqBypass,
     .apply = ApplyPeqBypass,
     .onMastersPage = true,
     .words = WordsOf<kOnOff>,
     .block = &kPeqBandBlock},
    {.key = "gate.threshold",
     .scope = Scope::Inputs,
     .field = "GATE_PARAM threshold",
     .setter = "SetGateParam",
     .lockInput = InGate,
     DYN(DynProc::gate, dynThreshold),
     .block = &kGateBlock},
    {.key = "gate.attack",
     .scope = Scope::Inputs,
     .field = "GATE_PARAM attack",
     .setter = "SetGateParam",
     .lockInput = InGate,
     DYN(DynProc::gate, dynAttack),
     .block = &kGateBlock},
    {.key = "gate.release",
     .scope = Scope::Inputs,
     .field = "GATE_PARAM release",
     .setter = "SetGateParam",
     .lockInput = InGate,
     DYN(DynProc::gate, dynRelease),
     .block = &kGateBlock},
    {.key = "gate.ratio",
     .scope = Scope::Inputs,
     .field = "GATE_PARAM ratio",
     .takes = "1:1.0 to 1:20, or Max",
     .setter = "SetGateParam",
     .lockInput = InGate,
     DYN(DynProc::gate, dynRatio),
     .block = &kGateBlock},
    {.key = "comp.threshold",
     .scope = Scope::Inputs,
     .field = "COMP_PARAM threshold",
     .setter = "SetCompParam",
     .lockInput = InComp,
     DYN(DynProc::comp, dynThreshold),
     .block = &kCompBlock},
    {.key = "comp.attack",
     .scope = Scope::Inputs,
     .field = "COMP_PARAM attack",
     .setter = "SetCompParam",
     .lockInput = InComp,
     DYN(DynProc::comp, dynAttack),
     .block = &kCompBlock},
    {.key = "comp.release",
     .scope = Scope::Inputs,
     .field = "COMP_PARAM release",
     .setter = "SetCompParam",
     .lockInput = InComp,
     DYN(DynProc::comp, dynRelease),
     .block = &kCompBlock},
    {.key = "comp.ratio",
     .scope = Scope::Inputs,
     .field = "COMP_PARAM ratio",
     .takes = "1:1.0 to 1:20, or Limit",
     .setter = "SetCompParam",
     .lockInput = InComp,
     DYN(DynProc::comp, dynRatio),
     .block = &kCompBlock},
    {.key = "comp.knee",
     .scope = Scope::Inputs,
     .field = "COMP_PARAM knee",
     .setter = "SetCompParam",
     .lockInput = InComp,
     DYN(DynProc::comp, dynKnee),
     .block = &kCompBlock},
    {.key = "comp.sc.type",
     .scope = Scope::Inputs,
     .field = "COMP_PARAM side-chain type",
     .takes = "Bypass, LC-6, LC-12, HC-6, HC-12, 1.0, 2.0, 3.0, 5.0 or 10.0",
     .setter = "SetCompParam",
     .lockInput = InComp,
     DYN(DynProc::comp, dynScType),
     .block = &kCompBlock},
    {.key = "comp.sc.freq",
     .scope = Scope::Inputs,
     .field = "COMP_PARAM side-chain frequency",
     .setter = "SetCompParam",
     .lockInput = InComp,
     DYN(DynProc::comp, dynScFreq),
     .block = &kCompBlock},
    {.key = "fir.bypass",
     .scope = Scope::Inputs,
     .field = "input FIR bypass word",
     .takes = "on or off",
     .setter = "SetInputFirBypass",
     .lockInput = InPeq,
     .show = ShowInputFirBypass,
     .parse = ParseOnOff,
     .current = CurrentInputFirBypass,
     .apply = ApplyInputFirBypass,
     .onMastersPage = true,
     .words = WordsOf<kOnOff>},
    {.key = "hp.freq",
     .scope = Scope::Outputs,
     .field = "FIR_PARAM high-pass frequency index",
     .setter = "SetHighPass",
     .lockOutput = OutPeq,
     .show = ShowCutFreq<true>,
     .parse = ParseCutFreq,
     .current = CurrentCutFreq<true>,
     .apply = ApplyCutFreq<true>,
     .onMastersPage = true,
     .range = FreqRange,
     .block = &kHighPassBlock},
    {.key = "hp.slope",
     .scope = Scope::Outputs,
     .field = "FIR_PARAM high-pass slope code",
     .takes = "off, BW -6, BL -6, BW -12, BL -12, LR -12, BW -18, BL -18, BW -24, BL -24, LR -24, "
              "BW -30, BL -30, BW -36, BL -36, LR -36, BW -42, BL -42, BW -48, BL -48 or LR -48",
     .setter = "SetHighPass",
     .lockOutput = OutPeq,
     .show = ShowCutSlope<true>,
     .parse = ParseCutSlope,
     .current = CurrentCutSlope<true>,
     .apply = ApplyCutSlope<true>,
     .onMastersPage = true,
     .words = SlopeWords,
     .block = &kHighPassBlock},
    {.key = "lp.freq",
     .scope = Scope::Outputs,
     .field = "FIR_PARAM low-pass frequency index",
     .setter = "SetLowPass",
     .lockOutput = OutPeq,
     .show = ShowCutFreq<false>,
     .parse = ParseCutFreq,
     .current = CurrentCutFreq<false>,
     .apply = ApplyCutFreq<false>,
     .onMastersPage = true,
     .range = FreqRange,
     .block = &kLowPassBlock},
    {.key = "lp.slope",
     .scope = Scope::Outputs,
     .field = "FIR_PARAM low-pass slope code",
     .takes = "off, BW -6, BL -6, BW -12, BL -12, LR -12, BW -18, BL -18, BW -24, BL -24, LR -24, "
              "BW -30, BL -30, BW -36, BL -36, LR -36, BW -42, BL -42, BW -48, BL -48 or LR -48",
     .setter = "SetLowPass",
     .lockOutput = OutPeq,
     .show = ShowCutSlope<false>,
     .parse = ParseCutSlope,
     .current = CurrentCutSlope<false>,
     .apply = ApplyCutSlope<false>,
     .onMastersPage = true,
     .words = SlopeWords,
     .block = &kLowPassBlock},
    {.key = "limit.threshold",
     .scope = Scope::Outputs,
     .field = "LIMIT_PARAM threshold",
     .setter = "SetLimitParam",
     .lockOutput = OutLimit,
     DYN(DynProc::limit, dynThreshold),
     .block = &kLimitBlock},
    {.key = "limit.attack",
     .scope = Scope::Outputs,
     .field = "LIMIT_PARAM attack",
     .setter = "SetLimitParam",
     .lockOutput = OutLimit,
     DYN(DynProc::limit, dynAttack),
     .block = &kLimitBlock},
    {.key = "limit.release",
     .scope = Scope::Outputs,
     .field = "LIMIT_PARAM release",
     .setter = "SetLimitParam",
     .lockOutput = OutLimit,
     DYN(DynProc::limit, dynRelease),
     .block = &kLimitBlock},
    {.key = "limit.ratio",
     .scope = Scope::Outputs,
     .field = "LIMIT_PARAM ratio",
     .takes = "1:1.0 to 1:20, or Limit",
     .setter = "SetLimitParam",
     .lockOutput = OutLimit,
     DYN(DynProc::limit, dynRatio),
     .block = &kLimitBlock},
    {.key = "limit.knee",
     .scope = Scope::Outputs,
     .field = "LIMIT_PARAM knee",
     .setter = "SetLimitParam",
     .lockOutput = OutLimit,
     DYN(DynProc::limit, dynKnee),
     .block = &kLimitBlock},
    {.key = "mix.#",
     .scope = Scope::Outputs,
     .index = Index::Input,
     .field = "MixMask",
     .takes = "on or off",
     .setter = "SetMatrix",
     .lockInput = Matrix,
     .show = ShowRoute,
     .parse = ParseOnOff,
     .current = CurrentRoute,
     .apply = ApplyRoute,
     .words = WordsOf<kOnOff>,
     .block = &kRoutesBlock},
    {.key = "mix.#.gain",
     .scope = Scope::Outputs,
     .index = Index::Input,
     .field = "MixGain",
     .setter = "SetMixGain",
     .lockInput = Matrix,
     .show = ShowMixGain,
     .parse = ParseMixGain,
     .current = CurrentMixGain,
     .apply = ApplyMixGain,
     .range = MixGainRange},
    {.key = "fir.mode",
     .scope = Scope::Outputs,
     .field = "FIR_PARAM mode",
     .takes = "IIR, FIR or IIR + FIR",
     .setter = "0x4C (the mode drop-down)",
     .lockOutput = OutPeq,
     FIR(FirField::mode),
     .onMastersPage = true,
     .words = WordsOf<kModeItems>,
     .block = &kFirModeBlock},
    {.key = "fir.file",
     .scope = Scope::Channels,
     .field = "FIR coefficients, an input's FIR taps, an output's FIR_PARAM type and taps",
     .takes = "the coefficients as show prints them (COUNT:V0,V1,..., the zeros at the end left "
              "out; none for a designed output's empty memory), or the path of a coefficient file "
              "(CSV or text, up to 1024 values for an output, 2048 for an input), which the "
              "channel's File button loads",
     .setter = "File (the channel's coefficient file)",
     .lockInput = InPeq,
     .lockOutput = OutPeq,
     .show = rows::ShowFirFile,
     .parse = rows::ParseFirFile,
     .current = rows::CurrentFirFile,
     .apply = rows::ApplyFirFile,
     .blocked = rows::BlockedFirFile,
     .brief = rows::BriefFirFile},
    {.key = "fir.type",
     .scope = Scope::Outputs,
     .field = "FIR_PARAM FIR type",
     .takes = "BYPASS, LOW PASS, HIGH PASS, BAND PASS (the designer, in mode FIR) or FILE (the "
              "file column's bypass button raised, a file loaded in the window)",
     .setter = "SetFirSettings (OK, or the FIR bypass button)",
     .lockOutput = OutPeq,
     FIR(FirField::type),
     .onMastersPage = true,
     .words = rows::FirTypeWords,
     .together = &kFirDesignOk,
     .block = &kFirRecordBlock},
    {.key = "fir.window",
     .scope = Scope::Outputs,
     .field = "FIR_PARAM window",
     .takes = "RECT, BARTLETT, HANNING, HAMMING, BLACKMAN, SINE, SINC, NUTTALL, KAISER, BLACK-NU "
              "or HARRIS",
     .setter = "SetFirSettings (OK)",
     .lockOutput = OutPeq,
     FIR(FirField::window),
     .onMastersPage = true,
     .words = WordsOf<kFirWindowItems>,
     .together = &kFirDesignOk,
     .block = &kFirRecordBlock},
    {.key = "fir.lowcut",
     .scope = Scope::Outputs,
     .field = "FIR_PARAM low-cut index",
     .setter = "SetFirSettings (OK)",
     .lockOutput = OutPeq,
     FIR(FirField::lowCut),
     .onMastersPage = true,
     .together = &kFirDesignOk,
     .range = rows::CutRange<FirField::lowCut>,
     .block = &kFirRecordBlock},
    {.key = "fir.highcut",
     .scope = Scope::Outputs,
     .field = "FIR_PARAM high-cut index",
     .setter = "SetFirSettings (OK)",
     .lockOutput = OutPeq,
     FIR(FirField::highCut),
     .onMastersPage = true,
     .together = &kFirDesignOk,
     .range = rows::CutRange<FirField::highCut>,
     .block = &kFirRecordBlock},
    {.key = "fir.taps",
     .scope = Scope::Outputs,
     .field = "FIR_PARAM taps",
     .takes = "256 to 1024 in steps of 32 (a designed filter's length), or 0 to 1024 (a file "
              "filter's count)",
     .setter = "SetFirSettings (OK)",
     .lockOutput = OutPeq,
     FIR(FirField::taps),
     .onMastersPage = true,
     .together = &kFirDesignOk,
     .block = &kFirRecordBlock},
    {.key = "fir.name",
     .scope = Scope::Channels,
     .field = "FIR name (1254 + 8 x channel)",
     .takes = "text of up to 8 bytes in the code page of names",
     .setter = "SetFirName",
     .lockInput = InPeq,
     .lockOutput = OutPeq,
     .show = ShowFirName,
     .parse = ParseName,
     .current = CurrentFirName,
     .apply = ApplyFirName},
};

#undef DYN
#undef FIR

}  // namespace

// A view of the static table, valid for the program's life.
std::span<const Row> Rows() {
    return kRows;
}

// With a range, the range text comes first and `.takes` is appended: the test level row reads as
// its range text followed by " in half dB". A row with a range and no `.takes` gives the range
// text alone.
std::string Takes(const Row& row) {
    return row.range == nullptr ? row.takes : RangeText(row.range()) + row.takes;
}

// Recognises the coefficient-file row by its `current` function, not by its key.
bool InFirMemory(const Setting& setting) {
    return setting.row->current == rows::CurrentFirFile;
}

// Rows with a `brief` function give a short text in place of the full `show` text.
std::string Brief(const Setting& setting, const LUnitControl& model) {
    const Row& row = *setting.row;
    return row.brief ? row.brief(model, setting.target) : row.show(model, setting.target);
}

// Delay rows format both sample counts in the caller's `delayUnit`, so two models whose units
// differ are still compared in one unit. Other rows compare Brief texts.
Compared CompareShown(const Setting& setting, const LUnitControl& a, const LUnitControl& b,
                      int delayUnit) {
    const Row& row = *setting.row;
    if (row.inDelayUnit)
        return {DelayText(row.current(a, setting.target).step, delayUnit),
                DelayText(row.current(b, setting.target).step, delayUnit)};
    Compared shown{Brief(setting, a), Brief(setting, b)};
    // A brief text can be the same for two different values, so equal brief texts get the second
    // one marked as having other values.
    if (row.brief && shown.a == shown.b) shown.b += " (other values)";
    return shown;
}

// A row without a blocked test never blocks a value; otherwise its test returns the reason, if
// any.
std::optional<std::string> Blocked(const Setting& setting, const LUnitControl& model,
                                   const Value& value) {
    if (setting.row->blocked == nullptr) return std::nullopt;
    return setting.row->blocked(model, setting.target, value);
}

}  // namespace ostrel::settings
