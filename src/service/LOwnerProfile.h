#pragma once
// The room's owner. Install processors are handed to people who run a room
// and must not blow its speakers: the installer may give them a token of
// their own, which the service holds to a profile written in its
// configuration - the presets and channels shown, the names the channels go
// by, and the highest gain of each - whatever client makes the calls. The
// installer's token (--token-file) is held to nothing. In a processor's
// section of the configuration file:
//   owner-token-file = FILE         the owner's token, as --token-file's file
//   owner-presets = 1 2 5-7         the presets shown (all unless given)
//   owner-channels = in.A out.1     the channels shown (all unless given)
//   owner-name.out.1 = Bar          a channel's name on the owner's page
//   owner-gain-max.out.1 = -6dB     its highest gain
// What the owner's calls may do with the profile is LOwnerApi.h's. No Qt.

#include <array>
#include <bitset>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LDaemonOptions.h"
#include "LUnitRecords.h"

namespace ostrel::service {

class LProcessor;

struct OwnerProfile {
    std::string tokenFile;
    std::string token;                               // read from tokenFile (ReadOwnerTokens)
    std::bitset<31> presets;                         // [n]: preset n (1..30) shown
    std::bitset<unit::kChannels> channels;           // [c]: channel c shown
    std::array<std::string, unit::kChannels> names;  // empty: the processor's
    // The highest gain, as a gain position (LDeviceFacts.h); none: the top.
    std::array<std::optional<int>, unit::kChannels> gainMax;
    bool presetsGiven = false, channelsGiven = false;
};

// Whether a key of a processor's section belongs to its owner's profile.
bool IsOwnerKey(std::string_view key);
// Takes such a key into the section's profile (made at its first key);
// false, and why, for a key or value it does not take.
bool TakeOwnerKey(std::shared_ptr<OwnerProfile>& profile, const std::string& key,
                  const std::string& value, std::string& error);
// At the section's end: the token file is given, a name or a highest gain
// names a channel shown, what was not given is all.
bool FinishOwnerProfile(OwnerProfile& profile, const std::string& section, std::string& error);
// Reads every owner's token from its file (as --token-file's: mode 600).
bool ReadOwnerTokens(std::vector<ProcessorSpec>& specs, std::string& error);
// An owner's limits mean something only where a caller without a token is
// refused: a profile needs the installer's token, and another token.
std::optional<std::string> OwnerProfilesProblem(const std::vector<ProcessorSpec>& specs,
                                                const std::optional<std::string>& installerToken);

// Who makes a call: the installer (the daemon's token, or anybody where the
// daemon has none), the owner whose profiles hold the token given, or
// nobody (401).
struct Caller {
    bool known = true;
    std::string ownerToken;  // empty: the installer
    bool Owner() const { return !ownerToken.empty(); }
};
Caller IdentifyCaller(const std::optional<std::string>& installerToken,
                      const std::vector<std::shared_ptr<LProcessor>>& processors,
                      std::string_view given);

// The profile an owner's call is held to on this processor; null for the
// installer. `shown` is false when the processor is not the owner's.
std::shared_ptr<const OwnerProfile> ProfileFor(const LProcessor& processor, const Caller& caller,
                                               bool& shown);

}  // namespace ostrel::service
