#pragma once
// The API as a room's owner has it (LOwnerProfile.h): the installer's routes,
// held to the owner's profile by the service whatever client calls.
// - What the profile does not show is not there: another processor, a
//   channel, a preset, a setting other than a shown channel's name, gain,
//   mute, polarity and source, the whole-settings and filter routes (404).
// - A channel's name is the profile's where it gives one; the owner changes
//   no name (403).
// - A gain above the channel's highest is refused (422), and so is an edit
//   that would move, through a link group, a setting the owner may not set.
// - The processor's access (LPageAccess.h), the event stream and every
//   answer show the profile alone: the owner's page offers nothing else.
// No Qt.

#include <optional>
#include <string>

#include "LApi.h"
#include "LOwnerProfile.h"

namespace ostrel::service {

// The processor's snapshot, and its access, as the owner sees them.
Json OwnerDevice(const OwnerProfile& profile, Json snapshot);
Json OwnerAccess(const OwnerProfile& profile, Json access);

// A message of the event stream as the owner sees it; nothing when it shows
// nothing of the profile.
std::optional<std::string> OwnerEvent(const OwnerProfile& profile, const std::string& text);

// An owner's call (`caller.Owner()`), answered as HandleApi answers.
void HandleOwnerApi(const ProcessorList& processors, const Caller& caller,
                    const ApiRequest& request, Answer answer);

}  // namespace ostrel::service
