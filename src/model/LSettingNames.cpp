// The names of the settings table: every setting spelled out in `show`
// order, the lookup of a name and of a family pattern.
#include <algorithm>
#include <map>

#include "LChannelName.h"
#include "LSettingTable.h"

namespace ostrel::settings {

namespace {

// The spellings of a row's index, in order.
std::vector<std::string> IndexNames(Index index, int channel) {
    // A row without an index still gets one spelling, an empty one, so it yields exactly one
    // setting. Band spellings run from 1 to the channel's band count, so different channels can
    // carry different numbers of band settings.
    switch (index) {
        case Index::None:
            return {""};
        case Index::Band: {
            std::vector<std::string> bands;
            for (int b = 1; b <= unit::BandCount(channel); ++b) bands.push_back(std::to_string(b));
            return bands;
        }
        case Index::Input:
            return {"A", "B", "C", "D"};
        case Index::InputPair:
            return {"AB", "CD"};
        case Index::OutputPair:
            return {"12", "34", "56", "78"};
        case Index::DantePair:
            return {"12", "34"};
    }
    return {};
}

// A channel of -1 stands for the unit itself. Only unit-scope rows are carried there.
bool Carries(Scope scope, int channel) {
    switch (scope) {
        case Scope::Unit:
            return channel < 0;
        case Scope::Inputs:
            return unit::IsInput(channel);
        case Scope::Outputs:
            return unit::IsOutput(channel);
        case Scope::Channels:
            return unit::IsChannel(channel);
    }
    return false;
}

// Only the first '#' takes the index. A key without one comes back unchanged, e.g. "a.#.b" with
// "3" gives "a.3.b".
std::string Spelled(const char* key, const std::string& index) {
    std::string name = key;
    if (const auto at = name.find('#'); at != std::string::npos) name.replace(at, 1, index);
    return name;
}

// The order is unit rows first, with no prefix, then each channel in turn, following Rows() and
// then the index spellings. A row without an index gets target index -1, the others the spelling's
// position k.
std::vector<Setting> Build() {
    std::vector<Setting> all;
    for (int channel = -1; channel < unit::kChannels; ++channel) {
        const std::string prefix = channel < 0 ? "" : ChannelName(channel) + ".";
        for (const Row& row : Rows()) {
            if (!Carries(row.scope, channel)) continue;
            const std::vector<std::string> indexes = IndexNames(row.index, channel);
            for (std::size_t k = 0; k < indexes.size(); ++k)
                all.push_back({&row,
                               {channel, row.index == Index::None ? -1 : int(k)},
                               prefix + Spelled(row.key, indexes[k])});
        }
    }
    return all;
}

// Splits at every dot, so "a..b" gives an empty middle part and a name without a dot gives one
// part.
std::vector<std::string_view> Parts(std::string_view name) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto dot = name.find('.');
        parts.push_back(name.substr(0, dot));
        if (dot == std::string_view::npos) return parts;
        name.remove_prefix(dot + 1);
    }
}

// A trailing "*" matches one or more remaining parts; any other "*" matches exactly one. For
// example, "out.3.*" matches "out.3.x" and "out.3.x.y" but not "out.3".
bool Matches(const std::vector<std::string_view>& pattern, const std::string& name) {
    const std::vector<std::string_view> parts = Parts(name);
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        const bool last = k + 1 == pattern.size();
        if (last && pattern[k] == "*") return parts.size() > k;
        if (k >= parts.size() || (pattern[k] != "*" && pattern[k] != parts[k])) return false;
    }
    return parts.size() == pattern.size();
}

}  // namespace

// Built on the first call and never changed afterwards, so the Setting pointers handed out by Find
// and Match stay valid.
const std::vector<Setting>& All() {
    static const std::vector<Setting> all = Build();
    return all;
}

bool InPresetFile(const Setting& setting) {
    const std::string_view key = setting.row->key;
    return key != "delay.unit" && key != "eq.bypass" && !key.starts_with("interface.") &&
           !key.starts_with("test.") && !setting.row->writeOnly;
}

// Unit-level settings lock only when both the input and output flag bytes carry the row's bits,
// and never when lockInput is 0. Outputs use the output flags only when the row has an output bit,
// and fall back to the input flags otherwise.
bool PanelLockHolds(const Setting& setting, std::span<const std::uint8_t, 3> flags) {
    const Row& row = *setting.row;
    if (row.lockInput == kMenuLock) return true;
    const int channel = setting.target.channel;
    if (!unit::IsChannel(channel))
        return row.lockInput != 0 && (flags[0] & row.lockInput) && (flags[1] & row.lockOutput);
    if (unit::IsInput(channel)) return (flags[0] & row.lockInput) != 0;
    if (row.lockOutput != 0) return (flags[1] & row.lockOutput) != 0;
    return (flags[0] & row.lockInput) != 0;
}

// The map is filled once from All(). std::less<> lets a string_view be looked up without building
// a string. If a name repeats, emplace keeps the first setting.
const Setting* Find(std::string_view name) {
    static const std::map<std::string, const Setting*, std::less<>> byName = [] {
        std::map<std::string, const Setting*, std::less<>> names;
        for (const Setting& s : All()) names.emplace(s.name, &s);
        return names;
    }();
    const auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

// A pattern without '*' is an exact lookup. On failure the result is empty and why says so.
std::vector<const Setting*> Match(std::string_view pattern, std::string& why) {
    std::vector<const Setting*> picked;
    if (pattern.find('*') == std::string_view::npos) {
        if (const Setting* s = Find(pattern))
            picked.push_back(s);
        else
            why = "no setting is called so";
        return picked;
    }
    // Every part must be non-empty and either free of '*' or exactly "*". So "in.*x.mute" and
    // "in..mute" are refused before any matching is done.
    const std::vector<std::string_view> parts = Parts(pattern);
    for (std::string_view part : parts)
        if (part.empty() || (part.find('*') != std::string_view::npos && part != "*")) {
            why = "a '*' stands for a whole part of a name (in.*.mute, out.3.*)";
            return picked;
        }
    // Matches come back in All()'s order, which is the show order.
    for (const Setting& s : All())
        if (Matches(parts, s.name)) picked.push_back(&s);
    if (picked.empty()) why = "no setting matches it";
    return picked;
}

// Builds a pattern for the row rather than a real name: N for a band or output, X for an input,
// and the pair spellings joined by '|'.
std::string KeyPattern(const Row& row) {
    std::string index;
    switch (row.index) {
        case Index::None:
            break;
        case Index::Band:
            index = "N";
            break;
        case Index::Input:
            index = "X";
            break;
        case Index::InputPair:
            index = "AB|CD";
            break;
        case Index::OutputPair:
            index = "12|34|56|78";
            break;
        case Index::DantePair:
            index = "12|34";
            break;
    }
    std::string key = Spelled(row.key, index);
    switch (row.scope) {
        case Scope::Unit:
            return key;
        case Scope::Inputs:
            return "in.X." + key;
        case Scope::Outputs:
            return "out.N." + key;
        case Scope::Channels:
            return "CH." + key;
    }
    return key;
}

}  // namespace ostrel::settings
