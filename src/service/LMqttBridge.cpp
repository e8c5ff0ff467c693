/*
 * Bridges each served processor to an MQTT broker. Its channel settings, preset and levels are
 * published as retained state under `<prefix><id>/`, with Home Assistant discovery documents
 * describing them as entities, and messages on its `set` and `setting/get` topics are turned into
 * API requests. LMqttBridge keeps one Entry per processor, and every Entry publishes through a
 * Shared part holding the options, the daemon ID and the client. Processor events reach an Entry
 * through its LEventSink methods, and a full refresh is read on the processor's thread. Commands
 * run OnMessage → Take → Queue → Next, one in flight per processor, with refusals published on
 * `<id>/error`.
 */
#include "LMqttBridge.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>

#include "LChannelName.h"
#include "LConnection.h"
#include "LMqttClient.h"
#include "LServiceText.h"
#include "LSettingTable.h"
#include "LText.h"
#include "LUnitControl.h"
#include "LUnitRecords.h"

namespace ostrel::service {

namespace {

using Clock = std::chrono::steady_clock;

// A command's payload: an entity's value is a word or a number; a setting
// command may carry many assignments (as PUT show takes them).
constexpr std::size_t kMaxValueCommand = 256;
// Settings topics carry whole PATCH bodies or `show` listings, hence 64 KiB here against 256 bytes
// for one channel's value or a preset.
constexpr std::size_t kMaxSettingCommand = 64 * 1024;
// Commands that may wait for one processor (after coalescing); past them a
// command is refused, as the API refuses past LProcessor::kMaxJobs.
constexpr std::size_t kMaxWaiting = 64;
// Inputs come first: channels 0..kInputs-1 are inputs and the rest are outputs, as LabelOf also
// counts them.
constexpr int kChannels = unit::kInputs + unit::kOutputs;
// The channel settings with a state topic of their own: `<id>/<channel>/<field>`.
constexpr const char* kFields[] = {"gain", "mute", "polarity", "source"};

// Fits text into one topic level and entity ID. Every byte other than an ASCII letter, digit, '-'
// or '_' becomes '_', so "box 1.main" gives "box_1_main" and a two-byte UTF-8 letter gives "__".
// Different names can therefore map to one ID, which SetProcessors checks.
std::string Kept(const std::string& text) {
    std::string out;
    for (char c : text)
        out += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_'
                   ? c
                   : '_';
    return out;
}

// "in_a", "out_1": a channel in an entity's object ID.
std::string ObjectOf(int channel) {
    // Dots become '_' and letters are lowered, so the whole channel name becomes one token of an
    // object ID.
    std::string s = ChannelName(channel);
    std::transform(s.begin(), s.end(), s.begin(), [](char c) {
        return c == '.' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return s;
}

// "In A", "Out 1": a channel as an entity's name says it.
std::string LabelOf(int channel) {
    // Inputs are lettered from channel 0 and outputs numbered from 1, so channel kInputs gives
    // "Out 1".
    if (unit::IsInput(channel)) return std::string("In ") + char('A' + channel);
    return "Out " + std::to_string(channel - unit::kInputs + 1);
}

// A setting's state as a control system reads it: a gain a number of dB,
// a mute ON or OFF; the rest as `ostrel get` prints it.
std::string StateOf(const std::string& field, std::string shown) {
    // A gain shown as "+3.5dB" is published as "3.5": the unit and a leading '+' are cut so that
    // the number entity can parse it.
    if (field == "gain") {
        if (shown.size() > 2 && shown.compare(shown.size() - 2, 2, "dB") == 0)
            shown.resize(shown.size() - 2);
        if (!shown.empty() && shown.front() == '+') shown.erase(0, 1);
        return shown;
    }
    // Any shown value other than "on" is published as OFF.
    if (field == "mute") return shown == "on" ? "ON" : "OFF";
    return shown;
}

// A command's value as the setting takes it.
std::string ValueOf(const std::string& field, const std::string& payload) {
    // Only the exact payloads ON and OFF, as the switch entity sends them, are lowered; any other
    // mute value goes to the API unchanged.
    if (field == "mute") {
        if (payload == "ON") return "on";
        if (payload == "OFF") return "off";
    }
    return payload;
}

// Encodes a name for a query string. Letters, digits and -_.* stay, and every other byte is
// written as %XX in upper-case hex: '/' (0x2F) gives "%2F" from hex[2] and hex[15].
std::string PercentEncoded(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '*') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::string MqttDaemonId(const std::string& clientId) {
    return Kept(clientId);
}

// Client "ostreld-x" and processor "main" give "ostreld-x_main", which names the processor's topic
// branch, its device and its entities' IDs.
std::string MqttProcessorId(const std::string& clientId, const std::string& name) {
    return Kept(clientId) + "_" + Kept(name);
}

std::string DefaultMqttClientId() {
    char host[256] = {};
    // The buffer is zeroed and one byte less is passed, so the name stays terminated even when
    // truncated. A failed or empty lookup falls back to "ostreld".
    if (::gethostname(host, sizeof host - 1) != 0 || !*host) return "ostreld";
    return "ostreld-" + Kept(host);
}

// ---- What the processors' entries share: the session and the topics ----

struct LMqttBridge::Shared {
    // Held by the bridge and by every Entry through shared_ptr, so an entry kept alive by a
    // pending callback still has a client to publish through.
    MqttOptions options;
    std::string daemonId;
    std::unique_ptr<LMqttClient> client;

    // The daemon's own status topic, which is also the session's will topic; every entity lists it
    // among its availability topics.
    std::string StatusTopic() const { return options.prefix + daemonId + "/status"; }
    // State is retained by default so that a later subscriber gets the last value; errors and read
    // answers pass retain = false.
    bool Publish(const std::string& topic, const std::string& payload, bool retain = true) {
        return client->Publish(topic, payload, retain);
    }
};

// ---- One processor on the broker ----

struct LMqttBridge::Entry : LEventSink, std::enable_shared_from_this<Entry> {
    // A command parsed from a broker message, waiting to be sent to the API.
    struct Command {
        std::string key;  // what a later command replaces while this one waits; empty: none
        std::string topic;
        ApiRequest request;
        bool reads = false;  // a setting's value asked: its answer is published
    };
    // One discovery entity: its component and object name the config topic, and config is the
    // document published there.
    struct Entity {
        std::string component, object;
        Json config;
    };

    // The processor is held weakly, so an entry that outlives its processor finds it gone in
    // Refresh and Next instead of keeping it alive.
    Entry(std::shared_ptr<Shared> s, const std::shared_ptr<LProcessor>& p)
        : shared(std::move(s)),
          processor(p),
          name(p->Name()),
          id(MqttProcessorId(shared->options.clientId, p->Name())),
          base(shared->options.prefix + id + "/") {}

    std::shared_ptr<Shared> shared;
    std::weak_ptr<LProcessor> processor;
    // base is `<prefix><id>/`, the root of all of this entry's topics.
    const std::string name, id, base;

    std::mutex publishing;  // the discovery documents, made and published in turn
    std::mutex mutex;       // what follows; never held across a call out
    // identity and presets are what discovery last carried. PublishAll compares against them so
    // that discovery is republished only on a change, and preset/set looks labels up in presets.
    std::string identity;
    std::vector<std::pair<int, std::string>> presets;  // the select's options: number, label
    // waiting and running form the command queue: running is true from the moment one command is
    // handed to Next until Next finds the queue empty.
    std::deque<Command> waiting;
    bool running = false;
    Clock::time_point lastLevels{};  // the processor's thread alone

    // `+/set` covers preset/set and setting/set, and `+/+/set` covers a channel's field such as
    // `in.A/gain/set`. Any other topic these patterns match is refused in Take.
    std::vector<std::string> Patterns() const {
        return {base + "+/set", base + "+/+/set", base + "setting/get"};
    }

    // ---- LEventSink: what the processor tells, published ----
    int LevelRate() const override { return shared->options.levelRate; }

    // Receives each event the processor sends, as JSON text, with levels marking a level report;
    // text that is not a JSON object is dropped.
    void Deliver(std::shared_ptr<const std::string> text, bool levels) override {
        const Json doc = Json::parse(*text, nullptr, false);
        if (!doc.is_object()) return;
        const std::string type = doc.value("type", "");
        // A levels document that arrives without the levels flag is ignored.
        if (levels && type == "levels") return PublishLevels(doc["levels"]);
        if (type == "setting") {
            const std::string setting = doc.value("setting", "");
            // The last dot splits "in.A.gain" into channel "in.A" and field "gain", published on
            // base + "in.A/gain". A setting of no channel, or one outside kFields, has no state
            // topic.
            const auto dot = setting.rfind('.');
            if (dot == std::string::npos) return;
            const std::string field = setting.substr(dot + 1);
            const auto channel = ParseChannelName(std::string_view(setting).substr(0, dot));
            if (!channel ||
                std::find(std::begin(kFields), std::end(kFields), field) == std::end(kFields))
                return;
            shared->Publish(base + setting.substr(0, dot) + "/" + field,
                            StateOf(field, doc.value("value", "")));
        } else if (type == "online") {
            // Going offline is published at once. Coming online publishes nothing here, because
            // PublishAll sends online only after reading the whole state.
            if (!doc.value("online", false)) shared->Publish(base + "availability", "offline");
            Refresh();
        } else if (type == "preset") {
            // A preset change can alter every channel and the select's options, so everything is
            // read again.
            Refresh();
        }
    }

    // Publishes the dB values and the clip flags as two JSON objects keyed by channel, plus a
    // single ON/OFF clipping flag.
    void PublishLevels(const Json& list) {
        const int rate = shared->options.levelRate;
        const auto now = Clock::now();
        // The poll follows the fastest subscriber: at our rate, a little early
        // rather than every other one.
        if (rate <= 0 || !list.is_array() ||
            now - lastLevels < std::chrono::milliseconds(800 / rate))
            return;
        // At levelRate 5 the gap is 800/5 = 160 ms rather than 200, so a report that comes
        // slightly early is not skipped. By integer division, any rate above 800 lets every report
        // through.
        lastLevels = now;
        Json db = Json::object(), clip = Json::object();
        bool any = false;
        for (const Json& c : list) {
            if (!c.is_object()) continue;
            const std::string ch = c.value("channel", "");
            // A channel missing its values is published as 0 dB and not clipped.
            db[ch] = c.value("db", 0.0);
            const bool clipped = c.value("clip", false);
            clip[ch] = clipped;
            any = any || clipped;
        }
        shared->Publish(base + "levels", JsonText(db));
        shared->Publish(base + "clip", JsonText(clip));
        shared->Publish(base + "clipping", any ? "ON" : "OFF");
    }

    // Everything again, read on the processor's thread.
    void Refresh() {
        // If the processor is gone, the last published state is left as it is.
        const auto p = processor.lock();
        if (!p) return;
        // The callback holds the entry alive until the processor's thread runs it, even if
        // SetProcessors drops the entry in the meantime.
        p->Read([self = shared_from_this()](LProcessorCore& core) { self->PublishAll(core); });
    }

    void PublishAll(LProcessorCore& core) {
        // An offline processor has no model to read, so only its availability is published and the
        // other topics keep their retained values.
        if (!core.Online()) {
            shared->Publish(base + "availability", "offline");
            return;
        }
        device::LConnection& d = core.Connection();
        const LUnitControl& model = d.Model();
        const int current = d.Sequences().currentPreset;
        // The select's options: the presets stored, by name (a name twice or
        // none by its number too), and the one in use.
        std::vector<std::pair<int, std::string>> options;
        std::map<std::string, int> seen;
        // Preset 0 is listed only while it is current; preset n from 1 to 30 is listed when slot
        // n-1 holds one or when it is current. Each name is counted so that duplicates can be told
        // apart below.
        for (int n = 0; n <= 30; ++n)
            if (n == current || (n > 0 && model.IsPresetPresent(n - 1)))
                ++seen[core.PresetName(n)], options.emplace_back(n, core.PresetName(n));
        // For example, presets 3 and 7 both named "Live" become "3 Live" and "7 Live", an unnamed
        // preset 4 becomes "Preset 4", and preset 0 is always "F00".
        for (auto& [n, label] : options) {
            if (n == 0)
                label = "F00";
            else if (label.empty())
                label = "Preset " + std::to_string(n);
            else if (seen[label] > 1)
                label = std::to_string(n) + " " + label;
        }
        bool changed = false;
        {
            std::lock_guard lock(mutex);
            // Compared and stored in one step under the lock, so the next read compares against
            // exactly what this one published.
            changed = identity != d.Sequences().identity || presets != options;
            identity = d.Sequences().identity;
            presets = options;
        }
        // Discovery goes first, so the select's options already include the label published on
        // base + "preset" below.
        if (changed) PublishDiscovery();
        shared->Publish(base + "availability", "online");
        // The label is taken from the same list, so it is always one of the select's options.
        for (const auto& [n, label] : options)
            if (n == current) shared->Publish(base + "preset", label);
        shared->Publish(base + "preset/number", std::to_string(current));
        shared->Publish(base + "preset/name", core.PresetName(current));
        ForEachChannelState(
            [&](const std::string& topic, const char* field, const settings::Setting& s) {
                // Each setting's state is rendered from the model as `show` prints it, then
                // converted by StateOf.
                shared->Publish(base + topic, StateOf(field, s.row->show(model, s.target)));
            });
    }

    // Each channel's state topic (after the base), with its field and setting.
    template <class Fn>
    static void ForEachChannelState(Fn&& fn) {
        // A channel without a setting for a field is skipped, so such a field gets topics only on
        // the channels that have it.
        for (int c = 0; c < kChannels; ++c)
            for (const char* field : kFields)
                if (const settings::Setting* s = settings::Find(ChannelName(c) + "." + field))
                    fn(ChannelName(c) + "/" + field, field, *s);
    }

    // ---- Home Assistant's discovery ----
    std::vector<Entity> Entities() {
        // The copies are taken under the lock, so the documents are built and published without
        // holding it.
        std::string model;
        std::vector<std::pair<int, std::string>> options;
        {
            std::lock_guard lock(mutex);
            model = identity;
            options = presets;
        }
        Json device{{"identifiers", Json::array({id})}, {"name", name}};
        if (!model.empty()) device["model"] = model;
        // With availability_mode all, an entity counts as available only while both the daemon's
        // status and the processor's availability are online.
        const Json availability = Json::array(
            {Json{{"topic", shared->StatusTopic()}}, Json{{"topic", base + "availability"}}});
        auto entity = [&](const std::string& component, const std::string& object,
                          const std::string& caption, Json more) {
            Json config{{"name", caption},
                        {"unique_id", id + "_" + object},
                        {"object_id", id + "_" + object},
                        {"device", device},
                        {"availability", availability},
                        {"availability_mode", "all"}};
            // The component's own fields are merged over the common ones.
            for (auto& [k, v] : more.items()) config[k] = v;
            return Entity{component, object, std::move(config)};
        };
        std::vector<Entity> list;
        // There is no select while no preset is known; ClearDiscovery still clears a select in
        // that case.
        if (!options.empty()) {
            Json labels = Json::array();
            for (const auto& [n, label] : options) labels.push_back(label);
            list.push_back(entity("select", "preset", "Preset",
                                  Json{{"state_topic", base + "preset"},
                                       {"command_topic", base + "preset/set"},
                                       {"options", labels}}));
        }
        // The range of input A's gain serves every channel's slider; without a range, a default
        // Range is sent.
        const settings::Setting* gain = settings::Find("in.A.gain");
        const settings::Range range =
            gain && gain->row->range ? gain->row->range() : settings::Range{};
        for (int c = 0; c < kChannels; ++c) {
            const std::string ch = ChannelName(c), object = ObjectOf(c), label = LabelOf(c);
            list.push_back(entity("number", "gain_" + object, label + " gain",
                                  Json{{"state_topic", base + ch + "/gain"},
                                       {"command_topic", base + ch + "/gain/set"},
                                       {"min", range.low},
                                       {"max", range.high},
                                       {"step", 0.5},
                                       {"mode", "slider"},
                                       {"unit_of_measurement", "dB"}}));
            list.push_back(entity("switch", "mute_" + object, label + " mute",
                                  Json{{"state_topic", base + ch + "/mute"},
                                       {"command_topic", base + ch + "/mute/set"},
                                       {"payload_on", "ON"},
                                       {"payload_off", "OFF"},
                                       {"icon", "mdi:volume-off"}}));
            // Every channel's level sensor reads the same levels topic and picks its own channel's
            // key from the JSON with a template.
            list.push_back(entity("sensor", "level_" + object, label + " level",
                                  Json{{"state_topic", base + "levels"},
                                       {"value_template", "{{ value_json['" + ch + "'] }}"},
                                       {"unit_of_measurement", "dB"},
                                       {"state_class", "measurement"}}));
        }
        // A single problem sensor for the device is ON while any channel clips, and the
        // per-channel clip map comes along as its attributes.
        list.push_back(entity("binary_sensor", "clip", "Clip",
                              Json{{"state_topic", base + "clipping"},
                                   {"payload_on", "ON"},
                                   {"payload_off", "OFF"},
                                   {"json_attributes_topic", base + "clip"},
                                   {"device_class", "problem"}}));
        return list;
    }

    // For example, `<discoveryPrefix>number/<id>/gain_in_a/config`.
    std::string ConfigTopic(const Entity& e) const {
        return shared->options.discoveryPrefix + e.component + "/" + id + "/" + e.object +
               "/config";
    }

    void PublishDiscovery() {
        // Made and published under one lock: documents made of an older
        // state (at a connection) never follow newer ones (the processor's
        // thread), which the broker would keep.
        std::lock_guard lock(publishing);
        for (const Entity& e : Entities()) shared->Publish(ConfigTopic(e), JsonText(e.config));
    }

    // The processor is served no more: its entities go (an empty retained
    // document removes one), its state with them, and it is offline.
    void ClearDiscovery() {
        // Takes the same lock as PublishDiscovery, so a clear never interleaves with a publish for
        // the same entry.
        std::lock_guard lock(publishing);
        std::vector<Entity> list = Entities();
        // A select may have been published under an earlier preset list even though none is known
        // now, so its config topic is cleared in every case.
        if (std::none_of(list.begin(), list.end(),
                         [](const Entity& e) { return e.component == "select"; }))
            list.push_back(Entity{"select", "preset", {}});
        for (const Entity& e : list) shared->Publish(ConfigTopic(e), "");
        for (const char* topic :
             {"preset", "preset/number", "preset/name", "levels", "clip", "clipping"})
            shared->Publish(base + topic, "");
        ForEachChannelState([&](const std::string& topic, const char*, const settings::Setting&) {
            shared->Publish(base + topic, "");
        });
        // Availability is left retained as offline rather than removed.
        shared->Publish(base + "availability", "offline");
    }

    // ---- Commands ----
    void Refuse(const std::string& topic, const std::string& error, const std::string& detail,
                Json more = Json::object()) {
        // Errors are published unretained, naming the refused command's topic; an API refusal adds
        // the names it rejected through more.
        Json doc{{"topic", topic}, {"error", error}, {"detail", detail}};
        for (auto& [k, v] : more.items()) doc[k] = v;
        shared->Publish(base + "error", JsonText(doc), false);
    }

    // `sub`: the topic after `<prefix><id>/`.
    void Take(const std::string& topic, const std::string& sub, const std::string& payload,
              bool retained) {
        // A retained command would be delivered again on every subscription, so it is refused
        // before anything is parsed.
        if (retained)
            return Refuse(topic, "retained command",
                          "a command kept by the broker is not applied; publish commands "
                          "without retain");
        const bool settingTopic = sub == "setting/set" || sub == "setting/get";
        const std::size_t limit = settingTopic ? kMaxSettingCommand : kMaxValueCommand;
        if (payload.size() > limit)
            return Refuse(topic, "too large",
                          "a command on this topic is at most " + std::to_string(limit) +
                              " bytes; nothing was sent");
        // The UTF-8 check looks at the raw payload before it is trimmed.
        if (FirstNonUtf8(payload) != std::string::npos)
            return Refuse(topic, "bad payload", "the command is no UTF-8 text; nothing was sent");
        const std::string value = Trim(payload);
        if (value.empty())
            return Refuse(topic, "bad payload", "the command is empty; nothing was sent");
        Command c;
        c.topic = topic;
        c.request.source = "mqtt";
        // Names are split on blanks, commas and line ends and each is percent-encoded: "in.A.gain,
        // out.1.mute" gives name=in.A.gain&name=out.1.mute. Empty tokens between separators are
        // skipped, and a read is never coalesced.
        if (sub == "setting/get") {
            std::string query;
            std::size_t at = 0;
            while (at < value.size()) {
                const auto end = std::min(value.find_first_of(" ,\t\r\n", at), value.size());
                if (end > at)
                    query += (query.empty() ? "name=" : "&name=") +
                             PercentEncoded(std::string_view(value).substr(at, end - at));
                at = end + 1;
            }
            c.request.method = "GET";
            // Device 0 is this entry's processor, since Next passes HandleApi a list holding only
            // that processor.
            c.request.path = "/devices/0/settings";
            c.request.query = query;
            c.reads = true;
        } else if (sub == "setting/set") {
            // Text starting with '{' is sent as a JSON PATCH body and anything else as show lines.
            // JSON that fails to parse is still sent, and the API answers it.
            if (value.front() == '{') {
                // A PATCH's body: {"NAME": "VALUE", ...}.
                const Json doc = Json::parse(value, nullptr, false);
                // Only a one-member object gets a key, so a later single change to the same name
                // replaces it while it waits; a body with several names is never replaced.
                if (doc.is_object() && doc.size() == 1) c.key = doc.begin().key();
                c.request.method = "PATCH";
                c.request.path = "/devices/0/settings";
                c.request.body = value;
            } else {
                // NAME=VALUE lines, as `ostrel show` prints them.
                if (value.find('\n') == std::string::npos)
                    c.key = Trim(value.substr(0, value.find('=')));
                c.request.method = "PUT";
                c.request.path = "/devices/0/show";
                // The listing is ended with a newline. A single line was keyed by the trimmed name
                // before its '=' (the whole line if it has none), so "in.A.gain=-3" replaces a
                // waiting "in.A.gain = 0".
                c.request.body = value + "\n";
            }
        } else if (sub == "preset/set") {
            // A select label is looked up first, the last match winning, then one or two digits as
            // a number; a label made of digits is therefore taken as a label.
            int number = -1;
            {
                std::lock_guard lock(mutex);
                for (const auto& [n, label] : presets)
                    if (label == value) number = n;
            }
            if (number < 0 && value.size() <= 2 &&
                std::all_of(value.begin(), value.end(),
                            [](char ch) { return ch >= '0' && ch <= '9'; }))
                number = std::stoi(value);
            if (number < 0 || number > 30)
                return Refuse(topic, "unknown preset",
                              "a preset is one of the select's options or its number 0..30; "
                              "nothing was sent");
            // Only the latest recall waits: an earlier recall that has not yet been sent is
            // dropped.
            c.key = "preset";
            c.request.method = "POST";
            c.request.path = "/devices/0/presets/" + std::to_string(number) + "/recall";
        } else {
            // <channel>/<field>/set
            const auto slash = sub.find('/');
            // For sub "in.A/gain/set" (13 chars, slash at 4), the field is 13-4-5 = 4 chars from
            // position 5, which is "gain". The 5 drops the slash before the field and the trailing
            // "/set".
            const std::string channel = sub.substr(0, slash);
            const std::string field =
                slash == std::string::npos ? "" : sub.substr(slash + 1, sub.size() - slash - 5);
            if (!ParseChannelName(channel) ||
                std::find(std::begin(kFields), std::end(kFields), field) == std::end(kFields))
                return Refuse(topic, "unknown command",
                              "no command is taken on this topic; nothing was sent");
            // Keyed by the setting's name so that only its last value waits. The body is
            // {"in.A.gain": value}, with ON/OFF lowered for mute.
            c.key = channel + "." + field;
            c.request.method = "PATCH";
            c.request.path = "/devices/0/settings";
            c.request.body = JsonText(Json{{c.key, ValueOf(field, value)}});
        }
        Queue(std::move(c));
    }

    void Queue(Command c) {
        // Replaced commands are removed before the size check, so a command that replaces another
        // is never refused for a full queue.
        std::unique_lock lock(mutex);
        // A command that waits for the same setting is replaced: the last
        // value wins, and goes in its turn among the others.
        if (!c.key.empty())
            std::erase_if(waiting, [&](const Command& w) { return w.key == c.key; });
        if (waiting.size() >= kMaxWaiting) {
            // The lock is released before Refuse, which publishes, because this mutex is never
            // held across a call out.
            lock.unlock();
            return Refuse(c.topic, "busy",
                          "too many commands wait for the processor; nothing was sent");
        }
        waiting.push_back(std::move(c));
        // A command already in flight calls Next once it is answered. Only the caller that sets
        // running starts the chain, so one request at a time reaches the processor.
        if (running) return;
        running = true;
        lock.unlock();
        Next();
    }

    // The next command waiting, once the one before it is answered.
    void Next() {
        Command c;
        {
            std::lock_guard lock(mutex);
            // running is cleared under the same lock that Queue checks, so a command queued at
            // this moment starts a new chain instead of being stranded.
            if (waiting.empty()) {
                running = false;
                return;
            }
            c = std::move(waiting.front());
            waiting.pop_front();
        }
        const auto p = processor.lock();
        // With the processor gone, each waiting command is refused in turn.
        if (!p) {
            Refuse(c.topic, "processor offline", "the processor is no longer served");
            return Next();
        }
        const std::string topic = c.topic;
        const bool reads = c.reads;
        // The request takes the API's routes against this one processor as device 0. The callback
        // holds the entry alive until the answer arrives.
        HandleApi(ProcessorList{p}, false, Caller{}, c.request,
                  [self = shared_from_this(), topic, reads](ApiResult r) {
                      const Json doc = Json::parse(r.body, nullptr, false);
                      // A status of 300 or above is published as an error with the API's error and
                      // detail (or its raw body when that is not JSON) and any names it listed.
                      if (r.status >= 300) {
                          Json more = Json::object();
                          if (doc.is_object() && doc.contains("names"))
                              more["names"] = doc["names"];
                          self->Refuse(
                              topic, doc.is_object() ? doc.value("error", "refused") : "refused",
                              doc.is_object() ? doc.value("detail", "") : r.body, std::move(more));
                      } else if (reads) {
                          // A read's answer is published unretained on setting/value.
                          self->shared->Publish(self->base + "setting/value", r.body, false);
                      }
                      // Only after an answer is the next command taken.
                      self->Next();
                  });
    }
};

// ---- The bridge ----

LMqttBridge::LMqttBridge(MqttOptions options, std::optional<std::string> password)
    : shared_(std::make_shared<Shared>()) {
    // An empty client ID takes the host-based default before the daemon ID is derived from it.
    if (options.clientId.empty()) options.clientId = DefaultMqttClientId();
    shared_->daemonId = MqttDaemonId(options.clientId);
    MqttSession session;
    session.host = options.host;
    session.port = options.port;
    session.tls = options.tls;
    session.caFile = options.caFile;
    session.clientId = options.clientId;
    session.username = options.username;
    session.password = std::move(password);
    // The options move into shared_ only after the session has copied its fields. The will topic
    // is read afterwards because StatusTopic uses the stored prefix.
    shared_->options = std::move(options);
    session.willTopic = shared_->StatusTopic();
    shared_->client = std::make_unique<LMqttClient>(std::move(session));
}

LMqttBridge::~LMqttBridge() {
    // Stopping here publishes offline for every entry and stops the client while shared_ is still
    // held.
    Stop();
}

void LMqttBridge::Start() {
    // The client gets three callbacks: one that gathers every entry's topic patterns under mutex_,
    // the connection callback, and the handler for each message.
    shared_->client->Start(
        [this] {
            std::vector<std::string> patterns;
            std::lock_guard lock(mutex_);
            for (const auto& e : entries_)
                for (auto& p : e->Patterns()) patterns.push_back(std::move(p));
            return patterns;
        },
        [this] { Connected(); },
        [this](const LMqttClient::Message& m) { OnMessage(m.topic, m.payload, m.retained); });
}

void LMqttBridge::Stop() {
    // Entries are taken out under the lock and handled outside it; afterwards the bridge serves
    // nothing until SetProcessors is called again.
    std::vector<std::shared_ptr<Entry>> entries;
    {
        std::lock_guard lock(mutex_);
        entries.swap(entries_);
    }
    for (const auto& e : entries) {
        if (const auto p = e->processor.lock()) p->Unsubscribe(e.get());
        shared_->Publish(e->base + "availability", "offline");
    }
    shared_->client->Stop("offline");
}

void LMqttBridge::SetProcessors(const ProcessorList& list) {
    std::vector<std::shared_ptr<Entry>> added, gone;
    {
        std::lock_guard lock(mutex_);
        std::vector<std::shared_ptr<Entry>> next;
        for (const auto& p : list) {
            // An entry is kept while it still wraps the same processor object; a new object under
            // the same name gets a new entry.
            auto it = std::find_if(entries_.begin(), entries_.end(),
                                   [&](const auto& e) { return e->processor.lock() == p; });
            if (it != entries_.end()) {
                next.push_back(*it);
                continue;
            }
            auto e = std::make_shared<Entry>(shared_, p);
            // IDs collide when names differ only in bytes that Kept turns into '_'. The later
            // processor in the list is left out.
            if (std::any_of(next.begin(), next.end(),
                            [&](const auto& o) { return o->id == e->id; })) {
                LogLine("the processor " + p->Name() + " has the MQTT ID of another (" + e->id +
                        "); it is not published");
                continue;
            }
            next.push_back(e);
            added.push_back(e);
            // A processor that comes back under an ID still waiting to be cleared must not be
            // cleared at the next connection.
            std::erase_if(clearing_, [&](const auto& c) { return c->id == e->id; });
        }
        for (const auto& e : entries_)
            if (std::find(next.begin(), next.end(), e) == next.end()) gone.push_back(e);
        entries_ = std::move(next);
        // Cleared now, and again at the next connection in case this one is lost.
        clearing_.insert(clearing_.end(), gone.begin(), gone.end());
    }
    // Gone entries are cleared before added ones publish, so a new entry with a gone one's ID is
    // not wiped by that clear.
    for (const auto& e : gone) {
        if (const auto p = e->processor.lock()) p->Unsubscribe(e.get());
        for (const auto& pattern : e->Patterns()) shared_->client->Unsubscribe(pattern);
        e->ClearDiscovery();
    }
    for (const auto& e : added) {
        // Its commands' topics before anything of it is published.
        for (const auto& pattern : e->Patterns()) shared_->client->Subscribe(pattern);
        // Events are subscribed to before the first Refresh, so a change made after that read
        // still reaches Deliver.
        if (const auto p = e->processor.lock()) p->Subscribe(e);
        e->PublishDiscovery();
        e->Refresh();
    }
}

// Runs when the client connects. The daemon's status goes online, pending clears are sent first,
// and then each entry's discovery and full state are published again, so a clear never wipes a
// newer document of the same ID.
void LMqttBridge::Connected() {
    std::vector<std::shared_ptr<Entry>> entries, clearing;
    {
        std::lock_guard lock(mutex_);
        entries = entries_;
        clearing.swap(clearing_);
    }
    shared_->Publish(shared_->StatusTopic(), "online");
    for (const auto& e : clearing) e->ClearDiscovery();
    for (const auto& e : entries) {
        e->PublishDiscovery();
        e->Refresh();
    }
}

void LMqttBridge::OnMessage(const std::string& topic, const std::string& payload, bool retained) {
    const std::string& prefix = shared_->options.prefix;
    // Only topics under the prefix that have an ID level are taken; a message for an ID no longer
    // served is dropped.
    if (topic.rfind(prefix, 0) != 0) return;
    const std::string rest = topic.substr(prefix.size());
    const auto slash = rest.find('/');
    if (slash == std::string::npos) return;
    const std::string id = rest.substr(0, slash);
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : entries_)
            if (e->id == id) entry = e;
    }
    // Take runs outside mutex_ and gets the part of the topic after `<prefix><id>/`.
    if (entry) entry->Take(topic, rest.substr(slash + 1), payload, retained);
}

}  // namespace ostrel::service
