#pragma once
// What a client may do with a processor now, as the API would judge it: the
// web page enables a control exactly where its call would be taken. Computed
// on the processor's thread from the processor's state (online, the locks in
// force, the panel lock's flags) by the same rules the routes apply, and kept
// in the processor's snapshot as "access":
//   role      "installer" (an owner's view of it: LOwnerApi.h)
//   why       null, or why something is refused: "offline", "locked" (the
//             machine lock, and the service holds no password that opens
//             it), "panel" (the panel lock holds some of it)
//   recall, store   whether a preset may be recalled, stored
//   edit      the page's settings (each channel's gain, mute, polarity and
//             source) that a PATCH would take now
//   presets   the presets shown (1..30)
//   channels  the channels shown: {channel, name (null: the processor's),
//             gainMax (null: the processor's top)}
//   names     {codePage, presetBytes}: how a preset name is kept
// No Qt.

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

namespace ostrel::device {
class LConnection;
}

namespace ostrel::service {

using Json = nlohmann::ordered_json;

// The settings of a channel the web page edits.
inline constexpr std::array<std::string_view, 4> kPageFields = {"gain", "mute", "polarity",
                                                                "source"};

// Whether the panel lock in force holds the presets' recall or store
// (lockbits::Recall, lockbits::Store), as the window's locked menus do.
bool PanelLockHoldsPresets(device::LConnection& device, std::uint8_t bit);

// The access of the processor's installer, as above.
Json PageAccess(device::LConnection& device, bool online);
// The same while no link is up (`locked`: the machine lock, no password).
Json OfflineAccess(bool locked = false);

}  // namespace ostrel::service
