#include "LSettingTable.h"

#include <algorithm>
#include <array>
#include <climits>

#include "LBandEntry.h"
#include "LChannelEntry.h"
#include "LChannelName.h"
#include "LCmd.h"
#include "LConvert.h"
#include "LDynamics.h"
#include "LLanguage.h"
#include "LMixGainEntry.h"
#include "LNameCodec.h"
#include "LPageItems.h"
#include "LSettingEdits.h"
#include "LSettingFir.h"
#include "LSettingValues.h"
#include "LUtf8.h"

namespace ostrel::settings {

namespace {

// The box's unchanged test must never turn a value away here: `set` tells an
// unchanged value itself, so the entry rules meet a position no slider has.
constexpr int kNoPosition = INT_MIN;

using Parsed = std::optional<Value>;

Parsed Step(int step) {
    return Value{step, {}};
}
Parsed Refuse(std::string& why, std::string reason) {
    why = std::move(reason);
    return std::nullopt;
}

// ---- Words of the lists ----
constexpr std::array<const char*, 2> kOnOff = {"off", "on"};
constexpr std::array<const char*, 2> kPolarity = {"Normal", "Inverse"};
constexpr std::array<const char*, 3> kDelayUnits = {"ms", "m", "ft"};
constexpr std::array<const char*, 2> kSources = {"own", "sum"};
constexpr std::array<const char*, 3> kInputInterfaces = {"Analog", "AES/EBU", "Dante"};
constexpr std::array<const char*, 2> kOutputInterfaces = {"Analog", "AES/EBU"};
constexpr std::array<const char*, 2> kDante12 = {"Output1/2", "Output5/6"};
constexpr std::array<const char*, 2> kDante34 = {"Output3/4", "Output7/8"};
constexpr std::array<const char*, 11> kPeqTypeKeys = {
    "SID_EQ_TYPE0", "SID_EQ_TYPE1", "SID_EQ_TYPE2", "SID_EQ_TYPE3", "SID_EQ_TYPE4", "SID_EQ_TYPE5",
    "SID_EQ_TYPE6", "SID_EQ_TYPE7", "SID_EQ_TYPE8", "SID_EQ_TYPE9", "SID_EQ_TYPE10"};

// The English texts of the band types, as the window's editor shows them
// (the table's views are no terminated strings: kept as strings of their own).
std::array<const char*, 11> PeqTypeNames() {
    static const std::array<std::string, 11> texts = [] {
        std::array<std::string, 11> t;
        for (std::size_t k = 0; k < t.size(); ++k) t[k] = EnglishText(kPeqTypeKeys[k]);
        return t;
    }();
    std::array<const char*, 11> names{};
    for (std::size_t k = 0; k < names.size(); ++k) names[k] = texts[k].c_str();
    return names;
}
std::array<const char*, 21> SlopeNames() {
    std::array<const char*, 21> names{"off"};
    std::copy(kSlopeItems.begin(), kSlopeItems.end(), names.begin() + 1);
    return names;
}

template <std::size_t N>
std::string Word(const std::array<const char*, N>& words, int k) {
    return k >= 0 && std::size_t(k) < N ? words[std::size_t(k)] : std::to_string(k);
}
template <std::size_t N>
Parsed ParseWord(std::string_view text, const std::array<const char*, N>& words, std::string& why) {
    if (auto k = FindWord(text, words)) return Step(*k);
    std::string list;
    for (const char* w : words) list += std::string(list.empty() ? "" : ", ") + w;
    return Refuse(why, "not one of " + list);
}

int Side(int channel) {
    return unit::IsInput(channel) ? channel : channel - unit::kInputs;
}

// ---- Channel strip ----
int GainPosition(const LUnitControl& m, Target t) {
    return m.GetGain(t.channel) + kGainMinPosition;
}
std::string ShowGain(const LUnitControl& m, Target t) {
    return GainText(GainPosition(m, t));
}
Parsed ParseGain(std::string_view text, const LUnitControl&, Target, std::string& why) {
    const auto db = ReadNumber(text, Units::Db, why);
    if (!db) return std::nullopt;
    if (*db < -60 || *db > 12) return Refuse(why, "out of range");
    if (auto p = DecideGainEntry(text, kNoPosition)) return Step(*p);
    return Refuse(why, "not a gain");
}
Value CurrentGain(const LUnitControl& m, Target t) {
    return {GainPosition(m, t), {}};
}
void ApplyGain(LUnitControl& m, Target t, const Value& v) {
    m.SetGain(t.channel, static_cast<std::uint16_t>(GainCodeOfPosition(v.step)));
}

std::string ShowPolarity(const LUnitControl& m, Target t) {
    return Word(kPolarity, m.GetPolarity(t.channel));
}
Parsed ParsePolarity(std::string_view text, const LUnitControl&, Target, std::string& why) {
    return ParseWord(text, kPolarity, why);
}
Value CurrentPolarity(const LUnitControl& m, Target t) {
    return {m.GetPolarity(t.channel) ? 1 : 0, {}};
}
void ApplyPolarity(LUnitControl& m, Target t, const Value& v) {
    m.SetPolarity(t.channel, static_cast<std::uint16_t>(v.step));
}

Parsed ParseOnOff(std::string_view text, const LUnitControl&, Target, std::string& why) {
    return ParseWord(text, kOnOff, why);
}
std::string ShowMute(const LUnitControl& m, Target t) {
    return Word(kOnOff, m.GetMute(t.channel));
}
Value CurrentMute(const LUnitControl& m, Target t) {
    return {m.GetMute(t.channel) ? 1 : 0, {}};
}
void ApplyMute(LUnitControl& m, Target t, const Value& v) {
    m.SetMute(t.channel, static_cast<std::uint8_t>(v.step));
}

std::string ShowDelay(const LUnitControl& m, Target t) {
    return DelayText(m.GetDelay(t.channel), m.GetDelayUnit());
}
// In the unit the window shows, or in any of the three when the text names it.
Parsed ParseDelay(std::string_view text, const LUnitControl& m, Target, std::string& why) {
    int unit = m.GetDelayUnit() <= kDelayFeet ? int(m.GetDelayUnit()) : int(kDelayMs);
    std::optional<double> value;
    for (int u : {unit, int(kDelayMs), int(kDelayMeter), int(kDelayFeet)}) {
        std::string ignored;
        const Units units = u == kDelayMs      ? Units::Ms
                            : u == kDelayMeter ? Units::Metre
                                               : Units::Feet;
        value = ReadNumber(text, units, u == unit ? why : ignored);
        if (value) {
            unit = u;
            break;
        }
    }
    if (!value) return std::nullopt;
    if (*value < 0 || DelayToSamples(*value, unit) > kDelayMaxSamples)
        return Refuse(why, "out of range");
    if (auto p = DecideDelayEntry(text, unit, {kNoPosition, 0, kDelayMaxSamples})) return Step(*p);
    return Refuse(why, "not a delay");
}
Value CurrentDelay(const LUnitControl& m, Target t) {
    return {m.GetDelay(t.channel), {}};
}
void ApplyDelay(LUnitControl& m, Target t, const Value& v) {
    m.SetDelay(t.channel, static_cast<std::uint16_t>(v.step));
}

std::string ShowDelayUnit(const LUnitControl& m, Target) {
    return Word(kDelayUnits, m.GetDelayUnit());
}
Parsed ParseDelayUnit(std::string_view text, const LUnitControl&, Target, std::string& why) {
    return ParseWord(text, kDelayUnits, why);
}
Value CurrentDelayUnit(const LUnitControl& m, Target) {
    return {m.GetDelayUnit(), {}};
}
void ApplyDelayUnit(LUnitControl& m, Target, const Value& v) {
    m.SetDelayUnit(static_cast<std::uint8_t>(v.step));
}

std::string ShowEqBypass(const LUnitControl& m, Target t) {
    return Word(kOnOff, (m.GetEqBypassMask(t.channel) >> Side(t.channel)) & 1);
}
Value CurrentEqBypass(const LUnitControl& m, Target t) {
    return {(m.GetEqBypassMask(t.channel) >> Side(t.channel)) & 1, {}};
}
void ApplyEqBypass(LUnitControl& m, Target t, const Value& v) {
    SetEqBypass(m, t.channel, v.step != 0);
}

// ---- PEQ bands ----
PEQ_PARAM Band(const LUnitControl& m, Target t) {
    return m.GetPeqBand(t.channel, t.index);
}
Parsed ParseFrequency(std::string_view text, std::string& why) {
    const auto hz = ReadNumber(text, Units::Hz, why);
    if (!hz) return std::nullopt;
    const int index = FreqToIndex(*hz);
    if (index < 0 || index > 300) return Refuse(why, "out of range");
    return Step(index);
}
std::string ShowPeqFreq(const LUnitControl& m, Target t) {
    return BandEntryText(BandEntry::peqFreq, Band(m, t).freq);
}
Parsed ParsePeqFreq(std::string_view text, const LUnitControl&, Target, std::string& why) {
    if (!ParseFrequency(text, why)) return std::nullopt;
    if (auto p = DecideBandEntry(BandEntry::peqFreq, text, kNoPosition)) return Step(*p);
    return Refuse(why, "not a frequency");
}
Value CurrentPeqFreq(const LUnitControl& m, Target t) {
    return {Band(m, t).freq, {}};
}
void ApplyPeqFreq(LUnitControl& m, Target t, const Value& v) {
    EditPeqBand(m, t.channel, t.index, PeqField::freq, v.step);
}

std::string ShowPeqGain(const LUnitControl& m, Target t) {
    return BandEntryText(BandEntry::peqGain, Band(m, t).gain);
}
Parsed ParsePeqGain(std::string_view text, const LUnitControl&, Target, std::string& why) {
    const auto db = ReadNumber(text, Units::Db, why);
    if (!db) return std::nullopt;
    if (*db < -12 || *db > 12) return Refuse(why, "out of range");
    if (auto p = DecideBandEntry(BandEntry::peqGain, text, kNoPosition)) return Step(*p);
    return Refuse(why, "not a gain");
}
Value CurrentPeqGain(const LUnitControl& m, Target t) {
    return {Band(m, t).gain, {}};
}
void ApplyPeqGain(LUnitControl& m, Target t, const Value& v) {
    EditPeqBand(m, t.channel, t.index, PeqField::gain, v.step);
}

std::string ShowPeqQ(const LUnitControl& m, Target t) {
    return BandEntryText(BandEntry::peqQ, Band(m, t).q);
}
Parsed ParsePeqQ(std::string_view text, const LUnitControl&, Target, std::string& why) {
    const auto q = ReadNumber(text, Units::None, why);
    if (!q) return std::nullopt;
    const int index = QToIndex(*q);
    if (index < 0 || index > 100) return Refuse(why, "out of range");
    if (auto p = DecideBandEntry(BandEntry::peqQ, text, kNoPosition)) return Step(*p);
    return Refuse(why, "not a Q");
}
Value CurrentPeqQ(const LUnitControl& m, Target t) {
    return {Band(m, t).q, {}};
}
void ApplyPeqQ(LUnitControl& m, Target t, const Value& v) {
    EditPeqBand(m, t.channel, t.index, PeqField::q, v.step);
}

std::string ShowPeqType(const LUnitControl& m, Target t) {
    return Word(PeqTypeNames(), Band(m, t).type);
}
Parsed ParsePeqType(std::string_view text, const LUnitControl&, Target, std::string& why) {
    return ParseWord(text, PeqTypeNames(), why);
}
Value CurrentPeqType(const LUnitControl& m, Target t) {
    return {Band(m, t).type, {}};
}
void ApplyPeqType(LUnitControl& m, Target t, const Value& v) {
    EditPeqBand(m, t.channel, t.index, PeqField::type, v.step);
}

std::string ShowPeqBypass(const LUnitControl& m, Target t) {
    return Word(kOnOff, m.GetPeqBandBypass(t.channel, t.index));
}
Value CurrentPeqBypass(const LUnitControl& m, Target t) {
    return {m.GetPeqBandBypass(t.channel, t.index) ? 1 : 0, {}};
}
void ApplyPeqBypass(LUnitControl& m, Target t, const Value& v) {
    EditPeqBand(m, t.channel, t.index, PeqField::bypass, v.step);
}

// ---- Crossover ----
template <bool HighPass>
int CutFreq(const LUnitControl& m, Target t) {
    const FIR_PARAM f = m.GetFirParam(t.channel);
    return HighPass ? f.hpFreq : f.lpFreq;
}
template <bool HighPass>
int CutSlope(const LUnitControl& m, Target t) {
    const FIR_PARAM f = m.GetFirParam(t.channel);
    return HighPass ? f.hpSlope : f.lpSlope;
}
template <bool HighPass>
std::string ShowCutFreq(const LUnitControl& m, Target t) {
    return Trim(BandEntryText(BandEntry::cutFreq, CutFreq<HighPass>(m, t)));
}
Parsed ParseCutFreq(std::string_view text, const LUnitControl&, Target, std::string& why) {
    if (!ParseFrequency(text, why)) return std::nullopt;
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
DynEntry EntryKind(DynProc proc, int kind) {
    for (const DynEntryRow& r : DynEntryRows)
        if (r.proc == proc && r.field == kind) return r.kind;
    return DynEntry::threshold;
}
template <DynProc P, int K>
std::string ShowDyn(const LUnitControl& m, Target t) {
    return Trim(EntryText(EntryKind(P, K), DynPosition(m, P, t.channel, K)));
}
template <DynProc P, int K>
Parsed ParseDyn(std::string_view text, const LUnitControl&, Target, std::string& why) {
    const DynRange range = DynFieldRange(P, K);
    const DynEntry kind = EntryKind(P, K);
    double low = range.min, high = range.max;
    Units units = Units::None;
    switch (K) {
        case dynThreshold:
            units = Units::Db, low = range.min * 0.5, high = range.max * 0.5;
            break;
        case dynAttack:
        case dynRelease:
            units = Units::Ms, low = range.min + 1, high = range.max + 1;
            break;
        case dynKnee:
            units = Units::Db;
            break;
        case dynScFreq:
            if (!ParseFrequency(text, why)) return std::nullopt;
            break;
        case dynRatio: {
            // The box shows the last row as a word, which its rule does not read back.
            constexpr std::array<const char*, 2> kLast = {"Limit", "Max"};
            if (FindWord(text, kLast)) return Step(kRatioLimitIndex);
            break;
        }
        default:
            break;  // the side-chain type: the window's rule alone
    }
    if (units != Units::None) {
        const auto v = ReadNumber(text, units, why);
        if (!v) return std::nullopt;
        if (*v < low || *v > high) return Refuse(why, "out of range");
    }
    if (auto p = DecideEntry(kind, text, {kNoPosition, range.min, range.max}))
        return Step(std::clamp(*p, range.min, range.max));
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
    return Word(kOnOff, (m.GetMixMask(t.channel) >> t.index) & 1);
}
Value CurrentRoute(const LUnitControl& m, Target t) {
    return {(m.GetMixMask(t.channel) >> t.index) & 1, {}};
}
void ApplyRoute(LUnitControl& m, Target t, const Value& v) {
    m.SetMatrix(t.channel, t.index, v.step != 0);
}
int MixPosition(const LUnitControl& m, Target t) {
    return m.GetMixGain(t.channel, t.index) + kGainMinPosition;
}
std::string ShowMixGain(const LUnitControl& m, Target t) {
    return MixGainText(MixPosition(m, t));
}
Parsed ParseMixGain(std::string_view text, const LUnitControl&, Target, std::string& why) {
    const auto db = ReadNumber(text, Units::Db, why);
    if (!db) return std::nullopt;
    if (*db < -60 || *db > 0) return Refuse(why, "out of range");
    if (auto p = DecideMixGainEntry(text, kNoPosition)) return Step(*p);
    return Refuse(why, "not a gain");
}
Value CurrentMixGain(const LUnitControl& m, Target t) {
    return {MixPosition(m, t), {}};
}
void ApplyMixGain(LUnitControl& m, Target t, const Value& v) {
    m.SetMixGain(t.channel, t.index, static_cast<std::uint16_t>(v.step - kGainMinPosition));
}

// ---- Names, sources, interfaces, link groups, FIR ----
std::string ShowName(const LUnitControl& m, Target t) {
    const unit::Name name = m.GetChannelName(t.channel);
    return DecodeName(std::span<const std::uint8_t>(name));
}
Parsed ParseName(std::string_view text, const LUnitControl&, Target, std::string& why) {
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = NextUtf8(text, i);
        if (c.length == 0) return Refuse(why, "a byte that is no UTF-8");
        if (IsControlCharacter(c.code)) return Refuse(why, "a control character");
        i += c.length;
    }
    if (const std::string missing = FirstMissingCharacter(text); !missing.empty())
        return Refuse(why, "the processor cannot keep \"" + missing + "\"");
    const unit::Name field = NameField(text);
    if (DecodeName(std::span<const std::uint8_t>(field)) != text)
        return Refuse(why, "longer than the 8 bytes a channel name has");
    return Value{0, std::string(field.begin(), field.end())};
}
Value CurrentName(const LUnitControl& m, Target t) {
    const unit::Name name = m.GetChannelName(t.channel);
    return {0, std::string(name.begin(), name.end())};
}
void ApplyName(LUnitControl& m, Target t, const Value& v) {
    unit::Name bytes{};
    // As the name dialog hands it over: the text up to its first zero byte.
    for (std::size_t k = 0; k < bytes.size() && k < v.bytes.size() && v.bytes[k] != '\0'; ++k)
        bytes[k] = static_cast<std::uint8_t>(v.bytes[k]);
    m.SetChannelName(t.channel, bytes);
}

std::string ShowSource(const LUnitControl& m, Target t) {
    return Word(kSources, (m.GetSourceMask() >> t.channel) & 1);
}
Parsed ParseSource(std::string_view text, const LUnitControl&, Target, std::string& why) {
    return ParseWord(text, kSources, why);
}
Value CurrentSource(const LUnitControl& m, Target t) {
    return {(m.GetSourceMask() >> t.channel) & 1, {}};
}
void ApplySource(LUnitControl& m, Target t, const Value& v) {
    m.SetSourceMask(t.channel, static_cast<std::uint8_t>(v.step));
}

// Interfaces: the dialog's group (0 inputs, 1 outputs, 2 Dante) and pair.
int InterfaceGroup(Index index) {
    return index == Index::InputPair ? 0 : index == Index::OutputPair ? 1 : 2;
}
int InterfaceValue(const LUnitControl& m, Index index, int pair) {
    switch (InterfaceGroup(index)) {
        case 0:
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

std::string ShowInputFirBypass(const LUnitControl& m, Target t) {
    return Word(kOnOff, m.GetInputFirBypass(t.channel));
}
Value CurrentInputFirBypass(const LUnitControl& m, Target t) {
    return {m.GetInputFirBypass(t.channel) ? 1 : 0, {}};
}
void ApplyInputFirBypass(LUnitControl& m, Target t, const Value& v) {
    m.SetInputFirBypass(t.channel, static_cast<std::uint16_t>(v.step));
}

using namespace lockbits;
using rows::FirField;

#define DYN(P, K) ShowDyn<P, K>, ParseDyn<P, K>, CurrentDyn<P, K>, ApplyDyn<P, K>
#define FIR(F) rows::ShowFir<F>, rows::ParseFir<F>, rows::CurrentFir<F>, rows::ApplyFir<F>

constexpr Row kRows[] = {
    {"delay.unit", Scope::Unit, Index::None, "delay display unit (1354)", "ms, m or ft",
     "SetDelayUnit", InDelay, OutDelay, ShowDelayUnit, ParseDelayUnit, CurrentDelayUnit,
     ApplyDelayUnit},
    {"interface.in.#", Scope::Unit, Index::InputPair, "input pair interface types (1356, 1357)",
     "Analog, AES/EBU or Dante", "0x5E (In/Out Select)", kMenuLock, 0,
     ShowInterface<Index::InputPair>, ParseInterface<Index::InputPair>,
     CurrentInterface<Index::InputPair>, ApplyInterface<Index::InputPair>},
    {"interface.out.#", Scope::Unit, Index::OutputPair, "output pair interface bits (1358)",
     "Analog or AES/EBU", "0x5E (In/Out Select)", kMenuLock, 0, ShowInterface<Index::OutputPair>,
     ParseInterface<Index::OutputPair>, CurrentInterface<Index::OutputPair>,
     ApplyInterface<Index::OutputPair>},
    {"interface.dante.#", Scope::Unit, Index::DantePair, "Dante output sources (1359)",
     "Output1/2 or Output5/6 (dante.12), Output3/4 or Output7/8 (dante.34)", "0x5E (In/Out Select)",
     kMenuLock, 0, ShowInterface<Index::DantePair>, ParseInterface<Index::DantePair>,
     CurrentInterface<Index::DantePair>, ApplyInterface<Index::DantePair>},
    {"name", Scope::Channels, Index::None, "channel name (record 0..7)",
     "text of up to 8 bytes in the code page of names", "SetChannelName", kMenuLock, 0, ShowName,
     ParseName, CurrentName, ApplyName},
    {"source", Scope::Channels, Index::None, "source-sum mask (1228)",
     "own, or sum (the pair's sum)", "SetSourceMask", kMenuLock, 0, ShowSource, ParseSource,
     CurrentSource, ApplySource},
    {"link", Scope::Channels, Index::None, "LinkMask",
     "the master of its link group: a channel of its side, not above it, that is its own master",
     "Link Selection (Set)", kMenuLock, 0, rows::ShowLink, rows::ParseLink, rows::CurrentLink,
     rows::ApplyLink},
    {"gain", Scope::Channels, Index::None, "gain code", "-60 dB to +12 dB", "SetGain", InGain,
     OutGain, ShowGain, ParseGain, CurrentGain, ApplyGain},
    {"polarity", Scope::Channels, Index::None, "polarity", "Normal or Inverse", "SetPolarity",
     InGain, OutGain, ShowPolarity, ParsePolarity, CurrentPolarity, ApplyPolarity},
    {"mute", Scope::Channels, Index::None, "mute words (1224, 1226)", "on or off", "SetMute", 0, 0,
     ShowMute, ParseOnOff, CurrentMute, ApplyMute},
    {"delay", Scope::Channels, Index::None, "delay (samples at 96 kHz)",
     "0 to 680 ms (or m, ft): in the delay unit unless the value names one", "SetDelay", InDelay,
     OutDelay, ShowDelay, ParseDelay, CurrentDelay, ApplyDelay},
    {"eq.bypass", Scope::Channels, Index::None, "EQ-bypass words (1360, 1362)", "on or off",
     "SetEqBypass", InPeq, OutPeq, ShowEqBypass, ParseOnOff, CurrentEqBypass, ApplyEqBypass},
    {"peq.#.type", Scope::Channels, Index::Band, "PEQ band type",
     "Peak, Low Shelf, High Shelf, LP -6dB, LP -12dB, HP -6dB, HP -12dB, Allpass1, Allpass2, "
     "Bandpass or Bandstop",
     "SetPeqBand", InPeq, OutPeq, ShowPeqType, ParsePeqType, CurrentPeqType, ApplyPeqType},
    {"peq.#.freq", Scope::Channels, Index::Band, "PEQ band frequency index",
     "19.7 Hz to 20.2 kHz (Hz or kHz)", "SetPeqBand", InPeq, OutPeq, ShowPeqFreq, ParsePeqFreq,
     CurrentPeqFreq, ApplyPeqFreq},
    {"peq.#.gain", Scope::Channels, Index::Band, "PEQ band gain code", "-12 dB to +12 dB",
     "SetPeqBand", InPeq, OutPeq, ShowPeqGain, ParsePeqGain, CurrentPeqGain, ApplyPeqGain},
    {"peq.#.q", Scope::Channels, Index::Band, "PEQ band Q index", "Q 0.4 to 128", "SetPeqBand",
     InPeq, OutPeq, ShowPeqQ, ParsePeqQ, CurrentPeqQ, ApplyPeqQ},
    {"peq.#.bypass", Scope::Channels, Index::Band, "band-bypass masks (1230, 1238)", "on or off",
     "SetPeqBand", InPeq, OutPeq, ShowPeqBypass, ParseOnOff, CurrentPeqBypass, ApplyPeqBypass},
    {"gate.threshold", Scope::Inputs, Index::None, "GATE_PARAM threshold", "-90 dB to 0 dB",
     "SetGateParam", InGate, 0, DYN(DynProc::gate, dynThreshold)},
    {"gate.attack", Scope::Inputs, Index::None, "GATE_PARAM attack", "1 ms to 999 ms",
     "SetGateParam", InGate, 0, DYN(DynProc::gate, dynAttack)},
    {"gate.release", Scope::Inputs, Index::None, "GATE_PARAM release", "10 ms to 3000 ms",
     "SetGateParam", InGate, 0, DYN(DynProc::gate, dynRelease)},
    {"gate.ratio", Scope::Inputs, Index::None, "GATE_PARAM ratio", "1:1.0 to 1:20, or Max",
     "SetGateParam", InGate, 0, DYN(DynProc::gate, dynRatio)},
    {"comp.threshold", Scope::Inputs, Index::None, "COMP_PARAM threshold", "-90 dB to +20 dB",
     "SetCompParam", InComp, 0, DYN(DynProc::comp, dynThreshold)},
    {"comp.attack", Scope::Inputs, Index::None, "COMP_PARAM attack", "1 ms to 999 ms",
     "SetCompParam", InComp, 0, DYN(DynProc::comp, dynAttack)},
    {"comp.release", Scope::Inputs, Index::None, "COMP_PARAM release", "10 ms to 3000 ms",
     "SetCompParam", InComp, 0, DYN(DynProc::comp, dynRelease)},
    {"comp.ratio", Scope::Inputs, Index::None, "COMP_PARAM ratio", "1:1.0 to 1:20, or Limit",
     "SetCompParam", InComp, 0, DYN(DynProc::comp, dynRatio)},
    {"comp.knee", Scope::Inputs, Index::None, "COMP_PARAM knee", "0 dB to 12 dB", "SetCompParam",
     InComp, 0, DYN(DynProc::comp, dynKnee)},
    {"comp.sc.type", Scope::Inputs, Index::None, "COMP_PARAM side-chain type",
     "Bypass, LC-6, LC-12, HC-6, HC-12, 1.0, 2.0, 3.0, 5.0 or 10.0", "SetCompParam", InComp, 0,
     DYN(DynProc::comp, dynScType)},
    {"comp.sc.freq", Scope::Inputs, Index::None, "COMP_PARAM side-chain frequency",
     "19.7 Hz to 20.2 kHz (Hz or kHz)", "SetCompParam", InComp, 0, DYN(DynProc::comp, dynScFreq)},
    {"fir.bypass", Scope::Inputs, Index::None, "input FIR bypass word", "on or off",
     "SetInputFirBypass", InPeq, 0, ShowInputFirBypass, ParseOnOff, CurrentInputFirBypass,
     ApplyInputFirBypass},
    {"hp.freq", Scope::Outputs, Index::None, "FIR_PARAM high-pass frequency index",
     "19.7 Hz to 20.2 kHz (Hz or kHz)", "SetHighPass", 0, OutPeq, ShowCutFreq<true>, ParseCutFreq,
     CurrentCutFreq<true>, ApplyCutFreq<true>},
    {"hp.slope", Scope::Outputs, Index::None, "FIR_PARAM high-pass slope code",
     "off, or BW -6, BL -6, BW -12, ... LR -48", "SetHighPass", 0, OutPeq, ShowCutSlope<true>,
     ParseCutSlope, CurrentCutSlope<true>, ApplyCutSlope<true>},
    {"lp.freq", Scope::Outputs, Index::None, "FIR_PARAM low-pass frequency index",
     "19.7 Hz to 20.2 kHz (Hz or kHz)", "SetLowPass", 0, OutPeq, ShowCutFreq<false>, ParseCutFreq,
     CurrentCutFreq<false>, ApplyCutFreq<false>},
    {"lp.slope", Scope::Outputs, Index::None, "FIR_PARAM low-pass slope code",
     "off, or BW -6, BL -6, BW -12, ... LR -48", "SetLowPass", 0, OutPeq, ShowCutSlope<false>,
     ParseCutSlope, CurrentCutSlope<false>, ApplyCutSlope<false>},
    {"limit.threshold", Scope::Outputs, Index::None, "LIMIT_PARAM threshold", "-90 dB to +20 dB",
     "SetLimitParam", 0, OutLimit, DYN(DynProc::limit, dynThreshold)},
    {"limit.attack", Scope::Outputs, Index::None, "LIMIT_PARAM attack", "1 ms to 999 ms",
     "SetLimitParam", 0, OutLimit, DYN(DynProc::limit, dynAttack)},
    {"limit.release", Scope::Outputs, Index::None, "LIMIT_PARAM release", "10 ms to 3000 ms",
     "SetLimitParam", 0, OutLimit, DYN(DynProc::limit, dynRelease)},
    {"limit.ratio", Scope::Outputs, Index::None, "LIMIT_PARAM ratio", "1:1.0 to 1:20, or Limit",
     "SetLimitParam", 0, OutLimit, DYN(DynProc::limit, dynRatio)},
    {"limit.knee", Scope::Outputs, Index::None, "LIMIT_PARAM knee", "0 dB to 12 dB",
     "SetLimitParam", 0, OutLimit, DYN(DynProc::limit, dynKnee)},
    {"mix.#", Scope::Outputs, Index::Input, "MixMask", "on or off", "SetMatrix", Matrix, 0,
     ShowRoute, ParseOnOff, CurrentRoute, ApplyRoute},
    {"mix.#.gain", Scope::Outputs, Index::Input, "MixGain", "-60 dB to 0 dB", "SetMixGain", Matrix,
     0, ShowMixGain, ParseMixGain, CurrentMixGain, ApplyMixGain},
    {"fir.mode", Scope::Outputs, Index::None, "FIR_PARAM mode", "IIR, FIR or IIR + FIR",
     "0x4C (the mode drop-down)", 0, OutPeq, FIR(FirField::mode)},
    {"fir.type", Scope::Outputs, Index::None, "FIR_PARAM FIR type",
     "BYPASS, LOW PASS, HIGH PASS, BAND PASS (the designer, in mode FIR) or FILE (the file "
     "column's bypass button raised, a file loaded in the window)",
     "SetFirSettings (OK, or the FIR bypass button)", 0, OutPeq, FIR(FirField::type)},
    {"fir.window", Scope::Outputs, Index::None, "FIR_PARAM window",
     "RECT, BARTLETT, HANNING, HAMMING, BLACKMAN, SINE, SINC, NUTTALL, KAISER, BLACK-NU or HARRIS",
     "SetFirSettings (OK)", 0, OutPeq, FIR(FirField::window)},
    {"fir.lowcut", Scope::Outputs, Index::None, "FIR_PARAM low-cut index",
     "150.4 Hz to 19.70 kHz (Hz or kHz)", "SetFirSettings (OK)", 0, OutPeq, FIR(FirField::lowCut)},
    {"fir.highcut", Scope::Outputs, Index::None, "FIR_PARAM high-cut index",
     "153.9 Hz to 20.16 kHz (Hz or kHz)", "SetFirSettings (OK)", 0, OutPeq, FIR(FirField::highCut)},
    {"fir.taps", Scope::Outputs, Index::None, "FIR_PARAM taps",
     "256 to 1024 in steps of 32 (a designed filter's length)", "SetFirSettings (OK)", 0, OutPeq,
     FIR(FirField::taps)},
};

#undef DYN
#undef FIR

}  // namespace

std::span<const Row> Rows() {
    return kRows;
}

std::optional<std::string> Blocked(const Setting& setting, const LUnitControl& model,
                                   const Value& value) {
    static const std::pair<std::string_view, FirField> kFir[] = {
        {"fir.mode", FirField::mode},       {"fir.type", FirField::type},
        {"fir.window", FirField::window},   {"fir.lowcut", FirField::lowCut},
        {"fir.highcut", FirField::highCut}, {"fir.taps", FirField::taps}};
    if (!unit::IsOutput(setting.target.channel)) return std::nullopt;
    for (const auto& [key, field] : kFir)
        if (key == setting.row->key) return rows::FirBlocked(field, model, setting.target, value);
    return std::nullopt;
}

}  // namespace ostrel::settings
