// The trust boundary of the real `ostreld`, with a raw client: no byte a
// request holds stops it (each form of text that is no UTF-8 is answered 400
// and the service serves on); a request from another site's page, by a name
// not its own or with a body a form can send changes nothing, token or not;
// a name is never cut, a bad value is 422 whatever the processor's state,
// and the API listens on IPv6's loopback too.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CliRig.h"
#include "DaemonRig.h"
#include "LCmd.h"

namespace ServiceTrustTest {

using clitest::Medium;
using clitest::Sim;
using namespace servicetest;

constexpr const char* kToken = "Zq3_x9-kLm0PqRsTuV12";

// A request as a client writes it: the fields given (the Host among them),
// the body's length, and the connection closed after the answer.
std::string Request(const std::string& method, const std::string& target,
                    const std::vector<std::string>& fields, const std::string& body = {}) {
    std::string text = method + " " + target + " HTTP/1.1\r\n";
    for (const std::string& f : fields) text += f + "\r\n";
    if (!body.empty()) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "Connection: close\r\n\r\n" + body;
}

// A name the simulator keeps for a preset, as GET presets shows it.
std::string PresetName(std::uint16_t port, int number) {
    const Json list = Get(port, "/api/v1/devices/0/presets").Doc();
    return list["presets"][number - 1]["name"].get<std::string>();
}

TEST(ServiceTrust, NoByteStopsTheService) {
    Sim sim(Medium::Net);
    Daemon daemon({sim.Link()});
    ASSERT_TRUE(daemon.Started()) << daemon.Err();
    ASSERT_TRUE(AwaitOnline(daemon.Port(), "0", true));
    const auto before = journal::Without(sim.Journal(), kLooks);
    const std::string host = "Host: 127.0.0.1";
    const std::string json = "Content-Type: application/json";
    const std::string ff = "\xff";
    struct Case {
        const char* where;
        std::string request;
    } cases[] = {
        {"path", Request("GET", "/api/v1/devices/" + ff, {host})},
        {"path", Request("GET", "/api/v1/" + ff, {host})},
        {"path", Request("PATCH", "/api/v1/devices/" + ff + "/settings", {host, json},
                         R"({"out.1.gain": "-3dB"})")},
        {"path",
         Request("GET", "/api/v1/devices/" + ff + "/events",
                 {host, "Connection: Upgrade", "Upgrade: websocket", "Sec-WebSocket-Version: 13",
                  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=="})},
        {"path", Request("GET", "/" + ff + ".html", {host})},
        {"escaped path", Request("GET", "/api/v1/devices/%FF/presets", {host})},
        {"query", Request("GET", "/api/v1/devices/0/settings?name=" + ff, {host})},
        {"escaped query", Request("GET", "/api/v1/devices/0/settings?name=%ff", {host})},
        {"header", Request("GET", "/api/v1/devices", {host, "X-Note: caf" + ff})},
        {"header", Request("POST", "/api/v1/devices/0/presets/3/recall",
                           {host, "Origin: http://127.0.0.1" + ff})},
        {"body", Request("PATCH", "/api/v1/devices/0/settings", {host, json},
                         R"({"out.1.gain": ")" + ff + "\"}")},
        {"body", Request("PATCH", "/api/v1/devices/0/settings", {host, json},
                         "{\"out.1." + ff + "\": \"on\"}")},
        {"body", Request("PUT", "/api/v1/devices/0/show",
                         {host, "Content-Type: text/x-ostrel-settings"}, "out." + ff + "=1\n")},
        {"body", Request("POST", "/api/v1/devices/0/presets/4/store", {host, json},
                         "{\"name\": \"Hall" + ff + "\"}")},
        {"body", Request("PUT", "/api/v1/devices/0/peq/out.3",
                         {host, "Content-Type: application/octet-stream"},
                         "Filter  1: ON  PK   Fc   100 Hz  Gain  -4.0 dB  Q  2.00 " + ff + "\n")},
    };
    for (const Case& c : cases) {
        const HttpReply r = Raw(daemon.Port(), c.request);
        EXPECT_EQ(r.status, 400) << c.where << ": " << r.body;
        const Json doc = Json::parse(r.body, nullptr, false);
        EXPECT_EQ(doc.value("error", ""), "bad request") << c.where << ": " << r.body;
        EXPECT_NE(doc.value("detail", "").find("UTF-8"), std::string::npos) << r.body;
        // And it serves on.
        ASSERT_EQ(Get(daemon.Port(), "/api/v1/devices").status, 200) << c.where << daemon.Err();
    }

    // The event stream: a text message that is no UTF-8 closes that stream
    // (1007), a binary one is told what a message is; the others go on.
    WsClient other(daemon.Port(), "/api/v1/devices/0/events");
    ASSERT_TRUE(other.Open());
    RawWebSocket binary(daemon.Port(), "/api/v1/devices/0/events");
    ASSERT_TRUE(binary.Open());
    ASSERT_TRUE(binary.Send(0x2, "{\"levels\": 5}"));
    std::optional<RawWebSocket::Frame> told;
    while ((told = binary.Next()) && told->payload.find("\"error\"") == std::string::npos) {
    }
    ASSERT_TRUE(told) << "no answer to a binary message";
    EXPECT_NE(told->payload.find("a message is text"), std::string::npos) << told->payload;
    RawWebSocket bad(daemon.Port(), "/api/v1/devices/0/events");
    ASSERT_TRUE(bad.Open());
    ASSERT_TRUE(bad.Send(0x1, "{\"levels\": \"" + ff + "\"}"));
    std::optional<RawWebSocket::Frame> closing;
    while ((closing = bad.Next()) && closing->opcode != 0x8) {
    }
    ASSERT_TRUE(closing) << "the stream was not closed";
    ASSERT_GE(closing->payload.size(), 2u);
    EXPECT_EQ((std::uint8_t(closing->payload[0]) << 8) | std::uint8_t(closing->payload[1]), 1007);

    EXPECT_EQ(daemon.Wait(std::chrono::milliseconds(0)), -1) << daemon.Err();
    EXPECT_EQ(journal::Without(sim.Journal(), kLooks), before);
    // Served as before: an edit goes, and the stream left open hears it.
    ASSERT_EQ(Http(daemon.Port(), "PATCH", "/api/v1/devices/0/settings", R"({"out.1.mute": "on"})")
                  .status,
              200);
    EXPECT_TRUE(other.Next([](const Json& m) { return m.value("setting", "") == "out.1.mute"; }));
}

// The cross-site matrix, with and without a token: a request by another
// name (DNS rebinding), from another site's page (its Origin) or with a body
// a form can send reaches nothing, whatever else it carries.
class CrossSite : public testing::TestWithParam<bool> {};

TEST_P(CrossSite, NothingFromAnotherSiteReachesTheProcessor) {
    const bool token = GetParam();
    Sim sim(Medium::Net);
    clitest::TempDir dir;
    std::vector<std::string> args{sim.Link(), "--allow-host", "studio.local", "--allow-origin",
                                  "http://panel.example:8080"};
    if (token) {
        clitest::WriteText(dir.Path("token"), std::string(kToken) + "\n");
        ::chmod(dir.Path("token").c_str(), 0600);
        args.insert(args.end(), {"--token-file", dir.Path("token")});
    }
    Daemon daemon(args);
    ASSERT_TRUE(daemon.Started()) << daemon.Err();
    const std::string auth = token ? std::string("Authorization: Bearer ") + kToken : "X-No: token";
    const Headers right =
        token ? Headers{{"Authorization", std::string("Bearer ") + kToken}} : Headers{};
    ASSERT_TRUE(AwaitOnline(daemon.Port(), "0", true, right));
    const std::string port = std::to_string(daemon.Port());
    const std::string own = "http://127.0.0.1:" + port;
    const std::string recall = "/api/v1/devices/0/presets/3/recall";
    const std::string store = "/api/v1/devices/0/presets/4/store";
    const std::string settings = "/api/v1/devices/0/settings";
    const std::string undo = "/api/v1/devices/0/undo";
    const std::string redo = "/api/v1/devices/0/redo";
    // An edit of a client's own, for another site to try to undo.
    ASSERT_EQ(Http(daemon.Port(), "PATCH", settings, R"({"out.1.mute": "on"})", right).status, 200);
    const std::string upgrade =
        "Upgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Version: 13\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
        "Sec-WebSocket-Protocol: ostrel.v1" +
        std::string(token ? ", bearer." : "") + (token ? kToken : "");
    struct Case {
        std::string request;
        int status;
    } cases[] = {
        // DNS rebinding: the site's own name, whatever else is right.
        {Request("GET", "/api/v1/devices", {"Host: evil.example:" + port, auth}), 421},
        {Request("GET", "/", {"Host: evil.example", auth}), 421},
        {Request("POST", recall, {"Host: evil.example:" + port, auth}), 421},
        {Request("PATCH", settings,
                 {"Host: evil.example:" + port, auth, "Content-Type: application/json",
                  "Origin: http://evil.example:" + port},
                 R"({"out.1.mute": "on"})"),
         421},
        {Request("GET", "/api/v1/devices/0/events", {"Host: 127.0.0.1.nip.example", upgrade}), 421},
        // Another site's page: its Origin.
        {Request("POST", recall, {"Host: 127.0.0.1:" + port, auth, "Origin: http://evil.example"}),
         403},
        {Request("POST", recall, {"Host: 127.0.0.1:" + port, auth, "Origin: null"}), 403},
        {Request("POST", recall, {"Host: 127.0.0.1:" + port, auth, "Origin: http://127.0.0.1:1"}),
         403},
        {Request("POST", store,
                 {"Host: localhost:" + port, auth, "Origin: http://evil.example",
                  "Content-Type: application/json"},
                 R"({"name": "Owned"})"),
         403},
        {Request("GET", "/api/v1/devices/0/events",
                 {"Host: 127.0.0.1:" + port, "Origin: http://evil.example", upgrade}),
         403},
        // A "simple" request without its Origin (a browser that leaves it out).
        {Request("POST", recall, {"Host: 127.0.0.1:" + port, auth, "Content-Type: text/plain"},
                 "x"),
         415},
        {Request(
             "POST", recall,
             {"Host: 127.0.0.1:" + port, auth, "Content-Type: application/x-www-form-urlencoded"}),
         415},
        {Request("POST", store,
                 {"Host: 127.0.0.1:" + port, auth, "Content-Type: text/plain;charset=UTF-8"},
                 R"({"name": "Owned"})"),
         415},
        {Request("POST", store,
                 {"Host: 127.0.0.1:" + port, auth, "Content-Type: multipart/form-data; boundary=b"},
                 "--b\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nOwned\r\n--b--\r\n"),
         415},
        {Request("PATCH", settings, {"Host: 127.0.0.1:" + port, auth}, R"({"out.1.mute": "on"})"),
         415},
        // Undo and redo change the processor as an edit does.
        {Request("POST", undo, {"Host: evil.example:" + port, auth}), 421},
        {Request("POST", undo, {"Host: 127.0.0.1:" + port, auth, "Origin: http://evil.example"}),
         403},
        {Request("POST", redo, {"Host: 127.0.0.1:" + port, auth, "Origin: null"}), 403},
        {Request("POST", undo, {"Host: 127.0.0.1:" + port, auth, "Content-Type: text/plain"}, "x"),
         415},
        {Request(
             "POST", redo,
             {"Host: 127.0.0.1:" + port, auth, "Content-Type: application/x-www-form-urlencoded"}),
         415},
    };
    const auto before = journal::Without(sim.Journal(), kLooks);
    for (const Case& c : cases) {
        const HttpReply r = Raw(daemon.Port(), c.request);
        EXPECT_EQ(r.status, c.status) << c.request << "\n-> " << r.body;
    }
    // Without the token, a right request is 401 still.
    if (token) {
        EXPECT_EQ(Raw(daemon.Port(), Request("POST", recall, {"Host: 127.0.0.1:" + port})).status,
                  401);
    }
    EXPECT_EQ(journal::Without(sim.Journal(), kLooks), before);
    EXPECT_EQ(sim.Count(mcs::RecallPreset), 0);
    EXPECT_EQ(sim.Count(mcs::StorePreset), 0);

    // What is the service's own (or allowed) goes, by any of its names.
    for (const std::string& h : {"127.0.0.1:" + port, "localhost:" + port, "studio.local:" + port})
        EXPECT_EQ(
            Raw(daemon.Port(), Request("GET", "/api/v1/devices/0", {"Host: " + h, auth})).status,
            200)
            << h;
    // The own page's undo goes (before the recall, which starts the history
    // afresh): the edit made first is undone.
    const HttpReply undone = Raw(
        daemon.Port(), Request("POST", undo, {"Host: 127.0.0.1:" + port, auth, "Origin: " + own}));
    EXPECT_EQ(undone.status, 200) << undone.body;
    EXPECT_NE(undone.body.find(R"("out.1.mute":"off")"), std::string::npos) << undone.body;
    const HttpReply page =
        Raw(daemon.Port(),
            Request("POST", recall, {"Host: 127.0.0.1:" + port, auth, "Origin: " + own}));
    EXPECT_EQ(page.status, 200) << page.body;
    EXPECT_EQ(sim.Count(mcs::RecallPreset), 1);
    // A page of an allowed origin may read what it asked, after the
    // browser's question first.
    const HttpReply question = Raw(
        daemon.Port(), Request("OPTIONS", settings,
                               {"Host: 127.0.0.1:" + port, "Origin: http://panel.example:8080",
                                "Access-Control-Request-Method: PATCH",
                                "Access-Control-Request-Headers: authorization, content-type"}));
    EXPECT_EQ(question.status, 204);
    Headers allowed = right;
    allowed.emplace_back("Origin", "http://panel.example:8080");
    const HttpReply patch =
        Http(daemon.Port(), "PATCH", settings, R"({"out.2.mute": "on"})", allowed);
    EXPECT_EQ(patch.status, 200) << patch.body;
    EXPECT_EQ(patch.Header("access-control-allow-origin"), "http://panel.example:8080");
    // Another origin reads nothing of it.
    const HttpReply read = Get(daemon.Port(), "/api/v1/devices", [&] {
        Headers h = right;
        h.emplace_back("Origin", "http://evil.example");
        return h;
    }());
    EXPECT_EQ(read.status, 200);
    EXPECT_TRUE(read.Header("access-control-allow-origin").empty());
    EXPECT_EQ(Raw(daemon.Port(), Request("OPTIONS", settings,
                                         {"Host: 127.0.0.1:" + port, "Origin: http://evil.example",
                                          "Access-Control-Request-Method: PATCH"}))
                  .status,
              token ? 401 : 405);
}

INSTANTIATE_TEST_SUITE_P(TokenOrNot, CrossSite, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) {
                             return p.param ? "WithAToken" : "WithoutAToken";
                         });

TEST(ServiceTrust, ANameIsNeverCutAndABadValueIsBadOffline) {
    Sim sim(Medium::Net);
    // The code page of a Chinese system: two bytes a character.
    Daemon daemon({sim.Link()}, {{"LC_ALL", "zh_CN.UTF-8"}});
    ASSERT_TRUE(daemon.Started()) << daemon.Err();
    ASSERT_TRUE(AwaitOnline(daemon.Port(), "0", true));
    const std::string store = "/api/v1/devices/0/presets/4/store";
    const auto before = journal::Without(sim.Journal(), kLooks);
    struct Case {
        std::string name;
        std::string says;
    } cases[] = {
        {std::string(40, 'x'), "at most 14 characters, and this one has 40"},
        {"Band night 2026", "at most 14 characters, and this one has 15"},
        {"音乐会演出之夜好", "at most 7 characters of this script"},
    };
    for (const Case& c : cases) {
        const HttpReply r = Http(daemon.Port(), "POST", store, Json{{"name", c.name}}.dump());
        EXPECT_EQ(r.status, 422) << r.body;
        EXPECT_NE(r.Doc().value("detail", "").find(c.says), std::string::npos) << r.body;
    }
    EXPECT_EQ(journal::Without(sim.Journal(), kLooks), before);
    // What fits is kept whole.
    for (const std::string name : {"音乐会演出之夜", "Band night 202"}) {
        const HttpReply r = Http(daemon.Port(), "POST", store, Json{{"name", name}}.dump());
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.Doc()["preset"]["name"], name);
        EXPECT_EQ(PresetName(daemon.Port(), 4), name);
    }

    // Offline: a bad value is still a bad value; a good one waits for the processor.
    Daemon offline({"--net", "127.0.0.1:1"});
    ASSERT_TRUE(offline.Started()) << offline.Err();
    const std::string settings = "/api/v1/devices/0/settings";
    const HttpReply bad =
        Http(offline.Port(), "PATCH", settings, R"({"out.1.gain": "loud", "out.2.mute": "on"})");
    EXPECT_EQ(bad.status, 422) << bad.body;
    EXPECT_EQ(bad.Doc()["names"].size(), 1u) << bad.body;
    EXPECT_TRUE(bad.Doc()["names"].contains("out.1.gain")) << bad.body;
    EXPECT_EQ(Http(offline.Port(), "PATCH", settings, R"({"out.1.gain": "+99dB"})").status, 422);
    EXPECT_EQ(Http(offline.Port(), "PATCH", settings, R"({"out.1.gain": "-3dB"})").status, 503);
    EXPECT_EQ(Http(offline.Port(), "PUT", "/api/v1/devices/0/show", "out.1.gain=loud\n",
                   {{"Content-Type", "text/x-ostrel-settings"}})
                  .status,
              422);
}

TEST(ServiceTrust, ItListensOnTheLoopbackOfIpv6) {
    const int probe = ::socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_addr = in6addr_loopback;
    const bool six =
        probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0;
    if (probe >= 0) ::close(probe);
    if (!six) GTEST_SKIP() << "this namespace has no IPv6 loopback";
    Sim sim(Medium::Net);
    Daemon daemon({sim.Link(), "--listen", "[::1]:0"});
    ASSERT_TRUE(daemon.Started()) << daemon.Err();
    EXPECT_TRUE(daemon.Says("listening on [::1]:"));
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    to.sin6_addr = in6addr_loopback;
    to.sin6_port = htons(daemon.Port());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    const std::string request =
        Request("GET", "/api/v1/devices/0", {"Host: [::1]:" + std::to_string(daemon.Port())});
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        got.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    EXPECT_EQ(got.rfind("HTTP/1.1 200 ", 0), 0u) << got;
    // A v6 address without its brackets is no listen address.
    Daemon wrong({"--net", "127.0.0.1", "--listen", "::1:9762"});
    EXPECT_EQ(wrong.Wait(std::chrono::seconds(20)), 2);
    EXPECT_NE(wrong.Err().find("[ADDR]:PORT"), std::string::npos) << wrong.Err();
}

}  // namespace ServiceTrustTest
