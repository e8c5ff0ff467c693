// The event stream and the faults through the real `ostreld`: setting
// changes made by another client, recalls, levels on request, the processor
// taken away and given back, the end on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include "CliRig.h"
#include "DaemonRig.h"
#include "LCmd.h"

namespace ServiceEventsTest {

using clitest::Medium;
using clitest::Sim;
using namespace servicetest;

// Returns a predicate for `WsClient::Next` that matches only JSON objects whose "type" equals
// `type`; a non-object or a message without "type" (read as "") never matches. `type` is captured
// by value, so the predicate can outlive the argument.
auto OfType(const std::string& type) {
    return [type](const Json& m) { return m.is_object() && m.value("type", "") == type; };
}

// Builds the raw text of a WebSocket upgrade request for `target`, so a test can read the HTTP
// status the daemon answers. Any lines in `more` must each end in "\r\n"; the final "\r\n" is the
// blank line that ends the headers.
std::string Upgrade(const std::string& target, const std::string& more = {}) {
    return "GET " + target +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
           "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" +
           more + "\r\n";
}

// Each test gets a simulated processor on the network medium and a daemon linked to it. `sim` is
// declared before `daemon`, and members are built in declaration order, so `sim.Link()` exists
// when the daemon starts.
class ServiceEvents : public testing::Test {
  protected:
    // Stops the test before its body unless the daemon started and device "0" reports online.
    void SetUp() override {
        ASSERT_TRUE(daemon.Started()) << daemon.Err();
        ASSERT_TRUE(AwaitOnline(daemon.Port(), "0", true)) << daemon.Err();
    }
    Sim sim{Medium::Net};
    Daemon daemon{{sim.Link()}};
};

TEST_F(ServiceEvents, AnotherClientsPatchIsSeenAsEvents) {
    WsClient ws(daemon.Port(), "/api/v1/devices/0/events");
    ASSERT_TRUE(ws.Open());
    EXPECT_EQ(ws.Protocol(), "ostrel.v1");
    // `Next` passes over messages until one matches, so the hello need not be the very first
    // message read.
    const auto hello = ws.Next(OfType("hello"));
    ASSERT_TRUE(hello);
    EXPECT_EQ((*hello)["device"]["name"], "dsp0");
    EXPECT_TRUE((*hello)["device"]["online"].get<bool>());

    const HttpReply r = Http(daemon.Port(), "PATCH", "/api/v1/devices/0/settings",
                             R"({"out.3.gain": "-3dB", "out.3.mute": "on"})");
    ASSERT_EQ(r.status, 200) << r.body;
    // Matched by setting name, not arrival order: one PATCH of two settings yields one event each,
    // marked "api" and carrying the value before it.
    const auto gain = ws.Next([](const Json& m) { return m.value("setting", "") == "out.3.gain"; });
    ASSERT_TRUE(gain);
    EXPECT_EQ(*gain, Json::parse(R"({"type":"setting","setting":"out.3.gain","value":"-3.0dB",)"
                                 R"("before":"-2.0dB","source":"api"})"));
    const auto mute = ws.Next([](const Json& m) { return m.value("setting", "") == "out.3.mute"; });
    ASSERT_TRUE(mute);
    EXPECT_EQ((*mute)["value"], "on");
    EXPECT_EQ((*mute)["before"], "off");

    // A recall moves the preset, and what the preset holds, as the device's.
    ASSERT_EQ(Http(daemon.Port(), "POST", "/api/v1/devices/0/presets/5/store", R"({"name": "Low"})")
                  .status,
              200);
    // After the store, preset 5 holds -3.0dB; moving the gain away gives the recall something to
    // put back.
    ASSERT_EQ(
        Http(daemon.Port(), "PATCH", "/api/v1/devices/0/settings", R"({"out.3.gain": "-9dB"})")
            .status,
        200);
    // Consumes the -9.0dB event, so the `out.3.gain` match after the recall can only be the
    // recall's own event.
    ASSERT_TRUE(ws.Next([](const Json& m) { return m.value("value", "") == "-9.0dB"; }));
    ASSERT_EQ(Http(daemon.Port(), "POST", "/api/v1/devices/0/presets/5/recall").status, 200);
    const auto preset = ws.Next(OfType("preset"));
    ASSERT_TRUE(preset);
    EXPECT_EQ((*preset)["preset"], Json::parse(R"({"number": 5, "name": "Low"})"));
    const auto back = ws.Next([](const Json& m) { return m.value("setting", "") == "out.3.gain"; });
    ASSERT_TRUE(back);
    // A value restored by a recall reports "device" as its source, where the PATCH above reported
    // "api".
    EXPECT_EQ(*back, Json::parse(R"({"type":"setting","setting":"out.3.gain","value":"-3.0dB",)"
                                 R"("before":"-9.0dB","source":"device"})"));
}

TEST_F(ServiceEvents, LevelsComeOnlyWhenAsked) {
    WsClient quiet(daemon.Port(), "/api/v1/devices/0/events");
    // The fourth argument is sent on opening and asks for levels; `quiet` asks for nothing.
    WsClient asking(daemon.Port(), "/api/v1/devices/0/events", {"ostrel.v1"}, R"({"levels": 20})");
    ASSERT_TRUE(quiet.Open() && asking.Open());
    for (int k = 0; k < 3; ++k) {
        const auto levels = asking.Next(OfType("levels"));
        ASSERT_TRUE(levels);
        // Each levels message carries 12 entries.
        EXPECT_EQ((*levels)["levels"].size(), 12u);
    }
    // The quiet one got its hello and no level: another PATCH's event comes first.
    ASSERT_EQ(Http(daemon.Port(), "PATCH", "/api/v1/devices/0/settings", R"({"out.1.mute": "on"})")
                  .status,
              200);
    // The first non-hello message on `quiet` must be the setting event; any levels message would
    // have come first.
    const auto first = quiet.Next([](const Json& m) { return m.value("type", "") != "hello"; });
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["type"], "setting");
}

TEST_F(ServiceEvents, TheProcessorTakenAwayAndGivenBack) {
    WsClient ws(daemon.Port(), "/api/v1/devices/0/events");
    ASSERT_TRUE(ws.Open());
    ASSERT_TRUE(ws.Next(OfType("hello")));
    // Silent from now on, and its connection dropped: offline at once, and
    // found by no attempt while it stays silent.
    sim.Device([](devsim::DeviceSim& d) { d.SetFault(devsim::Fault::Silent); });
    sim.Net()->DropClient();
    const auto offline = ws.Next(OfType("online"));
    ASSERT_TRUE(offline);
    EXPECT_FALSE((*offline)["online"].get<bool>());
    EXPECT_TRUE((*offline)["lastSeen"].is_string());
    const HttpReply r = Get(daemon.Port(), "/api/v1/devices/0/settings?name=out.1.gain");
    // While offline, reads and edits answer 503 instead of waiting on the processor.
    EXPECT_EQ(r.status, 503) << r.body;
    EXPECT_EQ(r.Doc()["error"], "processor offline");
    EXPECT_EQ(Http(daemon.Port(), "PATCH", "/api/v1/devices/0/settings", R"({"out.1.mute": "on"})")
                  .status,
              503);
    EXPECT_FALSE(Get(daemon.Port(), "/api/v1/devices/0").Doc()["online"].get<bool>());
    // Back: found again with the back-off, read again, and told.
    const int connections = sim.Connections();
    sim.Device([](devsim::DeviceSim& d) { d.SetFault(devsim::Fault::None); });
    sim.Net()->DropClient();
    // 60 s leaves room for the daemon's reconnection back-off; the predicate takes only an
    // "online" message whose flag is true.
    const auto online =
        ws.Next([](const Json& m) { return m.value("type", "") == "online" && m["online"]; },
                std::chrono::seconds(60));
    ASSERT_TRUE(online);
    EXPECT_GT(sim.Connections(), connections);
    EXPECT_EQ(Get(daemon.Port(), "/api/v1/devices/0/settings?name=out.1.gain").status, 200);
}

TEST_F(ServiceEvents, SigtermEndsTheConnectionWithTheEndCommand) {
    // A clean stop exits 0 and sends the end command exactly once to the processor.
    EXPECT_EQ(daemon.Stop(SIGTERM), 0) << daemon.Err();
    EXPECT_EQ(sim.Count(mcs::EndConnection), 1);
}

TEST_F(ServiceEvents, UnknownStreamsAndBadMessages) {
    // Device 7 does not exist: the client cannot open it, and the raw upgrade shows a 404.
    WsClient none(daemon.Port(), "/api/v1/devices/7/events");
    EXPECT_FALSE(none.Open());
    EXPECT_EQ(Raw(daemon.Port(), Upgrade("/api/v1/devices/7/events")).status, 404);
    // The stream opens, and the value 99 is answered with an error message on it.
    WsClient bad(daemon.Port(), "/api/v1/devices/0/events", {"ostrel.v1"}, R"({"levels": 99})");
    ASSERT_TRUE(bad.Open());
    const auto error = bad.Next(OfType("error"));
    ASSERT_TRUE(error);
    EXPECT_EQ((*error)["error"], "bad value");
    // A plain GET without the upgrade headers gets 400.
    EXPECT_EQ(Get(daemon.Port(), "/api/v1/devices/0/events").status, 400);
}

}  // namespace ServiceEventsTest
