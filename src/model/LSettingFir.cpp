#include "LSettingFir.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "LBandEntry.h"
#include "LChannelName.h"
#include "LConvert.h"
#include "LFirFile.h"
#include "LLanguage.h"
#include "LLinkGroups.h"
#include "LNameCodec.h"
#include "LPageItems.h"
#include "LPresetFile.h"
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

std::vector<std::string> FirTypeWords() {
    return {kFirTypes.begin(), kFirTypes.end()};
}

// ---- A channel's coefficients ----
namespace {

constexpr std::string_view kNoCoefficients = "none";

std::vector<float> HeldCoefficients(const LUnitControl& m, int channel) {
    const std::span<const float> all = FirCoefficients(m, channel);
    const auto count =
        std::min<std::size_t>(std::size_t(FirCoefficientCount(m, channel)), all.size());
    return {all.begin(), all.begin() + std::ptrdiff_t(count)};
}

// Whether a value is one the File button loads (it carries the file's name).
bool Named(const Value& v) {
    return v.step > 0 && v.bytes.size() == unit::kNameSize + std::size_t(v.step) * sizeof(float);
}

// Whether a text is in the form of coefficients given as values: digits,
// then a colon.
bool InlineForm(std::string_view text) {
    const std::size_t colon = text.find(':');
    return colon != std::string_view::npos && colon > 0 &&
           std::all_of(text.begin(), text.begin() + std::ptrdiff_t(colon),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// "23:0.5,0.25": the count, then the values but the zeros that end them (one
// at least), each the shortest text that reads back to the same float.
std::optional<std::vector<float>> InlineCoefficients(std::string_view text, int channel,
                                                     bool& inlined, std::string& why) {
    inlined = InlineForm(text);
    if (!inlined) return std::nullopt;
    const std::size_t colon = text.find(':');
    int count = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + colon, count);
    const int capacity = int(unit::IsInput(channel) ? kInputFirMaxTaps : kOutputFirMaxTaps);
    if (ec != std::errc() || end != text.data() + colon || count < 1 || count > capacity) {
        why = "not a count of 1 to " + std::to_string(capacity) + " taps before the colon";
        return std::nullopt;
    }
    std::vector<float> values;
    std::string_view rest = text.substr(colon + 1);
    for (;;) {
        const std::size_t comma = rest.find(',');
        const std::string_view token = rest.substr(0, comma);
        float v = 0;
        const auto [at, err] = std::from_chars(token.data(), token.data() + token.size(), v);
        if (token.empty() || err != std::errc() || at != token.data() + token.size()) {
            // (Appended piece by piece: GCC 12 warns falsely on a + chain here.)
            why = token.empty() ? "a coefficient missing between the commas" : "'";
            if (!token.empty()) why.append(token).append("' is not a coefficient");
            return std::nullopt;
        }
        if (!IsAcceptableFirCoefficient(v)) {
            why = "a coefficient beyond -50 .. 50";
            return std::nullopt;
        }
        values.push_back(v);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (int(values.size()) > count) {
        why = "more coefficients than the " + std::to_string(count) + " taps";
        return std::nullopt;
    }
    values.resize(std::size_t(count), 0.0f);
    return values;
}

}  // namespace

std::string ShowFirFile(const LUnitControl& m, Target t) {
    const std::vector<float> values = HeldCoefficients(m, t.channel);
    if (values.empty()) return std::string(kNoCoefficients);
    std::size_t shown = values.size();
    while (shown > 1 && values[shown - 1] == 0.0f) --shown;
    std::string text = std::to_string(values.size()) + ":";
    char number[32];
    for (std::size_t k = 0; k < shown; ++k) {
        const auto [end, ec] = std::to_chars(number, number + sizeof number, values[k]);
        if (k > 0) text += ',';
        text.append(number, ec == std::errc() ? end : number);
    }
    return text;
}

std::string BriefFirFile(const LUnitControl& m, Target t) {
    const std::vector<float> values = HeldCoefficients(m, t.channel);
    if (values.empty()) return std::string(kNoCoefficients);
    return std::to_string(values.size()) + " taps" +
           (IsUnitImpulse(values) ? ", unit impulse" : "");
}

Parsed ParseFirFile(std::string_view text, const LUnitControl&, Target t, std::string& why) {
    if (FindWord(text, std::array<const char*, 1>{kNoCoefficients.data()})) return Value{0, {}};
    bool inlined = false;
    if (auto values = InlineCoefficients(text, t.channel, inlined, why))
        return FirFileValue(*values);
    if (inlined) return std::nullopt;
    const std::string path(text);
    BSTM bytes;
    int error = 0;
    const FileReadStatus status = ReadRegularFile(path, 0, kFirFileMaxBytes, bytes, &error);
    if (status == FileReadStatus::CannotOpen)
        return Refuse(why, "cannot read " + path + ": " + FileReadReason(error));
    const FirFileContents contents =
        status == FileReadStatus::Ok
            ? ReadFirCoefficientFile(
                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                  unit::IsInput(t.channel))
            : FirFileContents{{}, FirFileError::coefficient};
    if (contents.error != FirFileError::none)
        return Refuse(why, EnglishText(FirFileMessage(contents.error)));
    // As the File button names the filter: the file's name without its
    // folder and last extension, cut to the 8 bytes of a name.
    std::string stem = std::filesystem::path(path).stem().string();
    return FirFileValue(contents.values, NameField(stem));
}
Value CurrentFirFile(const LUnitControl& m, Target t) {
    return FirFileValue(HeldCoefficients(m, t.channel));
}
void ApplyFirFile(LUnitControl& m, Target t, const Value& v) {
    const bool input = unit::IsInput(t.channel);
    const int capacity = int(input ? kInputFirMaxTaps : kOutputFirMaxTaps);
    if (v.step < 0 || v.step > capacity) return;
    const bool named = Named(v);
    if (!named && v.bytes.size() != std::size_t(v.step) * sizeof(float)) return;
    std::vector<float> values(std::size_t(v.step));
    // "none" holds no value: nothing to copy (nor a null source to copy from).
    if (!values.empty())
        std::memcpy(values.data(), v.bytes.data() + (named ? unit::kNameSize : 0),
                    values.size() * sizeof(float));
    if (!named) return RestoreFirCoefficients(m, t.channel, values);
    unit::Name name{};
    std::copy_n(v.bytes.begin(), name.size(), name.begin());
    // The File button of the page a linked member shows: its master's.
    const int page = PageChannelOf(m, t.channel);
    if (input) return LoadInputFirFile(m, page, values, name);
    LoadOutputFirFile(m, page, values, name);
}
// A file loaded: an input's File button is always there, an output's stands
// in the file column (mode IIR + FIR, or mode FIR beside a designer that runs
// no design). Coefficients put back as the channel held them are a value
// kept, as a preset file keeps them: taken in any state.
std::optional<std::string> BlockedFirFile(const LUnitControl& m, Target t, const Value& v) {
    if (unit::IsInput(t.channel) || !Named(v)) return std::nullopt;
    const FIR_PARAM f = m.GetFirParam(PageChannelOf(m, t.channel));
    if (f.mode == FIR_PARAM::kModeIir)
        return "the FIR filter is out of the signal path in mode IIR";
    if (f.mode == FIR_PARAM::kModeFir && Designed(f.firType))
        return "a designed filter runs: set fir.type=BYPASS first";
    return std::nullopt;
}

// ---- The designer's OK ----
void ApplyFirDesignParts(LUnitControl& m, int channel, std::span<const Part> parts) {
    FIR_PARAM design = FirDesignOf(m.GetFirParam(channel));
    std::optional<int> taps;
    for (const Part& p : parts) {
        const std::string_view key = p.setting->row->key;
        const auto step = static_cast<std::uint16_t>(p.value.step);
        if (key == "fir.type") design.firType = static_cast<std::uint8_t>(step);
        if (key == "fir.window") design.window = static_cast<std::uint8_t>(step);
        if (key == "fir.lowcut") design.lowCut = step;
        if (key == "fir.highcut") design.highCut = step;
        if (key == "fir.taps") taps = p.value.step;
    }
    // As the row holds it: a designed filter's taps are the list's item,
    // BYPASS's a count (the designer's OK gives none and keeps the old one).
    const bool bypass = design.firType == FIR_PARAM::kTypeBypass;
    if (taps && !bypass) design.taps = static_cast<std::uint16_t>(*taps);
    ApplyFirDesign(m, channel, design, bypass ? taps : std::nullopt);
}

// The designer is there in mode FIR while no file filter runs.
std::optional<std::string> BlockedFirDesign(const LUnitControl& m, int channel) {
    const FIR_PARAM f = m.GetFirParam(channel);
    if (f.mode != FIR_PARAM::kModeFir) return "the FIR designer works in mode FIR";
    if (f.firType == FIR_PARAM::kTypeFile) return "a file filter runs: set fir.type=BYPASS first";
    return std::nullopt;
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
Range CutRange() {
    const bool low = F == FirField::lowCut;
    return ShownRange(Units::Hz, CutText(low ? kFirLowCutMin : kFirHighCutMin),
                      CutText(low ? kFirLowCutMax : kFirHighCutMax));
}
template Range CutRange<FirField::lowCut>();
template Range CutRange<FirField::highCut>();

template <FirField F>
Parsed ParseFir(std::string_view text, const LUnitControl& m, Target t, std::string& why) {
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
            if (!Within(*hz, CutRange<F>())) return Refuse(why, "out of range");
            return Value{FreqToIndex(*hz), {}};
        }
        case FirField::taps: {
            // A designed filter takes a length of the designer's list; a file
            // filter (or BYPASS, which keeps the last filter's count) runs as
            // many of its coefficients as its count says.
            const auto taps = ReadNumber(text, Units::None, why);
            if (!taps) return std::nullopt;
            if (!Designed(m.GetFirParam(t.channel).firType)) {
                if (*taps != double(int(*taps)) || *taps < 0 || *taps > kOutputFirMaxTaps)
                    return Refuse(why, "not a count of 0 to 1024 taps");
                return Value{int(*taps), {}};
            }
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
            // A designed filter's item of the list, a file filter's count.
            return {Designed(f.firType) ? FirTapsItemOf(f.firType, f.taps) : f.taps, {}};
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
    // A file filter's count: the settings as the designer's OK sends them.
    if (F == FirField::taps && !Designed(rec.firType)) {
        FIR_PARAM count = rec;
        count.taps = static_cast<std::uint16_t>(v.step);
        return m.SetFirSettings(t.channel, count);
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

template <FirField field>
std::optional<std::string> BlockedFir(const LUnitControl& m, Target t, const Value& v) {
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
        case FirField::taps:
            // A file filter's count has no control: taken in any mode.
            if (!Designed(f.firType)) return std::nullopt;
            [[fallthrough]];
        case FirField::window:
            if (!fir) return "the FIR designer works in mode FIR";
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
    template void ApplyFir<F>(LUnitControl&, Target, const Value&);                           \
    template std::optional<std::string> BlockedFir<F>(const LUnitControl&, Target, const Value&);
FIR_FIELD(FirField::mode)
FIR_FIELD(FirField::type)
FIR_FIELD(FirField::window)
FIR_FIELD(FirField::lowCut)
FIR_FIELD(FirField::highCut)
FIR_FIELD(FirField::taps)
#undef FIR_FIELD

}  // namespace ostrel::settings::rows

namespace ostrel::settings {

Value FirFileValue(std::span<const float> values, const unit::Name& name) {
    Value v{static_cast<int>(values.size()), std::string(name.begin(), name.end())};
    v.bytes.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
    return v;
}

bool IsCoefficientText(std::string_view text) {
    return rows::InlineForm(text) ||
           FindWord(text, std::array<const char*, 1>{rows::kNoCoefficients.data()});
}

Value FirFileValue(std::span<const float> values) {
    Value v{static_cast<int>(values.size()), {}};
    v.bytes.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
    return v;
}

}  // namespace ostrel::settings
