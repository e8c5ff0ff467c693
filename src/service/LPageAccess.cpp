/*
 * Computes the installer's "access" part of a processor's snapshot. PageAccess asks the
 * connection's editor to check every page setting at its current value, and reads the panel lock
 * to decide recall and store. Access then lays out the result with every preset and channel shown.
 * OfflineAccess gives the same layout with nothing allowed.
 */
#include "LPageAccess.h"

#include "LChannelName.h"
#include "LCmd.h"
#include "LConnection.h"
#include "LNameCodec.h"
#include "LSettingEditor.h"
#include "LSettingTable.h"

namespace ostrel::service {

namespace {

constexpr int kPresets = 30;

// The panel lock's flags count only while the lock mask marks that lock in force.
bool PanelInForce(device::LConnection& device) {
    return (device.Sequences().lockMask & lockbits::PanelInForce) != 0;
}

// The installer's view: all 30 presets and every channel, where a null name or gainMax means the
// processor's own.
Json Access(Json why, bool recall, bool store, Json edit) {
    Json presets = Json::array();
    for (int n = 1; n <= kPresets; ++n) presets.push_back(n);
    Json channels = Json::array();
    for (int c = 0; c < unit::kChannels; ++c)
        channels.push_back(
            Json{{"channel", ChannelName(c)}, {"name", nullptr}, {"gainMax", nullptr}});
    return Json{{"role", "installer"},
                {"why", std::move(why)},
                {"recall", recall},
                {"store", store},
                {"edit", std::move(edit)},
                {"presets", std::move(presets)},
                {"channels", std::move(channels)},
                {"names", Json{{"codePage", static_cast<int>(GetNameCodePage())},
                               {"presetBytes", unit::kPresetNameSize}}}};
}

}  // namespace

bool PanelLockHoldsPresets(device::LConnection& device, std::uint8_t bit) {
    return PanelInForce(device) && (device.panelLockFlags[2] & bit);
}

Json PageAccess(device::LConnection& device, bool online) {
    if (!online) return OfflineAccess(device.failed == FailureKind::Locked);
    // Each setting at the value it holds, judged by the connection's one
    // editor as a PATCH is judged: what it refuses, a PATCH refuses.
    const settings::LSettingEditor& editor = device.Editor();
    std::vector<settings::Assignment> each;
    for (int c = 0; c < unit::kChannels; ++c)
        for (const std::string_view field : kPageFields)
            if (const settings::Setting* s =
                    settings::Find(ChannelName(c) + "." + std::string(field)))
                each.push_back({s, s->row->show(device.Model(), s->target), {}, {}});
    // Each setting is set to the value it already holds and checked as a PATCH would be. A refused
    // setting stays out of edit and marks the access as held.
    const std::vector<settings::Verdict> verdicts = editor.Check(each);
    Json edit = Json::array();
    bool held = false;
    for (std::size_t k = 0; k < each.size() && k < verdicts.size(); ++k) {
        if (verdicts[k].Ok())
            edit.push_back(each[k].setting->name);
        else
            held = true;
    }
    const bool recall = !PanelLockHoldsPresets(device, lockbits::Recall);
    const bool store = !PanelLockHoldsPresets(device, lockbits::Store);
    // why is "panel" when any setting, recall or store is held, and null when everything is open.
    return Access(held || !recall || !store ? Json("panel") : Json(nullptr), recall, store,
                  std::move(edit));
}

Json OfflineAccess(bool locked) {
    return Access(locked ? "locked" : "offline", false, false, Json::array());
}

}  // namespace ostrel::service
