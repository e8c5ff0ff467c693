/*
 * Reads the owner's profile from a processor's configuration section and, at run time, tells who a
 * caller is. TakeOwnerKey takes one key at a time into a profile made at the section's first owner
 * key. FinishOwnerProfile then checks the profile and fills in what was not given. ReadOwnerTokens
 * later reads each token from its file, and OwnerProfilesProblem refuses profiles whose limits
 * could be got round. IdentifyCaller matches a request's token against the installer's and then
 * the owners', and ProfileFor turns that caller into one processor's profile.
 */
#include "LOwnerProfile.h"

#include <algorithm>

#include "LApi.h"
#include "LChannelName.h"
#include "LDeviceText.h"
#include "LProcessor.h"
#include "LQuietServices.h"
#include "LSettingTable.h"
#include "LUnitControl.h"

namespace ostrel::service {

namespace {

constexpr std::string_view kPrefix = "owner-";
constexpr std::size_t kNameChars = 32;  // a name on the owner's page

// Splits on spaces, commas and tabs, dropping empty pieces; the space appended to the value
// flushes the last word. Example: "1 2,,5-7" gives "1", "2" and "5-7".
std::vector<std::string> Words(const std::string& value) {
    std::vector<std::string> out;
    std::string word;
    for (const char c : value + " ") {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!word.empty()) out.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    return out;
}

// Each word is a preset N or a range N-M, both 1..30, with M not below N: "5-7" shows 5, 6 and 7,
// and "7-5" is refused. The set is cleared first, so a repeated key replaces the one before, and a
// value with no words fails. Bit 0 is never set.
bool TakePresets(OwnerProfile& p, const std::string& value, std::string& error) {
    p.presets.reset();
    p.presetsGiven = true;
    for (const std::string& w : Words(value)) {
        const auto dash = w.find('-');
        const auto first = device::ParseNumber(std::string_view(w).substr(0, dash), 1, 30);
        const auto last = dash == std::string::npos
                              ? first
                              : device::ParseNumber(std::string_view(w).substr(dash + 1), 1, 30);
        if (!first || !last || *last < *first) {
            error = "owner-presets: '" + w + "' is no preset 1..30 or range N-M of them";
            return false;
        }
        for (int n = *first; n <= *last; ++n) p.presets.set(std::size_t(n));
    }
    if (p.presets.none()) error = "owner-presets names no preset";
    return p.presets.any();
}

// As TakePresets does: a repeated key replaces the one before, every word must name a channel, and
// an empty list fails.
bool TakeChannels(OwnerProfile& p, const std::string& value, std::string& error) {
    p.channels.reset();
    p.channelsGiven = true;
    for (const std::string& w : Words(value)) {
        const auto c = ParseChannelName(w);
        if (!c) {
            error = "owner-channels: '" + w + "' is no channel (in.A..in.D, out.1..out.8)";
            return false;
        }
        p.channels.set(std::size_t(*c));
    }
    if (p.channels.none()) error = "owner-channels names no channel";
    return p.channels.any();
}

// Counts UTF-8 code points by counting every byte that is not a continuation byte (10xxxxxx).
// Example: "Bär" is four bytes and three characters.
std::size_t Characters(std::string_view utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

bool TakeName(OwnerProfile& p, int channel, const std::string& value, std::string& error) {
    const std::string key = "owner-name." + ChannelName(channel);
    if (!device::FirstControlCharacter(value).empty() || !device::FirstStrayByte(value).empty()) {
        error = key + ": a name is text, without control characters";
        return false;
    }
    // The 1..32 limit counts characters, not bytes. Control characters and stray bytes have
    // already been refused above.
    if (value.empty() || Characters(value) > kNameChars) {
        error = key + ": a name is 1.." + std::to_string(kNameChars) + " characters";
        return false;
    }
    p.names[std::size_t(channel)] = value;
    return true;
}

bool TakeGainMax(OwnerProfile& p, int channel, const std::string& value, std::string& error) {
    const std::string name = ChannelName(channel) + ".gain";
    const settings::Setting* s = settings::Find(name);
    LQuietServices quiet;
    LUnitControl model{quiet};
    std::string why;
    // The value is parsed by the same table row that reads `ostrel set CHANNEL.gain=`, against a
    // throwaway model with quiet services, so the limit accepts what that command accepts. What is
    // kept is the gain position (step), not the text.
    const auto v = s ? s->row->parse(value, model, s->target, why) : std::nullopt;
    if (!v) {
        error = "owner-gain-max." + ChannelName(channel) + ": '" + value +
                "' is no gain as `ostrel set " + name + "=` takes it (" + why + ")";
        return false;
    }
    p.gainMax[std::size_t(channel)] = v->step;
    return true;
}

}  // namespace

bool IsOwnerKey(std::string_view key) {
    return key.starts_with(kPrefix);
}

bool TakeOwnerKey(std::shared_ptr<OwnerProfile>& profile, const std::string& key,
                  const std::string& value, std::string& error) {
    if (!profile) profile = std::make_shared<OwnerProfile>();
    OwnerProfile& p = *profile;
    if (key == "owner-token-file") {
        if (value.empty()) {
            error = "owner-token-file names the owner's token file";
            return false;
        }
        p.tokenFile = value;
        return true;
    }
    if (key == "owner-presets") return TakePresets(p, value, error);
    if (key == "owner-channels") return TakeChannels(p, value, error);
    // Example: "owner-gain-max.out.1" matches the second prefix, "out.1" is parsed as the channel,
    // and the value goes to TakeGainMax.
    for (const std::string_view kind : {"owner-name.", "owner-gain-max."}) {
        if (!key.starts_with(kind)) continue;
        const auto channel = ParseChannelName(std::string_view(key).substr(kind.size()));
        if (!channel) {
            error = "'" + key + "' names no channel (in.A..in.D, out.1..out.8)";
            return false;
        }
        return kind == "owner-name." ? TakeName(p, *channel, value, error)
                                     : TakeGainMax(p, *channel, value, error);
    }
    error = "unknown key '" + key +
            "' (an owner's keys: owner-token-file, owner-presets, owner-channels, "
            "owner-name.CHANNEL, owner-gain-max.CHANNEL)";
    return false;
}

bool FinishOwnerProfile(OwnerProfile& p, const std::string& section, std::string& error) {
    if (p.tokenFile.empty()) {
        error = "the owner's profile of [" + section + "] has no owner-token-file";
        return false;
    }
    // Presets and channels not given mean all of them. A key that was given but empty has already
    // failed in TakePresets or TakeChannels.
    if (!p.presetsGiven)
        for (int n = 1; n <= 30; ++n) p.presets.set(std::size_t(n));
    if (!p.channelsGiven) p.channels.set();
    for (int c = 0; c < unit::kChannels; ++c) {
        // A highest gain counts when it is present at all, even at position 0. A name or gain for
        // a hidden channel is refused, not ignored.
        const bool named = !p.names[std::size_t(c)].empty() || p.gainMax[std::size_t(c)];
        if (named && !p.channels[std::size_t(c)]) {
            error = "the owner's profile of [" + section + "] names " + ChannelName(c) +
                    ", which its owner-channels do not show";
            return false;
        }
    }
    return true;
}

bool ReadOwnerTokens(std::vector<ProcessorSpec>& specs, std::string& error) {
    for (ProcessorSpec& s : specs) {
        if (!s.owner) continue;
        auto token = ReadTokenFile(s.owner->tokenFile, error);
        if (!token) {
            error = "[" + s.name + "] owner-token-file: " + error;
            return false;
        }
        s.owner->token = std::move(*token);
    }
    return true;
}

std::optional<std::string> OwnerProfilesProblem(const std::vector<ProcessorSpec>& specs,
                                                const std::optional<std::string>& installerToken) {
    for (const ProcessorSpec& s : specs) {
        if (!s.owner) continue;
        // Without an installer token, IdentifyCaller treats every caller as the installer, so no
        // owner's limit would ever apply.
        if (!installerToken)
            return "[" + s.name +
                   "] has an owner's profile: give the installer's --token-file too, or every "
                   "caller without a token would be held to nothing";
        // An equal token would be matched as the installer's first, so the profile would never
        // hold anyone.
        if (TokenMatches(s.owner->token, *installerToken))
            return "[" + s.name + "]: the owner's token is the installer's";
    }
    return std::nullopt;
}

Caller IdentifyCaller(const std::optional<std::string>& installerToken,
                      const std::vector<std::shared_ptr<LProcessor>>& processors,
                      std::string_view given) {
    // The installer is tested first. With no installer token everybody is the installer; a Caller
    // built with {} is known, with an empty ownerToken.
    if (!installerToken || TokenMatches(given, *installerToken)) return {};
    // An empty token never matches an owner. The caller keeps the token, not a processor, so
    // ProfileFor decides for each processor. A token that matches nothing gives an unknown caller.
    if (!given.empty())
        for (const auto& p : processors)
            if (const auto& owner = p->Spec().owner; owner && TokenMatches(given, owner->token))
                return {true, std::string(given)};
    return {false, {}};
}

std::shared_ptr<const OwnerProfile> ProfileFor(const LProcessor& processor, const Caller& caller,
                                               bool& shown) {
    shown = true;
    if (!caller.Owner()) return nullptr;
    const auto& owner = processor.Spec().owner;
    // An owner is shown only a processor whose profile holds the same token; elsewhere it gets
    // null, with shown set to false.
    shown = owner && TokenMatches(caller.ownerToken, owner->token);
    return shown ? owner : nullptr;
}

}  // namespace ostrel::service
