// The processors on a real broker (Debian's mosquitto, started on loopback
// by the test): Home Assistant's discovery documents, a command of each
// kind sending what `ostrel set` sends, edits from elsewhere published, the
// last will, the broker away and back, a retained command never applied,
// bad commands refused with their reason, TLS with a password, a processor
// dropped at SIGHUP, and a fleet of daemons on one broker.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <set>

#include "CliRig.h"
#include "DaemonRig.h"
#include "LCmd.h"
#include "MqttRig.h"

namespace ServiceMqttTest {

using clitest::Medium;
using clitest::Sim;
using namespace servicetest;
using namespace std::chrono_literals;
using journal::CodeOf;
using journal::Since;

// The daemon names its processor `client` + "_dsp0" in topics (see `One`), and its own status
// topic uses `client` alone.
std::vector<std::string> Args(const Sim& sim, const Broker& broker, const std::string& client) {
    // No looks: the journal holds what the commands sent, and nothing else.
    return {sim.Link(), "--look-every", "0", "--mqtt", broker.Url(), "--mqtt-client-id", client};
}

// True for "homeassistant/<...>/config", e.g. "homeassistant/switch/hall_dsp0/out.1/config"; false
// for "ostrel/hall/config".
bool IsConfig(const std::string& topic) {
    return topic.rfind("homeassistant/", 0) == 0 && topic.size() > 7 &&
           topic.compare(topic.size() - 7, 7, "/config") == 0;
}

// The discovery documents held now, by topic (an empty one removes its entity).
std::map<std::string, Json> Configs(MqttClient& c, const std::string& id) {
    // Parsing without exceptions turns a malformed payload into a discarded value rather than a
    // throw; empty payloads are skipped because they mean the entity was removed.
    std::map<std::string, Json> out;
    for (const auto& [topic, payload] : c.Latest())
        if (IsConfig(topic) && topic.find("/" + id + "/") != std::string::npos && !payload.empty())
            out[topic] = Json::parse(payload, nullptr, false);
    return out;
}

// 1 select, and for each of 12 channels a number, a switch and a sensor, and 1 binary_sensor.
constexpr std::size_t kEntities = 1 + 12 * 3 + 1;

// Counts only documents whose payload names a "model", and requires exactly `kEntities` of them,
// so both a missing entity and an extra one fail; waits up to 60 s.
bool AllDiscovered(MqttClient& c, const std::string& id) {
    return c.AwaitLatest(
        [&](const std::map<std::string, std::string>& latest) {
            // Each as the processor online tells it (its model known).
            std::size_t n = 0;
            for (const auto& [topic, payload] : latest)
                n += IsConfig(topic) && topic.find("/" + id + "/") != std::string::npos &&
                     payload.find("\"model\"") != std::string::npos;
            return n == kEntities;
        },
        60s);
}

// What `ostrel set` sends of the assignments after its read, on a processor of its own.
journal::Journal OstrelSetSends(const std::string& assignment) {
    // Runs `ostrel set` against a fresh simulator, so the result does not depend on the daemon's
    // processor.
    Sim direct(Medium::Net);
    clitest::OstrelRun run;
    run.args = {direct.Link(), "set", assignment};
    const auto r = clitest::RunOstrelBinary(run);
    EXPECT_EQ(r.status, 0) << r.Describe();
    const journal::Journal all = direct.Journal();
    // The index of the last NextChunk frame: what follows it is the set itself, not the read
    // before it.
    std::size_t lastChunk = 0;
    for (std::size_t k = 0; k < all.size(); ++k)
        if (CodeOf(all[k]) == mcs::NextChunk) lastChunk = k;
    // Returns empty when the run did not end with the end command; callers assert the result is
    // not empty.
    if (all.empty() || CodeOf(all.back()) != mcs::EndConnection) return {};
    // Keeps the frames after the last NextChunk and drops the final end command; e.g. [...,
    // NextChunk, Gain, EndConnection] gives [Gain].
    return journal::Journal(all.begin() + std::ptrdiff_t(lastChunk + 1), all.end() - 1);
}

// Waits until the device has taken at least `count` requests since `mark`.
journal::Journal AwaitRequests(Sim& sim, std::size_t mark, std::size_t count) {
    // Polls every 20 ms for up to 30 s and returns whatever has arrived even if short of `count`,
    // so callers compare contents rather than trust the count.
    const auto until = std::chrono::steady_clock::now() + 30s;
    journal::Journal got;
    do {
        got = Since(sim.Journal(), mark);
        if (got.size() >= count) break;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < until);
    return got;
}

// The broker, a processor on the simulator, its daemon connected to both,
// and a client of the topics that has seen the processor online.
struct One {
    // Each step returns early on failure and leaves `ready` false; `Ready()` then reports the
    // broker's log and the daemon's stderr.
    explicit One(const std::string& clientId) : id(clientId + "_dsp0") {
        if (!broker.Running()) return;
        // `Args` needs `sim` and `broker`, which are declared before `daemon`, so they are built
        // first; the daemon and client are optional and are only made once the broker runs.
        daemon.emplace(Args(sim, broker, clientId));
        if (!daemon->Started() || !daemon->Says("connected to the MQTT broker") ||
            !AwaitOnline(daemon->Port(), "0", true))
            return;
        client.emplace(broker, std::vector<std::string>{"homeassistant/#", "ostrel/#"});
        // Ready only once the processor's availability topic says "online", which also shows the
        // client's subscription works.
        ready = client->Ready() && client->NextOn("ostrel/" + id + "/availability", "online");
    }
    testing::AssertionResult Ready() const {
        if (ready) return testing::AssertionSuccess();
        return testing::AssertionFailure() << broker.Log() << (daemon ? daemon->Err() : "");
    }
    const std::string id;
    Broker broker;
    Sim sim{Medium::Net};
    std::optional<Daemon> daemon;
    std::optional<MqttClient> client;
    bool ready = false;
};

// Every test is skipped when the broker program is absent.
class ServiceMqtt : public testing::Test {
  protected:
    void SetUp() override {
        if (!HaveMosquitto()) GTEST_SKIP() << "no /usr/sbin/mosquitto (Debian's mosquitto)";
    }
    static void Connected(const Daemon& daemon) {
        ASSERT_TRUE(daemon.Started()) << daemon.Err();
        ASSERT_TRUE(daemon.Says("connected to the MQTT broker")) << daemon.Err();
        ASSERT_TRUE(AwaitOnline(daemon.Port(), "0", true)) << daemon.Err();
    }
};

TEST_F(ServiceMqtt, DiscoveryDocumentsHoldWhatHomeAssistantNeedsOfEachComponent) {
    One rig("hall");
    ASSERT_TRUE(rig.Ready());
    Daemon& daemon = *rig.daemon;
    MqttClient& ha = *rig.client;
    // The daemon's own status topic ("hall") is separate from the processor's availability topic
    // ("hall_dsp0").
    ASSERT_TRUE(AllDiscovered(ha, "hall_dsp0")) << daemon.Err();
    ASSERT_TRUE(ha.NextOn("ostrel/hall/status", "online"));

    // The fields each component needs, besides name, unique_id, device and availability.
    const std::map<std::string, std::vector<std::string>> needs = {
        {"select", {"command_topic", "state_topic", "options"}},
        {"number", {"command_topic", "state_topic", "min", "max", "step"}},
        {"switch", {"command_topic", "state_topic", "payload_on", "payload_off"}},
        {"sensor", {"state_topic", "value_template", "unit_of_measurement"}},
        {"binary_sensor", {"state_topic", "payload_on", "payload_off"}},
    };
    std::map<std::string, int> counts;
    std::set<std::string> uniqueIds;
    for (const auto& [topic, doc] : Configs(ha, "hall_dsp0")) {
        SCOPED_TRACE(topic);
        // The component is the text between the 14-character "homeassistant/" prefix and the next
        // slash, e.g. "switch".
        const std::string component = topic.substr(14, topic.find('/', 14) - 14);
        ASSERT_TRUE(needs.count(component));
        ++counts[component];
        ASSERT_TRUE(doc.is_object());
        for (const char* key : {"name", "unique_id", "device", "availability"})
            EXPECT_TRUE(doc.contains(key)) << key;
        for (const std::string& key : needs.at(component)) EXPECT_TRUE(doc.contains(key)) << key;
        // `insert` returns false on a duplicate, so no two documents may share a unique_id.
        EXPECT_TRUE(uniqueIds.insert(doc.value("unique_id", "")).second);
        EXPECT_EQ(doc["device"]["identifiers"], Json::array({"hall_dsp0"}));
        EXPECT_EQ(doc["device"]["model"], "Ostrel V010 DSP 4x8");
        const Json avail = doc["availability"];
        ASSERT_EQ(avail.size(), 2u);
        EXPECT_EQ(avail[0]["topic"], "ostrel/hall/status");
        EXPECT_EQ(avail[1]["topic"], "ostrel/hall_dsp0/availability");
        // With mode "all", an entity counts as available only while both the daemon's status and
        // the processor's availability say online.
        EXPECT_EQ(doc["availability_mode"], "all");
        // Every state it names is on the broker.
        EXPECT_TRUE(ha.AwaitLatest([&](const auto& l) { return l.count(doc["state_topic"]); }, 10s))
            << doc["state_topic"];
        if (component == "number") {
            EXPECT_EQ(doc["min"], -60.0);
            EXPECT_EQ(doc["max"], 12.0);
            EXPECT_EQ(doc["step"], 0.5);
        }
        if (component == "select") {
            EXPECT_EQ(doc["options"], Json::array({"Stage Left", "Hall Wide"}));
        }
    }
    // 1 + 12 + 1 + 12 + 12 = 38, which is `kEntities`.
    EXPECT_EQ(
        counts,
        (std::map<std::string, int>{
            {"binary_sensor", 1}, {"number", 12}, {"select", 1}, {"sensor", 12}, {"switch", 12}}));
    // The state as the API reads it.
    const auto latest = ha.Latest();
    // States are published without units: gains as plain numbers with one decimal, mute as "OFF"
    // or "ON".
    EXPECT_EQ(latest.at("ostrel/hall_dsp0/preset"), "Stage Left");
    EXPECT_EQ(latest.at("ostrel/hall_dsp0/preset/number"), "2");
    EXPECT_EQ(latest.at("ostrel/hall_dsp0/in.A/gain"), "-3.0");
    EXPECT_EQ(latest.at("ostrel/hall_dsp0/out.3/gain"), "-2.0");
    EXPECT_EQ(latest.at("ostrel/hall_dsp0/out.1/mute"), "OFF");
    EXPECT_EQ(latest.at("ostrel/hall_dsp0/out.1/polarity"), "Normal");
    ASSERT_TRUE(ha.AwaitLatest([](const auto& l) { return l.count("ostrel/hall_dsp0/levels"); }));
    // Levels come as one JSON object with one key per channel, 12 in all.
    const Json levels = Json::parse(ha.Latest().at("ostrel/hall_dsp0/levels"), nullptr, false);
    EXPECT_EQ(levels.size(), 12u);
    EXPECT_TRUE(levels.contains("out.8"));
    // Retained: a client that comes later finds them all.
    MqttClient later(rig.broker, {"homeassistant/#"});
    ASSERT_TRUE(AllDiscovered(later, "hall_dsp0"));
    // Documents arriving at a late subscriber carry the retained flag.
    EXPECT_TRUE(later.Next([](const MqttMessage& m) { return m.retained; }, 1s));
}

TEST_F(ServiceMqtt, ACommandOfEachKindSendsWhatOstrelSetSends) {
    struct Case {
        const char* topic;  // after ostrel/cmd_dsp0/
        const char* payload;
        const char* assignment;  // what ostrel set is given
        const char* state;       // its state topic, and the state after
        const char* after;
    };
    // The last two cases share the free-form "setting/set" topic, one as an assignment and one as
    // JSON; they have no state topic, so only the journal is compared.
    const Case cases[] = {
        {"out.3/gain/set", "-3.5", "out.3.gain=-3.5dB", "out.3/gain", "-3.5"},
        {"in.B/mute/set", "ON", "in.B.mute=on", "in.B/mute", "ON"},
        {"out.2/polarity/set", "Inverse", "out.2.polarity=Inverse", "out.2/polarity", "Inverse"},
        {"in.C/gain/set", "6", "in.C.gain=6", "in.C/gain", "6.0"},
        {"setting/set", "in.A.peq.2.freq=1000Hz", "in.A.peq.2.freq=1000Hz", nullptr, nullptr},
        {"setting/set", R"({"out.8.delay": "1ms"})", "out.8.delay=1ms", nullptr, nullptr},
    };
    One rig("cmd");
    ASSERT_TRUE(rig.Ready());
    Sim& sim = rig.sim;
    Daemon& daemon = *rig.daemon;
    MqttClient& c = *rig.client;
    // Opened before any command, so the first setting event it reads is from the first case.
    WsClient events(daemon.Port(), "/api/v1/devices/0/events");
    // Waits for the initial state before the first command, so that command's state update is not
    // confused with the initial one.
    ASSERT_TRUE(c.NextOn("ostrel/cmd_dsp0/out.3/gain"));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.topic + std::string(" ") + k.payload);
        const journal::Journal expected = OstrelSetSends(k.assignment);
        ASSERT_FALSE(expected.empty());
        const std::size_t mark = sim.Journal().size();
        ASSERT_TRUE(c.Publish(std::string("ostrel/cmd_dsp0/") + k.topic, k.payload));
        if (k.state) {
            ASSERT_TRUE(c.NextOn(std::string("ostrel/cmd_dsp0/") + k.state, k.after));
        }
        // Compares the daemon's requests with what `ostrel set` sends for the same assignment,
        // frame by frame and in order.
        const journal::Journal sent = AwaitRequests(sim, mark, expected.size());
        EXPECT_EQ(journal::FirstDifference(expected, sent), std::nullopt);
    }
    // Edits of the processor's one editor, as a client's: the history's steps.
    Json history = Json::object();
    // Polls up to 200 times, 50 ms apart, until "done" reaches 6, one step per case; a reply that
    // is not an object counts as none done.
    for (int k = 0; k < 200 && history.value("done", 0) < 6; ++k) {
        if (k) std::this_thread::sleep_for(50ms);  // the last step is taken once answered
        history = Get(daemon.Port(), "/api/v1/devices/0/history").Doc();
        if (!history.is_object()) history = Json::object();
    }
    EXPECT_EQ(history.value("done", 0), 6) << history.dump();
    // The preset's select: an option by name recalls that preset.
    const std::size_t mark = sim.Journal().size();
    // The select's options are preset names; publishing one recalls that preset, so the first
    // request sent is a recall.
    ASSERT_TRUE(c.Publish("ostrel/cmd_dsp0/preset/set", "Hall Wide"));
    ASSERT_TRUE(c.NextOn("ostrel/cmd_dsp0/preset", "Hall Wide"));
    const journal::Journal sent = Since(sim.Journal(), mark);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(CodeOf(sent.front()), mcs::RecallPreset);
    // With no wait, no error may already have been published for any of the commands.
    EXPECT_FALSE(
        c.Next([](const MqttMessage& m) { return m.topic == "ostrel/cmd_dsp0/error"; }, 0ms));
    // The events name the broker as who asked.
    const auto event = events.Next([](const Json& m) { return m.value("type", "") == "setting"; });
    ASSERT_TRUE(event);
    EXPECT_EQ((*event)["source"], "mqtt");
}

TEST_F(ServiceMqtt, EditsThroughTheApiAndTheForwardedPortArePublished) {
    One rig("edit");
    ASSERT_TRUE(rig.Ready());
    Daemon& daemon = *rig.daemon;
    MqttClient& c = *rig.client;
    ASSERT_TRUE(c.NextOn("ostrel/edit_dsp0/out.4/gain", "0.0"));
    const HttpReply r =
        Http(daemon.Port(), "PATCH", "/api/v1/devices/0/settings", R"({"out.4.gain": "-7dB"})");
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_TRUE(c.NextOn("ostrel/edit_dsp0/out.4/gain", "-7.0"));
    clitest::OstrelRun run;
    run.args = {"--net=127.0.0.1:" + std::to_string(daemon.ForwardPort()), "set", "out.2.mute=on"};
    const auto f = clitest::RunOstrelBinary(run);
    ASSERT_EQ(f.status, 0) << f.Describe();
    EXPECT_TRUE(c.NextOn("ostrel/edit_dsp0/out.2/mute", "ON"));
}

// SIGKILL leaves the broker to publish the daemon's last will; SIGTERM has the daemon publish
// "offline" itself as it stops. Both runs reuse one simulator and client id.
TEST_F(ServiceMqtt, TheLastWillSaysOfflineWhenTheDaemonDiesAndItsLastWordsWhenItStops) {
    Broker broker;
    ASSERT_TRUE(broker.Running()) << broker.Log();
    Sim sim(Medium::Net);
    MqttClient c(broker, {"ostrel/+/status"});
    ASSERT_TRUE(c.Ready());
    for (int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(signal);
        Daemon daemon(Args(sim, broker, "will"));
        Connected(daemon);
        ASSERT_TRUE(c.NextOn("ostrel/will/status", "online"));
        daemon.Stop(signal);
        EXPECT_TRUE(c.NextOn("ostrel/will/status", "offline"));
    }
}

TEST_F(ServiceMqtt, TheBrokerAwayLeavesTheApiServingAndEverythingIsPublishedAgainAtItsReturn) {
    Broker broker;
    ASSERT_TRUE(broker.Running()) << broker.Log();
    Sim sim(Medium::Net);
    Daemon daemon(Args(sim, broker, "back"));
    Connected(daemon);
    broker.Stop();
    // The daemon logs that it is retrying while the broker is away; the API keeps serving
    // meanwhile.
    ASSERT_TRUE(daemon.Says("trying again")) << daemon.Err();
    // Meanwhile the API serves, and takes an edit.
    const HttpReply r =
        Http(daemon.Port(), "PATCH", "/api/v1/devices/0/settings", R"({"out.6.gain": "-4dB"})");
    ASSERT_EQ(r.status, 200) << r.body;
    // The broker back, empty (it keeps nothing): everything again, the edit too.
    ASSERT_TRUE(broker.Restart()) << broker.Log();
    MqttClient c(broker, {"homeassistant/#", "ostrel/#"});
    ASSERT_TRUE(c.Ready());
    EXPECT_TRUE(AllDiscovered(c, "back_dsp0")) << daemon.Err();
    // 60 s allows for the daemon's reconnection delay.
    EXPECT_TRUE(c.NextOn("ostrel/back_dsp0/out.6/gain", "-4.0", 60s));
    EXPECT_TRUE(c.NextOn("ostrel/back/status", "online"));
    // And commands are taken again.
    ASSERT_TRUE(c.Publish("ostrel/back_dsp0/out.6/gain/set", "-5"));
    EXPECT_TRUE(c.NextOn("ostrel/back_dsp0/out.6/gain", "-5.0"));
}

TEST_F(ServiceMqtt, ARetainedCommandIsNeverAppliedAgain) {
    Broker broker;
    ASSERT_TRUE(broker.Running()) << broker.Log();
    Sim sim(Medium::Net);
    MqttClient c(broker, {"ostrel/#"});
    ASSERT_TRUE(c.Ready());
    {
        Daemon daemon(Args(sim, broker, "keep"));
        Connected(daemon);
        ASSERT_TRUE(c.NextOn("ostrel/keep_dsp0/out.7/gain", "0.0"));
        // Live, it is a command like any other: applied once.
        ASSERT_TRUE(c.Publish("ostrel/keep_dsp0/out.7/gain/set", "-9", true));
        ASSERT_TRUE(c.NextOn("ostrel/keep_dsp0/out.7/gain", "-9.0"));
        // Moves the gain to -1 dB, so a second application of the retained -9 would show.
        const HttpReply r =
            Http(daemon.Port(), "PATCH", "/api/v1/devices/0/settings", R"({"out.7.gain": "-1dB"})");
        ASSERT_EQ(r.status, 200) << r.body;
        ASSERT_TRUE(c.NextOn("ostrel/keep_dsp0/out.7/gain", "-1.0"));
    }
    // The daemon again: the broker hands it the command it kept, which is refused.
    Daemon daemon(Args(sim, broker, "keep"));
    Connected(daemon);
    const std::size_t mark = sim.Journal().size();
    const auto error = c.NextOn("ostrel/keep_dsp0/error");
    ASSERT_TRUE(error);
    const Json doc = Json::parse(error->payload, nullptr, false);
    EXPECT_EQ(doc["topic"], "ostrel/keep_dsp0/out.7/gain/set");
    EXPECT_EQ(doc["error"], "retained command");
    EXPECT_EQ(Get(daemon.Port(), "/api/v1/devices/0/settings?name=out.7.gain")
                  .Doc()["settings"]["out.7.gain"],
              "-1.0dB");
    // No gain request reached the processor after the restart.
    for (const auto& f : Since(sim.Journal(), mark)) EXPECT_NE(CodeOf(f), mcs::Gain);
    // A retained message with an empty payload makes an MQTT broker drop the retained command.
    c.Publish("ostrel/keep_dsp0/out.7/gain/set", "", true);  // cleared
}

TEST_F(ServiceMqtt, BadCommandsAreRefusedWithAReasonAndNothingIsSent) {
    struct Case {
        // Topics are completed with "ostrel/bad_dsp0/" before publishing.
        std::string topic;  // after ostrel/bad_dsp0/
        std::string payload;
        const char* error;
    };
    // The two oversized payloads, of 300 and 70000 characters, both fail with "too large"; the two
    // raw bytes and the blank payload both fail with "bad payload".
    const std::vector<Case> cases = {
        {"out.1/gain/set", "loud", "bad value"},
        {"out.1/gain/set", "99", "bad value"},
        {"out.1/gain/set", std::string(300, '1'), "too large"},
        {"out.1/gain/set", "\xff\xfe", "bad payload"},
        {"out.1/gain/set", "  ", "bad payload"},
        {"out.1/mute/set", "maybe", "bad value"},
        {"in.Z/gain/set", "-3", "unknown command"},
        {"out.1/volume/set", "-3", "unknown command"},
        {"preset/set", "No Such Preset", "unknown preset"},
        {"setting/set", "{\"out.1.gain\": ", "bad JSON"},
        {"setting/set", R"({"out.1.gain": -3})", "bad value"},
        {"setting/set", "no.such.setting=1", "bad value"},
        {"setting/set", std::string(70000, 'x'), "too large"},
        {"setting/get", "no.such.*", "unknown setting"},
    };
    One rig("bad");
    ASSERT_TRUE(rig.Ready());
    Sim& sim = rig.sim;
    MqttClient& c = *rig.client;
    // One mark for all cases: across all of them the processor must receive no request.
    const std::size_t mark = sim.Journal().size();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.topic + " " + k.payload.substr(0, 40));
        const std::string topic = "ostrel/bad_dsp0/" + k.topic;
        ASSERT_TRUE(c.Publish(topic, k.payload));
        const auto e = c.NextOn("ostrel/bad_dsp0/error");
        ASSERT_TRUE(e);
        const Json doc = Json::parse(e->payload, nullptr, false);
        EXPECT_EQ(doc["topic"], topic);
        EXPECT_EQ(doc["error"], k.error) << e->payload;
        // Each refusal names the topic and a reason, and carries a non-empty detail.
        EXPECT_FALSE(doc.value("detail", "").empty());
    }
    EXPECT_TRUE(Since(sim.Journal(), mark).empty());
    // A setting's value asked for is answered on its own topic.
    ASSERT_TRUE(c.Publish("ostrel/bad_dsp0/setting/get", "out.3.gain in.A.mute"));
    const auto value = c.NextOn("ostrel/bad_dsp0/setting/value");
    ASSERT_TRUE(value);
    EXPECT_EQ(Json::parse(value->payload)["settings"],
              (Json{{"out.3.gain", "-2.0dB"}, {"in.A.mute", "off"}}));
}

TEST_F(ServiceMqtt, ABrokerWithTlsAndAPasswordIsReachedWithTheirsAlone) {
    // The broker demands TLS and a user name with a password; the daemon reads its password from a
    // file.
    Broker broker({.tls = true, .user = "ostreld", .password = "s3cret-pass"});
    ASSERT_TRUE(broker.Running()) << broker.Log();
    testsupport::TempDir dir;
    const std::string good = dir.path + "/good", wrong = dir.path + "/wrong",
                      open = dir.path + "/open";
    std::ofstream(good) << "s3cret-pass\n";
    std::ofstream(wrong) << "not-it\n";
    // The "open" file holds the right password but mode 0640 lets the group read it; "good" and
    // "wrong" are 0600.
    std::ofstream(open) << "s3cret-pass\n";
    ::chmod(good.c_str(), 0600);
    ::chmod(wrong.c_str(), 0600);
    ::chmod(open.c_str(), 0640);
    Sim sim(Medium::Net);
    auto args = [&](const std::string& client, const std::string& file) {
        auto a = Args(sim, broker, client);
        a.insert(a.end(), {"--mqtt-ca-file", broker.CaFile(), "--mqtt-username", "ostreld",
                           "--mqtt-password-file", file});
        return a;
    };
    // A password file others may read: the daemon does not start.
    Daemon refused(args("open", open));
    // Exits with status 2 without starting.
    EXPECT_EQ(refused.Wait(20s), 2);
    EXPECT_NE(refused.Err().find("may be read by others"), std::string::npos) << refused.Err();
    // A wrong password: refused by the broker; the API serves all the same.
    {
        Daemon daemon(args("wrong", wrong));
        ASSERT_TRUE(daemon.Started()) << daemon.Err();
        // The broker's refusal is logged, yet the API still serves and reaches the processor.
        EXPECT_TRUE(daemon.Says("refused")) << daemon.Err();
        EXPECT_TRUE(AwaitOnline(daemon.Port(), "0", true));
    }
    Daemon daemon(args("tls", good));
    Connected(daemon);
    MqttClient c(broker, {"ostrel/#"},
                 {.user = "ostreld", .password = "s3cret-pass", .caFile = broker.CaFile()});
    ASSERT_TRUE(c.Ready());
    EXPECT_TRUE(c.NextOn("ostrel/tls/status", "online"));
    ASSERT_TRUE(c.Publish("ostrel/tls_dsp0/out.5/mute/set", "ON"));
    EXPECT_TRUE(c.NextOn("ostrel/tls_dsp0/out.5/mute", "ON"));
    // The password never appears in the daemon's stderr.
    EXPECT_EQ(daemon.Err().find("s3cret"), std::string::npos);
}

TEST_F(ServiceMqtt, AProcessorDroppedAtSighupHasItsEntitiesRemoved) {
    Broker broker;
    ASSERT_TRUE(broker.Running()) << broker.Log();
    Sim a(Medium::Net), b(Medium::Net);
    testsupport::TempDir dir;
    const std::string conf = dir.path + "/ostreld.conf";
    auto write = [&](bool both) {
        std::ofstream f(conf);
        // Section names follow the client id, so the processors appear as "hup_a" and "hup_b";
        // level-rate 0 is set here as well.
        f << "[mqtt]\nurl = " << broker.Url() << "\nclient-id = hup\nlevel-rate = 0\n";
        // `substr(6)` drops the link argument's first six characters, leaving what follows for
        // "net =".
        f << "[a]\nnet = " << a.Link().substr(6) << "\n";
        if (both) f << "[b]\nnet = " << b.Link().substr(6) << "\n";
    };
    write(true);
    Daemon daemon({"--config", conf, "--look-every", "0"});
    Connected(daemon);
    MqttClient c(broker, {"homeassistant/#"});
    ASSERT_TRUE(c.Ready());
    ASSERT_TRUE(AllDiscovered(c, "hup_a"));
    ASSERT_TRUE(AllDiscovered(c, "hup_b"));
    write(false);
    daemon.Signal(SIGHUP);
    ASSERT_TRUE(daemon.Says("SIGHUP: read")) << daemon.Err();
    // Waits until no non-empty retained payload remains under "/hup_b/": each of b's documents has
    // been emptied.
    EXPECT_TRUE(c.AwaitLatest([](const auto& l) {
        for (const auto& [topic, payload] : l)
            if (topic.find("/hup_b/") != std::string::npos && !payload.empty()) return false;
        return true;
    })) << daemon.Err();
    // Processor a keeps all 38 of its documents.
    EXPECT_EQ(Configs(c, "hup_a").size(), kEntities);
    // The broker forgot them too: a client that comes later finds none of b.
    MqttClient later(broker, {"homeassistant/+/hup_b/#"});
    ASSERT_TRUE(later.Ready());
    // Nothing at all arrives for b within 500 ms.
    EXPECT_FALSE(later.Next([](const MqttMessage&) { return true; }, 500ms));
    // And its state: of b, the broker keeps only that it is offline.
    MqttClient state(broker, {"ostrel/hup_b/#"});
    ASSERT_TRUE(state.Ready());
    // Of b's own topics, only its availability is left, and it says "offline".
    EXPECT_TRUE(state.NextOn("ostrel/hup_b/availability", "offline"));
    EXPECT_FALSE(state.Next(
        [](const MqttMessage& m) { return m.topic != "ostrel/hup_b/availability"; }, 500ms));
}

TEST_F(ServiceMqtt, AFleetOfDaemonsOnOneBrokerIsDiscoveredAndEachCommandReachesItsProcessor) {
    constexpr int kDaemons = 4, kEach = 5;
    Broker broker;
    ASSERT_TRUE(broker.Running()) << broker.Log();
    std::vector<std::unique_ptr<Sim>> sims;
    std::vector<std::unique_ptr<Daemon>> daemons;
    for (int d = 0; d < kDaemons; ++d) {
        // Forwarding is turned off for these daemons, and level publishing is set to 0.
        std::vector<std::string> args = {"--look-every",
                                         "0",
                                         "--no-forward",
                                         "--mqtt",
                                         broker.Url(),
                                         "--mqtt-client-id",
                                         "room" + std::to_string(d),
                                         "--mqtt-level-rate",
                                         "0"};
        for (int k = 0; k < kEach; ++k) {
            sims.push_back(std::make_unique<Sim>(Medium::Net));
            // Each daemon gets five processors, indexed 0 to 4 in its API.
            args.push_back(sims.back()->Link());
        }
        daemons.push_back(std::make_unique<Daemon>(args));
    }
    for (auto& d : daemons) ASSERT_TRUE(d->Says("connected to the MQTT broker")) << d->Err();
    MqttClient c(broker, {"homeassistant/#", "ostrel/+/error"});
    ASSERT_TRUE(c.Ready());
    for (int d = 0; d < kDaemons; ++d)
        for (int k = 0; k < kEach; ++k)
            ASSERT_TRUE(AllDiscovered(c, "room" + std::to_string(d) + "_dsp" + std::to_string(k)));
    // One command each, its gain its own: each processor holds its own alone.
    for (int d = 0; d < kDaemons; ++d)
        for (int k = 0; k < kEach; ++k)
            c.Publish(
                "ostrel/room" + std::to_string(d) + "_dsp" + std::to_string(k) + "/out.1/gain/set",
                "-" + std::to_string(d * kEach + k + 1));
    for (int d = 0; d < kDaemons; ++d)
        for (int k = 0; k < kEach; ++k) {
            const std::string want = "-" + std::to_string(d * kEach + k + 1) + ".0dB";
            const auto until = std::chrono::steady_clock::now() + 30s;
            std::string got;
            // Polls each daemon's API every 50 ms for up to 30 s until the gain shows.
            while (std::chrono::steady_clock::now() < until) {
                const Json doc =
                    Get(daemons[std::size_t(d)]->Port(),
                        "/api/v1/devices/" + std::to_string(k) + "/settings?name=out.1.gain")
                        .Doc();
                if (doc.is_object() && doc.contains("settings"))
                    got = doc["settings"].value("out.1.gain", "");
                if (got == want) break;
                std::this_thread::sleep_for(50ms);
            }
            EXPECT_EQ(got, want) << "room" << d << " dsp" << k << "\n"
                                 << daemons[std::size_t(d)]->Err();
        }
    // With no wait, none of the twenty commands may have produced an error.
    EXPECT_FALSE(c.Next([](const MqttMessage& m) { return m.topic.ends_with("/error"); }, 0ms));
}

TEST_F(ServiceMqtt, ABurstOfCommandsEndsAtTheLastValueSentInOrder) {
    One rig("burst");
    ASSERT_TRUE(rig.Ready());
    Sim& sim = rig.sim;
    MqttClient& c = *rig.client;
    const journal::Journal last = OstrelSetSends("out.1.gain=-40dB");
    // The -40 dB set must be a single frame, so each gain request can be compared with it
    // directly.
    ASSERT_EQ(last.size(), 1u);
    // A processor that takes its time over a gain: the commands that come
    // meanwhile wait, and each waiting one gives way to a later value.
    sim.Device([&](devsim::DeviceSim& d) { d.workTime[CodeOf(last.front())] = 300ms; });
    const std::size_t mark = sim.Journal().size();
    for (int k = 1; k <= 40; ++k)
        c.Publish("ostrel/burst_dsp0/out.1/gain/set", "-" + std::to_string(k));
    ASSERT_TRUE(c.NextOn("ostrel/burst_dsp0/out.1/gain", "-40.0"));
    // A few gains, each another value, the last -40 dB: not the forty.
    const journal::Journal sent = Since(sim.Journal(), mark);
    ASSERT_FALSE(sent.empty());
    // At most 8 gain frames for 40 commands, each differing from the one before and the last equal
    // to the -40 dB frame.
    EXPECT_LE(sent.size(), 8u);
    EXPECT_EQ(sent.back(), last.front());
    for (std::size_t k = 0; k < sent.size(); ++k) {
        EXPECT_EQ(CodeOf(sent[k]), CodeOf(last.front()));
        if (k > 0) {
            EXPECT_NE(sent[k], sent[k - 1]);
        }
    }
}

}  // namespace ServiceMqttTest
