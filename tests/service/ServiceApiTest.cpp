// The HTTP API through the real `ostreld` against the simulator on loopback:
// every route with good and bad input; each bad call answered with its
// status and nothing sent to the processor (its journal unchanged); a PATCH
// sends what `ostrel set` of the same assignments sends.
#include <gtest/gtest.h>

#include "ApiSchema.h"
#include "CliRig.h"
#include "DaemonRig.h"
#include "LCmd.h"

namespace ServiceApiTest {

using clitest::Medium;
using clitest::Sim;
using namespace servicetest;

class ServiceApi : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(daemon.Started()) << daemon.Err();
        ASSERT_TRUE(AwaitOnline(daemon.Port(), "hall", true)) << daemon.Err();
    }
    HttpReply Call(const std::string& method, const std::string& path, const std::string& body = {},
                   const Headers& headers = {}) {
        return Http(daemon.Port(), method, "/api/v1" + path, body, headers);
    }
    // The call's status, and nothing sent to the processor meanwhile.
    void ExpectRefused(const std::string& method, const std::string& path, const std::string& body,
                       int status, const std::string& error = {}, const Headers& headers = {}) {
        const auto before = journal::Without(sim.Journal(), kLooks);
        const HttpReply r = Call(method, path, body, headers);
        EXPECT_EQ(r.status, status) << method << " " << path << " " << body << ": " << r.body;
        const Json doc = r.Doc();
        ASSERT_TRUE(doc.is_object()) << r.body;
        EXPECT_TRUE(doc.contains("error") && doc.contains("detail")) << r.body;
        if (!error.empty()) {
            EXPECT_EQ(doc.value("error", ""), error) << r.body;
        }
        EXPECT_EQ(r.Header("content-type"), "application/json; charset=utf-8");
        EXPECT_EQ(journal::Without(sim.Journal(), kLooks), before)
            << method << " " << path << " sent something";
    }

    Sim sim{Medium::Net};
    clitest::TempDir web;
    Daemon daemon{{sim.Link(), "--name", "hall", "--web", web.Path("")}};
};

TEST_F(ServiceApi, DevicesNameTheProcessorByNameAndIndex) {
    const Json all = Call("GET", "/devices").Doc();
    ASSERT_EQ(all["devices"].size(), 1u);
    const Json d = all["devices"][0];
    EXPECT_EQ(d["index"], 0);
    EXPECT_EQ(d["name"], "hall");
    EXPECT_EQ(d["link"].get<std::string>().rfind("net:127.0.0.1:", 0), 0u);
    EXPECT_TRUE(d["online"].get<bool>());
    EXPECT_FALSE(d["identity"].get<std::string>().empty());
    EXPECT_TRUE(d["lastSeen"].is_string());
    EXPECT_TRUE(d["lock"].contains("machine") && d["lock"].contains("panel"));
    EXPECT_TRUE(d["preset"].contains("number"));
    EXPECT_EQ(Call("GET", "/devices/0").Doc(), Call("GET", "/devices/hall").Doc());
    ExpectRefused("GET", "/devices/kitchen", {}, 404, "unknown processor");
    ExpectRefused("GET", "/devices/1", {}, 404, "unknown processor");
    ExpectRefused("GET", "/nothing", {}, 404);
    ExpectRefused("DELETE", "/devices/0", {}, 405);
}

TEST_F(ServiceApi, SettingsReadAsOstrelGetGivesThem) {
    const HttpReply one = Call("GET", "/devices/hall/settings?name=out.3.mute&name=out.3.gain");
    EXPECT_EQ(one.status, 200);
    // In the order asked, as the simulated unit holds them.
    EXPECT_EQ(one.Doc(), Json::parse(R"({"settings":{"out.3.mute":"off","out.3.gain":"-2.0dB"}})"));
    EXPECT_EQ(one.body, R"({"settings":{"out.3.mute":"off","out.3.gain":"-2.0dB"}})");
    const Json pattern = Call("GET", "/devices/0/settings?name=in.%2A.mute").Doc()["settings"];
    EXPECT_EQ(pattern.size(), 4u);
    EXPECT_TRUE(pattern.contains("in.A.mute") && pattern.contains("in.D.mute"));
    EXPECT_GT(Call("GET", "/devices/0/settings").Doc()["settings"].size(), 100u);
    ExpectRefused("GET", "/devices/0/settings?name=out.9.gain", {}, 404, "unknown setting");
    ExpectRefused("GET", "/devices/0/settings?name=%zz", {}, 400);
}

TEST_F(ServiceApi, BadEditsAreRefusedWithNothingSent) {
    const std::string path = "/devices/0/settings";
    // A coefficient file the service could read: a path is refused all the
    // same (the coefficients are given as values).
    clitest::TempDir dir;
    const std::string taps = dir.Path("taps.txt");
    ASSERT_TRUE(clitest::WriteText(taps, "0.5\n0.25\n"));
    struct Case {
        std::string body;
        int status;
        std::vector<std::string> names;  // those the 422 names
    } cases[] = {
        {"{bad", 400, {}},
        {"", 400, {}},
        {"[1, 2]", 400, {}},
        {"{}", 400, {}},
        {R"({"out.3.gain": "loud"})", 422, {"out.3.gain"}},
        {R"({"out.3.gain": -3})", 422, {"out.3.gain"}},
        {R"({"out.3.gain": "-3dB", "out.9.gain": "0dB"})", 422, {"out.9.gain"}},
        {R"({"out.3.mute": "on", "nope": "x", "out.1.gain": "+99dB"})",
         422,
         {"nope", "out.1.gain"}},
        {R"({"out.3.name": "a\nb"})", 422, {"out.3.name"}},
        {Json{{"out.3.fir.file", taps}, {"out.3.mute", "on"}}.dump(), 422, {"out.3.fir.file"}},
    };
    for (const Case& c : cases) {
        ExpectRefused("PATCH", path, c.body, c.status);
        if (c.status != 422) continue;
        const Json names = Call("PATCH", path, c.body).Doc()["names"];
        ASSERT_EQ(names.size(), c.names.size()) << c.body << ": " << names.dump();
        for (const std::string& n : c.names) EXPECT_TRUE(names.contains(n)) << c.body;
    }
    ExpectRefused("POST", path, "{}", 405);
    ExpectRefused("PATCH", "/devices/9/settings", R"({"out.3.mute": "on"})", 404);
}

TEST_F(ServiceApi, LimitsRefuseBeforeAnythingIsRead) {
    const auto before = journal::Without(sim.Journal(), kLooks);
    // A body over 1 MiB is refused on its header alone.
    const HttpReply big = Raw(daemon.Port(),
                              "PATCH /api/v1/devices/0/settings HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                              "Content-Type: application/json\r\nContent-Length: 1048577\r\n\r\n{");
    EXPECT_EQ(big.status, 413) << big.body;
    const HttpReply header =
        Raw(daemon.Port(), "GET /api/v1/devices HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " +
                               std::string(20000, 'a') + "\r\n\r\n");
    EXPECT_EQ(header.status, 431);
    EXPECT_EQ(Raw(daemon.Port(), "NOT HTTP AT ALL\r\n\r\n").status, 400);
    EXPECT_EQ(journal::Without(sim.Journal(), kLooks), before);
    // A body of exactly 1 MiB is read (and refused as JSON).
    ExpectRefused("PATCH", "/devices/0/settings", std::string(1 << 20, ' '), 400, "bad JSON");
}

TEST_F(ServiceApi, APatchSendsWhatOstrelSetSends) {
    const std::vector<std::string> assignments = {"out.3.gain=-3dB", "out.3.mute=on",
                                                  "in.B.peq.2.freq=1000Hz"};
    // ostrel on a simulator of its own: get (connect, read, end), then set.
    Sim direct(Medium::Net);
    clitest::OstrelRun get;
    get.args = clitest::Args(direct, {"get", "out.3.gain"});
    ASSERT_EQ(clitest::RunOstrelBinary(get).status, 0);
    const auto connectRead = direct.Journal();
    clitest::OstrelRun set;
    set.args = clitest::Args(direct, {"set"});
    set.args.insert(set.args.end(), assignments.begin(), assignments.end());
    const auto result = clitest::RunOstrelBinary(set);
    ASSERT_EQ(result.status, 0) << result.Describe();
    const auto all = direct.Journal();
    ASSERT_GT(all.size(), connectRead.size());
    // The set's own requests: after its connect and read, before its end command.
    const journal::Journal expected(all.begin() + std::ptrdiff_t(connectRead.size() * 2 - 1),
                                    all.end() - 1);

    const auto before = sim.Journal();
    const HttpReply r =
        Call("PATCH", "/devices/hall/settings",
             R"({"out.3.gain": "-3dB", "out.3.mute": "on", "in.B.peq.2.freq": "1000Hz"})");
    ASSERT_EQ(r.status, 200) << r.body;
    const Json settings = r.Doc()["settings"];
    EXPECT_EQ(settings["out.3.gain"], "-3.0dB");
    EXPECT_EQ(settings["out.3.mute"], "on");
    EXPECT_TRUE(settings.contains("in.B.peq.2.freq"));
    const auto after = sim.Journal();
    const journal::Journal sent(after.begin() + std::ptrdiff_t(before.size()), after.end());
    EXPECT_EQ(journal::FirstDifference(expected, journal::Without(sent, kLooks)), std::nullopt);
    // And the processor holds it.
    EXPECT_EQ(Call("GET", "/devices/0/settings?name=out.3.gain").Doc()["settings"]["out.3.gain"],
              "-3.0dB");
}

TEST_F(ServiceApi, ShowReadsAndSetsAsTheCommandLine) {
    const HttpReply show = Call("GET", "/devices/0/show");
    EXPECT_EQ(show.status, 200);
    EXPECT_EQ(show.Header("content-type"), "text/plain; charset=utf-8");
    EXPECT_NE(show.body.find("\nout.3.gain=-2.0dB\n"), std::string::npos);
    const Headers lines{{"Content-Type", "text/x-ostrel-settings"}};
    const HttpReply put =
        Call("PUT", "/devices/0/show", "# a comment\nout.2.gain=-6dB\n\nout.2.mute=on\n", lines);
    ASSERT_EQ(put.status, 200) << put.body;
    EXPECT_EQ(put.Doc()["settings"]["out.2.gain"], "-6.0dB");
    // What GET gives, PUT takes back whole.
    const HttpReply again = Call("PUT", "/devices/0/show", Call("GET", "/devices/0/show").body,
                                 {{"Content-Type", "application/octet-stream"}});
    EXPECT_EQ(again.status, 200) << again.body;
    ExpectRefused("PUT", "/devices/0/show", "out.2.gain=-6dB\nno equals here\n", 422, {}, lines);
    ExpectRefused("PUT", "/devices/0/show", "out.2.gain=very loud\n", 422, {},
                  {{"Content-Type", "application/octet-stream"}});
    // The coefficients as show prints them go; a path is refused.
    const HttpReply taps = Call("PUT", "/devices/0/show", "out.3.fir.file=3:0.5,0.25\n", lines);
    ASSERT_EQ(taps.status, 200) << taps.body;
    EXPECT_EQ(taps.Doc()["settings"]["out.3.fir.file"], "3:0.5,0.25");
    clitest::TempDir dir;
    ASSERT_TRUE(clitest::WriteText(dir.Path("taps.txt"), "0.5\n0.25\n"));
    ExpectRefused("PUT", "/devices/0/show", "out.3.fir.file=" + dir.Path("taps.txt") + "\n", 422,
                  "bad value", lines);
}

TEST_F(ServiceApi, PresetsRecallAndStore) {
    const Json list = Call("GET", "/devices/0/presets").Doc();
    ASSERT_EQ(list["presets"].size(), 30u);
    EXPECT_EQ(list["presets"][0]["number"], 1);
    EXPECT_TRUE(list.contains("current"));

    const HttpReply stored =
        Call("POST", "/devices/0/presets/7/store", R"({"name": "Band night"})");
    ASSERT_EQ(stored.status, 200) << stored.body;
    EXPECT_EQ(stored.Doc()["preset"], Json::parse(R"({"number": 7, "name": "Band night"})"));
    EXPECT_EQ(sim.Count(mcs::StorePreset), 1);
    const Json after = Call("GET", "/devices/0/presets").Doc();
    EXPECT_EQ(after["presets"][6]["name"], "Band night");
    EXPECT_TRUE(after["presets"][6]["stored"].get<bool>());

    const HttpReply recalled = Call("POST", "/devices/0/presets/7/recall");
    ASSERT_EQ(recalled.status, 200) << recalled.body;
    EXPECT_EQ(recalled.Doc()["preset"]["number"], 7);
    EXPECT_EQ(Call("GET", "/devices/0").Doc()["preset"]["number"], 7);

    ExpectRefused("POST", "/devices/0/presets/31/recall", {}, 404);
    ExpectRefused("POST", "/devices/0/presets/0/store", R"({"name": "x"})", 404);
    ExpectRefused("POST", "/devices/0/presets/-1/recall", {}, 404);
    ExpectRefused("GET", "/devices/0/presets/3/recall", {}, 405);
    ExpectRefused("POST", "/devices/0/presets/3/store", "{", 400);
    ExpectRefused("POST", "/devices/0/presets/3/store", R"({"title": "x"})", 400);
    ExpectRefused("POST", "/devices/0/presets/3/store", R"({"name": 5})", 422);
    ExpectRefused("POST", "/devices/0/presets/3/store", R"({"name": "tab\there"})", 422);
}

TEST_F(ServiceApi, LevelsAreTheTwelveMeters) {
    const HttpReply r = Call("GET", "/devices/0/levels");
    ASSERT_EQ(r.status, 200) << r.body;
    const Json levels = r.Doc()["levels"];
    ASSERT_EQ(levels.size(), 12u);
    EXPECT_EQ(levels[0]["channel"], "in.A");
    EXPECT_EQ(levels[11]["channel"], "out.8");
    for (const Json& l : levels) {
        EXPECT_TRUE(l["db"].is_number());
        EXPECT_TRUE(l["clip"].is_boolean() && l["limit"].is_boolean());
    }
}

TEST_F(ServiceApi, PeqExportsAndImportsFilterText) {
    const HttpReply text = Call("GET", "/devices/0/peq/out.3");
    ASSERT_EQ(text.status, 200);
    EXPECT_NE(text.body.find("Filter  9:"), std::string::npos);
    const std::string filter = "Filter  1: ON  PK   Fc   100 Hz  Gain  -4.0 dB  Q  2.00\n";
    const auto before = journal::Without(sim.Journal(), kLooks);
    const Headers filters{{"Content-Type", "text/x-ostrel-filters"}};
    const HttpReply dry = Call("PUT", "/devices/0/peq/out.3?dry_run=1", filter, filters);
    ASSERT_EQ(dry.status, 200) << dry.body;
    EXPECT_FALSE(dry.Doc()["sent"].get<bool>());
    EXPECT_EQ(journal::Without(sim.Journal(), kLooks), before);
    const HttpReply sent =
        Call("PUT", "/devices/0/peq/out.3", filter, {{"Content-Type", "application/octet-stream"}});
    ASSERT_EQ(sent.status, 200) << sent.body;
    EXPECT_TRUE(sent.Doc()["sent"].get<bool>());
    EXPECT_EQ(sent.Doc()["bands"].size(), 1u);
    EXPECT_NE(Call("GET", "/devices/0/peq/out.3").body.find("Gain  -4.0 dB"), std::string::npos);
    ExpectRefused("PUT", "/devices/0/peq/out.3", "Filter  1: ON  XX  nonsense\n", 422, {}, filters);
    ExpectRefused("PUT", "/devices/0/peq/out.9", filter, 404, {}, filters);
    ExpectRefused("GET", "/devices/0/peq/..", {}, 404);
}

TEST_F(ServiceApi, CurvesFollowTheBands) {
    const Json flat = Call("GET", "/devices/0/curves/out.5").Doc();
    ASSERT_EQ(flat["channel"], "out.5");
    const auto n = flat["freq"].size();
    ASSERT_GE(n, 200u);
    EXPECT_EQ(flat["magnitude"].size(), n);
    EXPECT_EQ(flat["phase"].size(), n);
    EXPECT_NEAR(flat["freq"][0].get<double>(), 20.0, 1.0);
    EXPECT_NEAR(flat["freq"][n - 1].get<double>(), 20000.0, 100.0);
    // A band of -10 dB at 1 kHz (no other band, and a crossover far away, at that frequency).
    ASSERT_EQ(
        Call(
            "PATCH", "/devices/0/settings",
            R"({"out.5.peq.5.type": "Peak", "out.5.peq.5.freq": "1000Hz", "out.5.peq.5.gain": "-10dB"})")
            .status,
        200);
    const Json cut = Call("GET", "/devices/0/curves/out.5").Doc();
    std::size_t at = 0;
    while (at + 1 < n && cut["freq"][at + 1].get<double>() <= 1000.0) ++at;
    EXPECT_LT(cut["magnitude"][at].get<double>(), flat["magnitude"][at].get<double>() - 8.0);
    ExpectRefused("GET", "/devices/0/curves/out.0", {}, 404);
}

TEST_F(ServiceApi, OpenApiDescribesEveryRoute) {
    const HttpReply r = Call("GET", "/openapi.json");
    ASSERT_EQ(r.status, 200);
    const Json doc = r.Doc();
    ASSERT_TRUE(doc.is_object());
    EXPECT_EQ(doc["openapi"].get<std::string>().substr(0, 2), "3.");
    for (const char* path :
         {"/auth", "/devices", "/devices/{dev}", "/devices/{dev}/settings", "/devices/{dev}/show",
          "/devices/{dev}/presets", "/devices/{dev}/presets/{n}/recall",
          "/devices/{dev}/presets/{n}/store", "/devices/{dev}/levels",
          "/devices/{dev}/curves/{channel}", "/devices/{dev}/peq/{channel}",
          "/devices/{dev}/events"})
        EXPECT_TRUE(doc["paths"].contains(path)) << path;
    // The trust boundary's answers are on every operation, the Origin's and
    // the body type's on those that change something.
    for (const auto& [path, item] : doc["paths"].items())
        for (const auto& [method, operation] : item.items()) {
            if (method == "parameters") continue;
            const Json& answers = operation["responses"];
            for (const char* code : {"400", "421", "429", "500", "503"})
                EXPECT_TRUE(answers.contains(code)) << method << " " << path << " " << code;
            if (method != "get") {
                EXPECT_TRUE(answers.contains("403")) << method << " " << path;
                EXPECT_TRUE(answers.contains("415")) << method << " " << path;
            }
        }
    EXPECT_TRUE(doc["paths"]["/devices/{dev}/events"]["get"]["responses"].contains("403"));
    // The device document holds what the schema requires.
    const Json device = Call("GET", "/devices/0").Doc();
    for (const Json& key : doc["components"]["schemas"]["Device"]["required"])
        EXPECT_TRUE(device.contains(key.get<std::string>())) << key;
    EXPECT_EQ(Call("GET", "/auth").Doc(), Json::parse(R"({"auth": false})"));
}

TEST_F(ServiceApi, TheDocumentsCheckRefusesWhatItDoesNotDescribe) {
    // Every answer of the tests is held against the served document
    // (ApiSchema.h); here, that the check finds what breaks it.
    const std::string text = Call("GET", "/openapi.json").body;
    const HttpReply device = Call("GET", "/devices/0");
    const std::string json = "application/json; charset=utf-8";
    Json lockless = device.Doc();
    lockless.erase("lock");
    Json badPreset = device.Doc();
    badPreset["preset"] = Json{{"number", "three"}, {"name", "Speech"}};
    struct Case {
        std::string method, target;
        int status;
        std::string type, body;
        bool breaks;
    } cases[] = {
        {"GET", "/api/v1/devices/0", 200, json, device.body, false},
        {"GET", "/api/v1/devices/0", 200, json, lockless.dump(), true},
        {"GET", "/api/v1/devices/0", 200, json, badPreset.dump(), true},
        {"GET", "/api/v1/devices/0", 200, json, "{", true},
        {"GET", "/api/v1/devices/0", 418, json, R"({"error":"x","detail":"y"})", true},
        {"GET", "/api/v1/devices/0/levels", 200, json, R"({"levels":[{"channel":"in.A"}]})", true},
        {"DELETE", "/api/v1/devices/0", 405, json, R"({"error":"x","detail":"y"})", false},
        {"DELETE", "/api/v1/devices/0", 405, json, R"({"error":"x"})", true},
        {"GET", "/api/v1/nowhere", 200, json, "{}", true},
        {"GET", "/api/v1/devices/0/show", 200, "text/plain; charset=utf-8", "in.A.gain=0.0dB\n",
         false},
        {"GET", "/api/v1/devices/0/show", 200, json, "{}", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            AnswerBreaksDocument(text, c.method, c.target, c.status, c.type, c.body).has_value(),
            c.breaks)
            << c.method << " " << c.target << " " << c.status << " " << c.body;
}

}  // namespace ServiceApiTest
