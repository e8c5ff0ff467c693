// What keeps `ostreld` safe: the token (constant-time, on every HTTP call
// and on the WebSocket's subprotocol), the refusals to start (a token file
// others may read, an address beyond loopback without a token), a slow
// client closed while the others are served, and the web folder's files
// with their headers, never one outside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "CliRig.h"
#include "DaemonRig.h"
#include "JourneyDevice.h"

namespace ServiceSafetyTest {

using clitest::Medium;
using clitest::Sim;
using namespace servicetest;

constexpr const char* kToken = "Zq3_x9-kLm0PqRsTuV12";

std::string TokenFile(const clitest::TempDir& dir, mode_t mode, const std::string& text = kToken) {
    const std::string path = dir.Path("token");
    clitest::WriteText(path, text + "\n");
    ::chmod(path.c_str(), mode);
    return path;
}

TEST(ServiceSafety, EveryCallCarriesTheToken) {
    Sim sim(Medium::Net);
    clitest::TempDir dir;
    Daemon daemon({sim.Link(), "--token-file", TokenFile(dir, 0600)});
    ASSERT_TRUE(daemon.Started()) << daemon.Err();
    const Headers right{{"Authorization", std::string("Bearer ") + kToken}};
    ASSERT_TRUE(AwaitOnline(daemon.Port(), "0", true, right));
    const auto before = journal::Without(sim.Journal(), kLooks);
    for (const Headers& wrong :
         {Headers{}, Headers{{"Authorization", "Bearer Zq3_x9-kLm0PqRsTuV13"}},
          Headers{{"Authorization", std::string("Bearer ") + kToken + "x"}},
          Headers{{"Authorization", std::string("Basic ") + kToken}}}) {
        const HttpReply r = Http(daemon.Port(), "PATCH", "/api/v1/devices/0/settings",
                                 R"({"out.1.mute": "on"})", wrong);
        EXPECT_EQ(r.status, 401);
        EXPECT_EQ(r.Doc()["error"], "unauthorized");
        EXPECT_EQ(Get(daemon.Port(), "/api/v1/auth", wrong).status, 401);
    }
    EXPECT_EQ(journal::Without(sim.Journal(), kLooks), before);
    EXPECT_EQ(Get(daemon.Port(), "/api/v1/auth", right).Doc(), Json::parse(R"({"auth": true})"));
    EXPECT_EQ(Get(daemon.Port(), "/api/v1/devices", right).status, 200);

    WsClient refused(daemon.Port(), "/api/v1/devices/0/events",
                     {"ostrel.v1", "bearer.wrongwrongwrong1"});
    EXPECT_FALSE(refused.Open());
    const HttpReply upgrade =
        Raw(daemon.Port(),
            "GET /api/v1/devices/0/events HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\n"
            "Upgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
            "Sec-WebSocket-Protocol: ostrel.v1, bearer.wrongwrongwrong1\r\n\r\n");
    EXPECT_EQ(upgrade.status, 401);
    WsClient ws(daemon.Port(), "/api/v1/devices/0/events",
                {"ostrel.v1", std::string("bearer.") + kToken});
    ASSERT_TRUE(ws.Open());
    EXPECT_EQ(ws.Protocol(), "ostrel.v1");
}

TEST(ServiceSafety, APanelLockInForceRefusesWithNothingSent) {
    // Locked both ways; the user's password (from its file) leaves the
    // panel lock in force: recalls and the outputs' gains held.
    Sim sim(Medium::Net, [](devsim::DeviceSim& d) {
        journey::SetUpDevice(d);
        d.lockState = 0x03;
        d.lockMask = 0x03;
        d.adminPassword = {'Z', 'Q', '7', 'X'};
        d.userPassword = {'U', 'V', '3', 'W'};
        d.panelFlags = {0, 0x01, 0x02};
    });
    clitest::TempDir dir;
    clitest::WriteText(dir.Path("password"), "Uv3w\n");
    Daemon daemon({sim.Link(), "--password-file", dir.Path("password")});
    ASSERT_TRUE(daemon.Started()) << daemon.Err();
    ASSERT_TRUE(AwaitOnline(daemon.Port(), "0", true));
    EXPECT_TRUE(Get(daemon.Port(), "/api/v1/devices/0").Doc()["lock"]["panel"].get<bool>());
    const auto before = journal::Without(sim.Journal(), kLooks);
    const HttpReply recall = Http(daemon.Port(), "POST", "/api/v1/devices/0/presets/2/recall");
    EXPECT_EQ(recall.status, 409) << recall.body;
    const HttpReply gain =
        Http(daemon.Port(), "PATCH", "/api/v1/devices/0/settings", R"({"out.1.gain": "-3dB"})");
    EXPECT_EQ(gain.status, 409) << gain.body;
    // The lock answers for the whole edit, whatever else is refused beside
    // it, and names what it holds.
    const HttpReply mixed = Http(daemon.Port(), "PATCH", "/api/v1/devices/0/settings",
                                 R"({"in.A.gain": "loud", "out.1.gain": "-3dB"})");
    EXPECT_EQ(mixed.status, 409) << mixed.body;
    EXPECT_NE(mixed.Doc()["detail"].get<std::string>().find("out.1.gain"), std::string::npos)
        << mixed.body;
    EXPECT_EQ(journal::Without(sim.Journal(), kLooks), before);
    EXPECT_EQ(daemon.Err().find("Uv3w"), std::string::npos);
    // What the lock leaves free goes.
    EXPECT_EQ(Http(daemon.Port(), "PATCH", "/api/v1/devices/0/settings", R"({"in.A.gain": "-3dB"})")
                  .status,
              200);
}

TEST(ServiceSafety, RefusesToStartUnsafely) {
    clitest::TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--net", "127.0.0.1", "--token-file", TokenFile(dir, 0644)}, "chmod 600"},
        {{"--net", "127.0.0.1", "--listen", "0.0.0.0:0"}, "--token-file"},
        {{"--net", "127.0.0.1", "--token-file", dir.Path("absent")}, "cannot read"},
        {{"--net", "127.0.0.1", "--frobnicate"}, "unknown option"},
        {{"--id", "3"}, "--id belongs to a link"},
        {{"--net", "127.0.0.1", "--look-every", "2000"}, "--look-every takes milliseconds 0..1000"},
        {{"--net", "127.0.0.1", "--connections-per-peer", "0"},
         "--connections-per-peer takes 1..512, not '0'"},
        {{"--config", dir.Path("absent.conf")}, "cannot read"},
        {{"--net", "127.0.0.1", "--mqtt", "http://127.0.0.1"}, "mqtt://HOST[:PORT]"},
        {{"--net", "127.0.0.1", "--mqtt", "mqtt://127.0.0.1:0"}, "mqtt://HOST[:PORT]"},
        {{"--net", "127.0.0.1", "--mqtt", "mqtt://u@h/x"}, "mqtt://HOST[:PORT]"},
        {{"--net", "127.0.0.1", "--mqtt-prefix", "a/#"}, "without '+', '#'"},
        {{"--net", "127.0.0.1", "--mqtt-level-rate", "50"}, "level-rate takes"},
        {{"--net", "127.0.0.1", "--mqtt-client-id", "a b"}, "client-id takes"},
        {{"--net", "127.0.0.1", "--mqtt-frobnicate", "1"}, "unknown option"},
        {{"--net", "127.0.0.1", "--mqtt", "mqtt://127.0.0.1", "--mqtt-password-file",
          TokenFile(dir, 0644)},
         "chmod 600"},
    };
    for (const Case& c : cases) {
        Daemon daemon(c.args);
        EXPECT_FALSE(daemon.Started());
        EXPECT_EQ(daemon.Wait(std::chrono::seconds(20)), 2) << daemon.Err();
        EXPECT_NE(daemon.Err().find(c.says), std::string::npos) << daemon.Err();
    }
    // A short token is no token.
    Daemon shortToken({"--net", "127.0.0.1", "--token-file", TokenFile(dir, 0600, "short")});
    EXPECT_EQ(shortToken.Wait(std::chrono::seconds(20)), 2);
}

TEST(ServiceSafety, TheConfigurationNamesTheProcessors) {
    Sim sim(Medium::Net);
    clitest::TempDir dir;
    const std::string link = sim.Link();  // --net=127.0.0.1:PORT
    clitest::WriteText(dir.Path("ostreld.conf"),
                       "# processors\n[stage]\nnet = " + link.substr(link.find('=') + 1) +
                           "\n\n[hall]\nnet = 127.0.0.1:1\n");
    Daemon daemon({"--config", dir.Path("ostreld.conf")});
    ASSERT_TRUE(daemon.Started()) << daemon.Err();
    ASSERT_TRUE(AwaitOnline(daemon.Port(), "stage", true));
    const Json all = Get(daemon.Port(), "/api/v1/devices").Doc()["devices"];
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1]["name"], "hall");
    EXPECT_FALSE(all[1]["online"].get<bool>());
    EXPECT_TRUE(all[1]["lastSeen"].is_null());
    EXPECT_EQ(Get(daemon.Port(), "/api/v1/devices/hall/presets").status, 503);
}

TEST(ServiceSafety, SighupReadsTheConfigurationAgain) {
    Sim sim(Medium::Net);
    clitest::TempDir dir;
    const std::string link = sim.Link();
    const std::string stage = "[stage]\nnet = " + link.substr(link.find('=') + 1) + "\n";
    clitest::WriteText(dir.Path("ostreld.conf"), stage);
    Daemon daemon({"--config", dir.Path("ostreld.conf")});
    ASSERT_TRUE(daemon.Started()) << daemon.Err();
    ASSERT_TRUE(AwaitOnline(daemon.Port(), "stage", true));
    // A configuration that does not read keeps the processors as they are.
    clitest::WriteText(dir.Path("ostreld.conf"), stage + "[broken\n");
    daemon.Signal(SIGHUP);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (daemon.Err().find("the processors stay as they were") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Get(daemon.Port(), "/api/v1/devices").Doc()["devices"].size(), 1u);
    clitest::WriteText(dir.Path("ostreld.conf"), stage + "[hall]\nnet = 127.0.0.1:1\n");
    daemon.Signal(SIGHUP);
    while (Get(daemon.Port(), "/api/v1/devices").Doc()["devices"].size() != 2 &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Get(daemon.Port(), "/api/v1/devices/1").Doc()["name"], "hall");
    EXPECT_TRUE(AwaitOnline(daemon.Port(), "stage", true));
}

TEST(ServiceSafety, ASlowClientIsClosedWhileOthersAreServed) {
    Sim sim(Medium::Net);
    Daemon daemon({sim.Link()});
    ASSERT_TRUE(daemon.Started()) << daemon.Err();
    std::thread slow([&] {
        // Half a header, and nothing more: closed without an answer.
        const HttpReply r =
            Raw(daemon.Port(), "GET /api/v1/devices HTTP/1.1\r\nHost: 127.0.0.1\r\n",
                std::chrono::seconds(60));
        EXPECT_EQ(r.status, 0);
    });
    for (int k = 0; k < 5; ++k) EXPECT_EQ(Get(daemon.Port(), "/api/v1/devices").status, 200);
    slow.join();
}

TEST(ServiceSafety, WebFilesWithTheirHeadersAndNeverOutside) {
    Sim sim(Medium::Net);
    clitest::TempDir dir;
    std::filesystem::create_directory(dir.Path("web"));
    clitest::WriteText(dir.Path("web/index.html"), "<!doctype html><title>x</title>");
    clitest::WriteText(dir.Path("web/app.js"), "export {};");
    clitest::WriteText(dir.Path("secret.txt"), "secret");
    Daemon daemon({sim.Link(), "--web", dir.Path("web")});
    ASSERT_TRUE(daemon.Started()) << daemon.Err();
    const HttpReply index = Get(daemon.Port(), "/");
    EXPECT_EQ(index.status, 200);
    EXPECT_EQ(index.body, "<!doctype html><title>x</title>");
    EXPECT_EQ(index.Header("content-type"), "text/html; charset=utf-8");
    EXPECT_EQ(index.Header("content-security-policy").rfind("default-src 'self';", 0), 0u);
    EXPECT_NE(index.Header("content-security-policy").find("frame-ancestors 'none'"),
              std::string::npos);
    EXPECT_EQ(index.Header("x-content-type-options"), "nosniff");
    EXPECT_EQ(index.Header("referrer-policy"), "no-referrer");
    EXPECT_TRUE(index.Header("access-control-allow-origin").empty());
    EXPECT_TRUE(index.Header("set-cookie").empty());
    EXPECT_EQ(Get(daemon.Port(), "/app.js").Header("content-type"),
              "text/javascript; charset=utf-8");
    EXPECT_EQ(Get(daemon.Port(), "/missing.html").status, 404);
    for (const char* climb : {"/../secret.txt", "/a/../../secret.txt", "/%2e%2e/secret.txt",
                              "/..%2fsecret.txt", "/.hidden", "//etc/passwd"}) {
        const HttpReply r = Raw(daemon.Port(), std::string("GET ") + climb +
                                                   " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                   "Connection: close\r\n\r\n");
        EXPECT_EQ(r.status, 400) << climb;
        EXPECT_EQ(r.body.find("secret"), std::string::npos) << climb;
    }
    EXPECT_EQ(Http(daemon.Port(), "POST", "/index.html", "x").status, 405);
}

}  // namespace ServiceSafetyTest
