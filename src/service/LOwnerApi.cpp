/*
 * Puts an owner's profile in front of the installer's API. Requests under devices are checked
 * against the profile's channels, presets and gain limits and then handed to the installer
 * handler, whose JSON answers are cut down to what the profile shows by wrapping the answer
 * callback. Shown and Settable decide, setting by setting, what the owner may read and set, and
 * Value puts in a channel name the profile fixes. An edit is judged by HoldToProfile, which is
 * attached as the request's guard and replays the edit on a copy of the live model. OwnerEvent
 * applies the same cuts to pushed event text.
 */
#include "LOwnerApi.h"

#include <algorithm>

#include "LChannelEntry.h"
#include "LChannelName.h"
#include "LDeviceText.h"
#include "LPageAccess.h"
#include "LQuietServices.h"
#include "LRequestChecks.h"
#include "LSettingEditor.h"
#include "LSettingTable.h"
#include "LUnitControl.h"

namespace ostrel::service {

namespace {

using settings::Assignment;
using settings::Setting;

// What the owner may read of a setting, and what set.
bool Shown(const OwnerProfile& p, const Setting& s) {
    // Only channel-scoped settings on a channel the profile includes count, and among those only
    // "name" and the keys in kPageFields; IsChannel is checked before the index into p.channels is
    // used.
    const int c = s.target.channel;
    if (s.row->scope != settings::Scope::Channels || !unit::IsChannel(c) ||
        !p.channels[std::size_t(c)])
        return false;
    const std::string_view key = s.row->key;
    return key == "name" ||
           std::find(kPageFields.begin(), kPageFields.end(), key) != kPageFields.end();
}
// A channel's name can be read but is never the owner's to set, whether or not the profile fixes
// one.
bool Settable(const OwnerProfile& p, const Setting& s) {
    return Shown(p, s) && std::string_view(s.row->key) != "name";
}

// A setting's value as the owner is shown it: a channel's name the profile's.
std::string Value(const OwnerProfile& p, const Setting& s, std::string value) {
    // Callers reach this only after Shown, so the channel index is valid here. If the profile
    // names channel 2 "Bar" and the device reports "Ch 2", the owner sees "Bar"; an empty profile
    // name leaves the device's value.
    if (std::string_view(s.row->key) == "name" && !p.names[std::size_t(s.target.channel)].empty())
        return p.names[std::size_t(s.target.channel)];
    return value;
}

// A setting that is unknown, not shown, or whose value is not a string is dropped, not reported.
Json OwnerSettings(const OwnerProfile& p, const Json& settings) {
    Json out = Json::object();
    for (const auto& [name, value] : settings.items()) {
        const Setting* s = settings::Find(name);
        if (s && Shown(p, *s) && value.is_string())
            out[name] = Value(p, *s, value.get<std::string>());
    }
    return out;
}

// An entry whose "channel" is missing or does not parse is dropped along with those on channels
// the profile lacks.
Json OwnerLevels(const OwnerProfile& p, const Json& levels) {
    Json out = Json::array();
    for (const Json& level : levels) {
        const auto c = ParseChannelName(level.value("channel", ""));
        if (c && p.channels[std::size_t(*c)]) out.push_back(level);
    }
    return out;
}

// Preset numbers run 1 to 30; profile presets 2 and 5 give "2, 5", and no presets give an empty
// string.
std::string PresetList(const OwnerProfile& p) {
    std::string text;
    for (int n = 1; n <= 30; ++n)
        if (p.presets[std::size_t(n)]) text += (text.empty() ? "" : ", ") + std::to_string(n);
    return text;
}

// The answer of a route as the owner sees it: its JSON document changed by
// `view` when it went well.
Answer Viewed(Answer answer, std::function<void(Json&)> view) {
    // Only a 200 JSON answer is rewritten; other answers, and a body that fails to parse, pass
    // through as they came.
    return [answer = std::move(answer), view = std::move(view)](ApiResult r) {
        if (r.status == 200 && r.contentType == kJsonType) {
            Json doc = Json::parse(r.body, nullptr, false);
            if (!doc.is_discarded()) {
                view(doc);
                r.body = doc.dump();
            }
        }
        answer(std::move(r));
    };
}

// The "names" detail is attached only when there is at least one name.
ApiResult NotShown(const std::string& detail, Json names = Json::object()) {
    return ErrorResult(404, "unknown setting", detail,
                       names.empty() ? Json::object() : Json{{"names", names}});
}

// The owner's limits on an edit judged whole: tried on a copy of the live
// model as the editor applies it (link groups followed), every setting
// it would move must be the owner's to set, and no gain may rise past the
// channel's highest.
std::optional<ApiResult> HoldToProfile(const OwnerProfile& p, LUnitControl& live,
                                       std::vector<Assignment>& assignments) {
    // The trial model gets the live image and memories but its own services, so the editor's Apply
    // changes only the trial and the live model stays as it was.
    LQuietServices quiet;
    LUnitControl trial{quiet};
    trial.image = live.image;
    quiet.TakeMemoriesOf(live.main);
    settings::LSettingEditor editor(trial);
    // The editor works on a copy, so the assignments the real edit receives are left as the
    // request made them.
    std::vector<Assignment> tried = assignments;
    const auto verdicts = editor.Apply(tried, "owner");
    // Any refusal by the editor is left for the real edit to report, so the owner sees the same
    // error as the installer.
    if (!std::all_of(verdicts.begin(), verdicts.end(), [](const auto& v) { return v.Ok(); }))
        return std::nullopt;  // the editor's own refusal answers it
    Json names = Json::object();
    // What moved that the edit did not name moved with a link group; the
    // answer lists it, so that a front end can say so in its own words.
    Json linked = Json::array();
    // A setting counts as moved when its shown text differs between the live and the trial model,
    // so settings that move through a link group are caught too.
    for (const Setting& s : settings::All()) {
        const std::string before = s.row->show(live, s.target);
        const std::string after = s.row->show(trial, s.target);
        if (before == after) continue;
        std::string why;
        if (!Settable(p, s)) {
            why =
                "the edit would move it (a link group), and the owner's profile does not let "
                "it be set";
        } else if (const auto& top = p.gainMax[std::size_t(s.target.channel)];
                   std::string_view(s.row->key) == "gain" && top) {
            // A gain is refused only if it ends up above the channel's highest and above where it
            // was. With a highest of 10 and a gain at 14, an edit to 12 passes but an edit to 15
            // does not.
            const int was = s.row->current(live, s.target).step;
            const int now = s.row->current(trial, s.target).step;
            if (now > *top && now > was) why = "the highest gain here is " + GainText(*top);
        }
        if (why.empty()) continue;
        names[s.name] = why;
        // A setting goes in "linked" only when no assignment in the request names it.
        if (std::none_of(assignments.begin(), assignments.end(), [&](const Assignment& a) {
                return a.setting && a.setting->name == s.name;
            }))
            linked.push_back(s.name);
    }
    // A 422 names every setting past a limit; since the guard runs before the edit goes out,
    // nothing reaches the device.
    if (names.empty()) return std::nullopt;
    return ErrorResult(422, "past a limit",
                       "the owner's profile does not allow this; nothing was sent",
                       Json{{"names", names}, {"linked", linked}});
}

// GET settings: the patterns picked as the installer's route picks them,
// then only what the profile shows.
void GetSettings(const std::shared_ptr<const OwnerProfile>& profile, const ApiRequest& r,
                 std::vector<std::string> patterns,
                 const std::function<void(ApiRequest, Answer)>& installer, Answer answer) {
    const OwnerProfile& p = *profile;
    std::string query;
    auto add = [&](const Setting& s) {
        // Each entry ends in "&", so a setting matched by several patterns is asked for only once.
        if (query.find("name=" + s.name + "&") == std::string::npos)
            query += "name=" + s.name + "&";
    };
    // With no name in the query, every setting the profile shows is requested.
    if (patterns.empty())
        for (const Setting& s : settings::All())
            if (Shown(p, s)) add(s);
    for (const std::string& pattern : patterns) {
        std::string why;
        std::vector<const Setting*> some = settings::Match(pattern, why);
        // The reason Match gives is not used; a pattern that matches nothing the profile shows
        // fails the whole request with a 404.
        std::erase_if(some, [&](const Setting* s) { return !Shown(p, *s); });
        if (some.empty())
            return answer(
                NotShown(device::Quoted(pattern) + ": no setting shown here is called so"));
        for (const Setting* s : some) add(*s);
    }
    ApiRequest shown = r;
    shown.query = query;
    // The installer answers for the rewritten query, and the result is filtered again so that
    // profile names replace device names.
    installer(std::move(shown), Viewed(std::move(answer), [profile](Json& doc) {
                  doc["settings"] = OwnerSettings(*profile, doc["settings"]);
              }));
}

// PATCH settings: names the profile does not show are not there, a name is
// not the owner's to change; the rest goes as the installer's edit, with
// the owner's limits judged on the live model.
void PatchSettings(const std::shared_ptr<const OwnerProfile>& p, const ApiRequest& r,
                   const std::function<void(ApiRequest, Answer)>& installer, Answer answer) {
    const Json doc = Json::parse(r.body, nullptr, false);
    // A body that is not a JSON object is passed to the installer as it is, for that route to
    // answer.
    if (doc.is_object()) {
        Json hidden = Json::object(), fixed = Json::object();
        for (const auto& [name, value] : doc.items()) {
            const Setting* s = settings::Find(name);
            if (!s || !Shown(*p, *s))
                hidden[name] = "no setting shown here is called so";
            else if (!Settable(*p, *s))
                fixed[name] = "the owner's profile names this channel";
        }
        // Unshown names are reported first, as a 404, so the 403 for fixed names comes only when
        // every name is shown.
        if (!hidden.empty())
            return answer(NotShown("a setting is not shown here; nothing was sent", hidden));
        if (!fixed.empty())
            return answer(ErrorResult(403, "not allowed",
                                      "the owner's profile does not let this be set; nothing "
                                      "was sent",
                                      Json{{"names", fixed}}));
    }
    ApiRequest held = r;
    // The guard holds its own reference to the profile, so the profile stays alive for as long as
    // the installer keeps the guard.
    held.guard = [p](LUnitControl& live, std::vector<Assignment>& assignments) {
        return HoldToProfile(*p, live, assignments);
    };
    installer(std::move(held), Viewed(std::move(answer), [p](Json& doc) {
                  doc["settings"] = OwnerSettings(*p, doc["settings"]);
              }));
}

}  // namespace

Json OwnerAccess(const OwnerProfile& p, Json access) {
    // The installer's access document is reused, with its role, editable names, presets and
    // channels replaced by the owner's.
    access["role"] = "owner";
    Json edit = Json::array();
    for (const Json& name : access.value("edit", Json::array())) {
        const Setting* s = settings::Find(name.get<std::string>());
        if (s && Settable(p, *s)) edit.push_back(name);
    }
    access["edit"] = std::move(edit);
    Json presets = Json::array();
    for (int n = 1; n <= 30; ++n)
        if (p.presets[std::size_t(n)]) presets.push_back(n);
    access["presets"] = std::move(presets);
    Json channels = Json::array();
    for (int c = 0; c < unit::kChannels; ++c) {
        if (!p.channels[std::size_t(c)]) continue;
        const auto& top = p.gainMax[std::size_t(c)];
        const std::string& name = p.names[std::size_t(c)];
        // A channel with no fixed name or no gain limit reports null for that field.
        channels.push_back(Json{{"channel", ChannelName(c)},
                                {"name", name.empty() ? Json(nullptr) : Json(name)},
                                {"gainMax", top ? Json(GainText(*top)) : Json(nullptr)}});
    }
    access["channels"] = std::move(channels);
    return access;
}

Json OwnerDevice(const OwnerProfile& p, Json snapshot) {
    snapshot["access"] = OwnerAccess(p, snapshot.value("access", Json::object()));
    return snapshot;
}

std::optional<std::string> OwnerEvent(const OwnerProfile& p, const std::string& text) {
    Json event = Json::parse(text, nullptr, false);
    // Returning no value drops the event; text that is not a JSON object is dropped.
    if (!event.is_object()) return std::nullopt;
    const std::string type = event.value("type", "");
    if (type == "hello" && event.contains("device")) {
        event["device"] = OwnerDevice(p, event["device"]);
    } else if (type == "access") {
        event["access"] = OwnerAccess(p, event["access"]);
    } else if (type == "levels") {
        event["levels"] = OwnerLevels(p, event.value("levels", Json::array()));
    } else if (type == "setting") {
        const Setting* s = settings::Find(event.value("setting", ""));
        if (!s || !Shown(p, *s)) return std::nullopt;
        const std::string value = event.value("value", "");
        // A name the profile gives does not change.
        if (Value(p, *s, value) != value) return std::nullopt;
    } else if (type == "forward") {
        return std::nullopt;  // the forwarded port's clients are the installer's
    } else {
        // Any other event type passes through as the exact text it came as.
        return text;
    }
    return event.dump();
}

void HandleOwnerApi(const ProcessorList& processors, const Caller& caller, const ApiRequest& r,
                    Answer answer) {
    // Every request is forwarded as the installer's, with an empty Caller; the owner's limits are
    // applied only in this function.
    const auto installer = [&processors](ApiRequest request, Answer a) {
        HandleApi(processors, true, Caller{}, request, std::move(a));
    };
    const auto seg = PathSegments(r.path);
    // Routes outside devices go to the installer without change.
    if (seg.empty() || seg[0] != "devices") return installer(r, std::move(answer));
    if (seg.size() == 1) {
        if (r.method != "GET") return installer(r, std::move(answer));
        Json list = Json::array();
        for (const auto& p : processors) {
            bool shown = false;
            // Only processors for which ProfileFor gives a profile are listed; the shown flag it
            // sets is not read.
            if (const auto profile = ProfileFor(*p, caller, shown))
                list.push_back(OwnerDevice(*profile, p->Snapshot()));
        }
        return answer(JsonResult(Json{{"devices", list}}));
    }
    const auto processor = FindProcessor(processors, seg[1]);
    bool shown = false;
    const auto profile = processor ? ProfileFor(*processor, caller, shown) : nullptr;
    // An unknown processor and one with no profile for this caller get the same 404.
    if (!profile)
        return answer(ErrorResult(404, "unknown processor",
                                  "no processor is called '" + std::string(seg[1]) + "'"));
    const OwnerProfile& p = *profile;
    const std::string_view what = seg.size() > 2 ? seg[2] : std::string_view{};
    const bool get = r.method == "GET";
    if (seg.size() == 2 && get) return answer(JsonResult(OwnerDevice(p, processor->Snapshot())));
    if (seg.size() == 2) return installer(r, std::move(answer));
    if (what == "settings" && seg.size() == 3) {
        if (get) {
            std::vector<std::string> patterns;
            // A query that QueryValues rejects goes to the installer as it was sent.
            if (!QueryValues(r.query, "name", patterns)) return installer(r, std::move(answer));
            return GetSettings(profile, r, std::move(patterns), installer, std::move(answer));
        }
        if (r.method == "PATCH") return PatchSettings(profile, r, installer, std::move(answer));
        return installer(r, std::move(answer));
    }
    if (what == "presets" && seg.size() == 3)
        return installer(r, Viewed(std::move(answer), [profile](Json& doc) {
                             Json kept = Json::array();
                             for (const Json& preset : doc["presets"])
                                 if (profile->presets[std::size_t(preset.value("number", 0))])
                                     kept.push_back(preset);
                             doc["presets"] = std::move(kept);
                         }));
    if (what == "presets" && seg.size() == 5) {
        // A preset number that does not parse in 0 to 30 is left for the installer to answer; a
        // valid number the profile lacks gets a 404 that lists the presets the owner may use.
        const auto n = device::ParseNumber(seg[3], 0, 30);
        if (n && !p.presets[std::size_t(*n)])
            return answer(
                ErrorResult(404, "unknown preset", "the presets shown here are " + PresetList(p)));
        return installer(r, std::move(answer));
    }
    if (what == "levels" && seg.size() == 3)
        return installer(r, Viewed(std::move(answer), [profile](Json& doc) {
                             doc["levels"] = OwnerLevels(*profile, doc["levels"]);
                         }));
    if (what == "curves" && seg.size() == 4) {
        const auto c = ParseChannelName(seg[3]);
        // As with presets, only a channel that parses and is not in the profile is refused here.
        if (c && !p.channels[std::size_t(*c)])
            return answer(ErrorResult(404, "unknown channel", "the channel is not shown here"));
        return installer(r, std::move(answer));
    }
    if (what == "events" && seg.size() == 3) return installer(r, std::move(answer));
    // Any other route under a device is answered as unknown, even where the installer has one.
    answer(ErrorResult(404, "not found", "no such route: /api/v1" + r.path));
}

}  // namespace ostrel::service
