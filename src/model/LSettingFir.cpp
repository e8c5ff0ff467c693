#include "LSettingFir.h"

#include <array>

#include "LBandEntry.h"
#include "LChannelName.h"
#include "LConvert.h"
#include "LPageItems.h"
#include "LSettingEdits.h"
#include "LSettingValues.h"

namespace ostrel::settings::rows {

namespace {

constexpr std::array<const char*, 5> kFirTypes = {"BYPASS", "LOW PASS", "HIGH PASS", "BAND PASS",
                                                  "FILE"};

Parsed Refuse(std::string& why, std::string reason) {
    why = std::move(reason);
    return std::nullopt;
}

template <std::size_t N>
Parsed Pick(std::string_view text, const std::array<const char*, N>& words, std::string& why) {
    if (auto k = FindWord(text, words)) return Value{*k, {}};
    std::string list;
    for (const char* w : words) list += (list.empty() ? "" : ", ") + Trim(w);
    return Refuse(why, "not one of " + list);
}

bool Designed(int type) {
    return type >= FIR_PARAM::kTypeLowPass && type <= FIR_PARAM::kTypeBandPass;
}

std::string CutText(int index) {
    return Trim(BandEntryText(BandEntry::cutFreq, index));
}

}  // namespace

// ---- Link groups ----
std::string ShowLink(const LUnitControl& m, Target t) {
    return ChannelName(LinkMasterOf(m, t.channel));
}
Parsed ParseLink(std::string_view text, const LUnitControl& m, Target t, std::string& why) {
    const auto master = ParseChannelName(text);
    if (!master || unit::IsInput(*master) != unit::IsInput(t.channel))
        return Refuse(why, "not a channel of its side");
    if (*master > t.channel) return Refuse(why, "a master is the lowest channel of its group");
    if (*master != t.channel && LinkMasterOf(m, *master) != *master)
        return Refuse(why, ChannelName(*master) + " is in the group of " +
                               ChannelName(LinkMasterOf(m, *master)));
    return Value{*master, {}};
}
Value CurrentLink(const LUnitControl& m, Target t) {
    return {LinkMasterOf(m, t.channel), {}};
}
void ApplyLink(LUnitControl& m, Target t, const Value& v) {
    EditLinkMaster(m, t.channel, v.step);
}

// ---- FIR of an output ----
template <FirField F>
std::string ShowFir(const LUnitControl& m, Target t) {
    const FIR_PARAM f = m.GetFirParam(t.channel);
    switch (F) {
        case FirField::mode:
            return f.mode < kModeItems.size() ? Trim(kModeItems[f.mode]) : std::to_string(f.mode);
        case FirField::type:
            return f.firType < kFirTypes.size() ? kFirTypes[f.firType] : std::to_string(f.firType);
        case FirField::window:
            return f.window < kFirWindowItems.size() ? Trim(kFirWindowItems[f.window])
                                                     : std::to_string(f.window);
        case FirField::lowCut:
            return CutText(f.lowCut);
        case FirField::highCut:
            return CutText(f.highCut);
        case FirField::taps:
            // A designed filter holds its length's item, the others a count.
            return std::to_string(
                Designed(f.firType) ? FirTapsOfItem(FirTapsItemOf(f.firType, f.taps)) : f.taps);
    }
    return {};
}

template <FirField F>
Parsed ParseFir(std::string_view text, const LUnitControl&, Target, std::string& why) {
    switch (F) {
        case FirField::mode:
            return Pick(text, kModeItems, why);
        case FirField::type:
            return Pick(text, kFirTypes, why);
        case FirField::window:
            return Pick(text, kFirWindowItems, why);
        case FirField::lowCut:
        case FirField::highCut: {
            const auto hz = ReadNumber(text, Units::Hz, why);
            if (!hz) return std::nullopt;
            const bool low = F == FirField::lowCut;
            const int index = FreqToIndex(*hz);
            const int lo = low ? kFirLowCutMin : kFirHighCutMin;
            const int hi = low ? kFirLowCutMax : kFirHighCutMax;
            if (*hz < 0 || index < lo || index > hi) return Refuse(why, "out of range");
            return Value{index, {}};
        }
        case FirField::taps: {
            const auto taps = ReadNumber(text, Units::None, why);
            if (!taps) return std::nullopt;
            for (int item = 0; item < kFirTapsItems; ++item)
                if (*taps == FirTapsOfItem(item)) return Value{item, {}};
            return Refuse(why, "not one of the lengths 256, 288 .. 1024");
        }
    }
    return std::nullopt;
}

template <FirField F>
Value CurrentFir(const LUnitControl& m, Target t) {
    const FIR_PARAM f = m.GetFirParam(t.channel);
    switch (F) {
        case FirField::mode:
            return {f.mode, {}};
        case FirField::type:
            return {f.firType, {}};
        case FirField::window:
            return {f.window, {}};
        case FirField::lowCut:
            return {f.lowCut, {}};
        case FirField::highCut:
            return {f.highCut, {}};
        case FirField::taps:
            return {FirTapsItemOf(f.firType, f.taps), {}};
    }
    return {};
}

template <FirField F>
void ApplyFir(LUnitControl& m, Target t, const Value& v) {
    const FIR_PARAM rec = m.GetFirParam(t.channel);
    if (F == FirField::mode) return EditFirMode(m, t.channel, v.step);
    // The file column's button switches between BYPASS and a file filter;
    // the designer reaches neither a file filter nor away from one, so a
    // change between a file and a design takes both, as in the window: OK
    // with BYPASS and the button raised, or the button pressed and OK.
    if (F == FirField::type && v.step == FIR_PARAM::kTypeFile) {
        if (Designed(rec.firType) && rec.mode == FIR_PARAM::kModeFir) {
            FIR_PARAM bypass = FirDesignOf(rec);
            bypass.firType = FIR_PARAM::kTypeBypass;
            ApplyFirDesign(m, t.channel, bypass);
        }
        return EditFirFileBypass(m, t.channel, false);
    }
    if (F == FirField::type && rec.firType == FIR_PARAM::kTypeFile) {
        EditFirFileBypass(m, t.channel, true);
        if (v.step == FIR_PARAM::kTypeBypass) return;
    }
    // The designer shows the record; one of its controls moves, then OK.
    FIR_PARAM design = FirDesignOf(m.GetFirParam(t.channel));
    if (F == FirField::type) design.firType = static_cast<std::uint8_t>(v.step);
    if (F == FirField::window) design.window = static_cast<std::uint8_t>(v.step);
    if (F == FirField::taps) design.taps = static_cast<std::uint16_t>(v.step);
    if (F == FirField::lowCut || F == FirField::highCut)
        MoveFirCut(design, F == FirField::lowCut, v.step);
    ApplyFirDesign(m, t.channel, design);
}

std::optional<std::string> FirBlocked(FirField field, const LUnitControl& m, Target t,
                                      const Value& v) {
    const FIR_PARAM f = m.GetFirParam(t.channel);
    const bool fir = f.mode == FIR_PARAM::kModeFir, iir = f.mode == FIR_PARAM::kModeIir;
    const bool file = f.firType == FIR_PARAM::kTypeFile;
    switch (field) {
        case FirField::mode:
            return std::nullopt;
        case FirField::type:
            // Mode FIR shows the designer and, but for a design, the file
            // column; IIR + FIR the file column alone, whose button pressed
            // is BYPASS (for any type but a file) and raised a file filter.
            if (fir) return std::nullopt;
            if (iir) return "the FIR filter is out of the signal path in mode IIR";
            if (v.step == FIR_PARAM::kTypeFile || (file && v.step == FIR_PARAM::kTypeBypass))
                return std::nullopt;
            return "the FIR designer works in mode FIR";
        case FirField::window:
        case FirField::taps:
            if (!fir) return "the FIR designer works in mode FIR";
            if (field == FirField::taps && !Designed(f.firType))
                return "the length of a designed filter (LOW PASS, HIGH PASS or BAND PASS)";
            if (file) return "a file filter runs: set fir.type=BYPASS first";
            return std::nullopt;
        case FirField::lowCut:
        case FirField::highCut: {
            if (!fir) return "the FIR designer works in mode FIR";
            const bool low = field == FirField::lowCut;
            const bool takes =
                f.firType == FIR_PARAM::kTypeBandPass ||
                f.firType == (low ? FIR_PARAM::kTypeHighPass : FIR_PARAM::kTypeLowPass);
            if (!takes)
                return low ? "a HIGH PASS or BAND PASS has a low cut"
                           : "a LOW PASS or BAND PASS has a high cut";
            return std::nullopt;
        }
    }
    return std::nullopt;
}

#define FIR_FIELD(F)                                                                          \
    template std::string ShowFir<F>(const LUnitControl&, Target);                             \
    template Parsed ParseFir<F>(std::string_view, const LUnitControl&, Target, std::string&); \
    template Value CurrentFir<F>(const LUnitControl&, Target);                                \
    template void ApplyFir<F>(LUnitControl&, Target, const Value&);
FIR_FIELD(FirField::mode)
FIR_FIELD(FirField::type)
FIR_FIELD(FirField::window)
FIR_FIELD(FirField::lowCut)
FIR_FIELD(FirField::highCut)
FIR_FIELD(FirField::taps)
#undef FIR_FIELD

}  // namespace ostrel::settings::rows
