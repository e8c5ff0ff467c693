// What `ostreld` tells a client it may do (each processor's "access"), held
// against what its API then takes, in each state a processor can be in; the
// event that tells a change; and the web remote's files, compressed and
// named by their content. The real program against the simulator.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "ApiSchema.h"
#include "CliRig.h"
#include "DaemonRig.h"
#include "JourneyDevice.h"
#include "LockedDevice.h"

namespace service_access_test {

using clitest::Medium;
using clitest::Sim;
using namespace servicetest;

namespace {

const char* const kChannels[] = {"in.A",  "in.B",  "in.C",  "in.D",  "out.1", "out.2",
                                 "out.3", "out.4", "out.5", "out.6", "out.7", "out.8"};
const char* const kFields[] = {"gain", "mute", "polarity", "source"};

// Each of the page's calls made as the API takes it (a setting at the value
// it holds, a recall of the preset in use, a store of it under its name):
// whether the access says it goes, against whether it went.
void ExpectAccessIsWhatTheApiTakes(std::uint16_t port) {
    const Json device = Get(port, "/api/v1/devices/0").Doc();
    const Json access = device["access"];
    std::set<std::string> edit;
    for (const Json& name : access["edit"]) edit.insert(name.get<std::string>());
    const Json held = Get(port,
                          "/api/v1/devices/0/settings?name=*.*.gain&name=*.*.mute&name=*.*"
                          ".polarity&name=*.*.source")
                          .Doc()["settings"];
    for (const char* c : kChannels)
        for (const char* f : kFields) {
            const std::string name = std::string(c) + "." + f;
            const std::string value = held.is_object() ? held.value(name, "") : "";
            const int status = Http(port, "PATCH", "/api/v1/devices/0/settings",
                                    Json{{name, value.empty() ? "x" : value}}.dump(),
                                    {{"Content-Type", "application/json"}})
                                   .status;
            EXPECT_EQ(edit.contains(name), status == 200) << name << ": " << status;
        }
    const Json preset = device["preset"];
    const int n = preset.is_object() ? preset.value("number", 1) : 1;
    const int recall =
        Http(port, "POST", "/api/v1/devices/0/presets/" + std::to_string(n) + "/recall").status;
    EXPECT_EQ(access["recall"].get<bool>(), recall == 200) << recall;
    const int store =
        Http(port, "POST", "/api/v1/devices/0/presets/" + std::to_string(std::max(n, 1)) + "/store",
             Json{{"name", preset.is_object() ? preset.value("name", "x") : "x"}}.dump(),
             {{"Content-Type", "application/json"}})
            .status;
    EXPECT_EQ(access["store"].get<bool>(), store == 200) << store;
}

TEST(ServiceAccess, SaysWhatTheApiTakesInEachState) {
    clitest::TempDir dir;
    clitest::WriteText(dir.Path("admin"), "zq7x\n");
    clitest::WriteText(dir.Path("user"), "Uv3w\n");
    struct Case {
        std::string what;
        std::vector<std::string> args;
        bool online;
        Json why;
        std::size_t edits;
    } cases[] = {
        {"the administrator's password held",
         {"--password-file", dir.Path("admin")},
         true,
         nullptr,
         48},
        // The user's: the panel lock in force holds the inputs' gains and
        // polarities, every source, and store.
        {"the user's password held", {"--password-file", dir.Path("user")}, true, "panel", 28},
        {"no password held", {}, false, "locked", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sim sim(Medium::Net, testsupport::LockedBothWays);
        std::vector<std::string> args = {sim.Link()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Daemon daemon(args);
        ASSERT_TRUE(daemon.Started()) << daemon.Err();
        Json device;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            device = Get(daemon.Port(), "/api/v1/devices/0").Doc();
        } while ((device["online"] != c.online || device["access"]["why"] != c.why ||
                  !device["lock"]["machine"].get<bool>()) &&
                 std::chrono::steady_clock::now() < until);
        EXPECT_TRUE(device["lock"]["machine"].get<bool>());
        EXPECT_EQ(device["access"]["why"], c.why) << device;
        EXPECT_EQ(device["access"]["edit"].size(), c.edits) << device;
        EXPECT_EQ(device["access"]["role"], "installer");
        ExpectAccessIsWhatTheApiTakes(daemon.Port());
    }
}

// A lock found when the processor comes back, and the processor gone: each
// is told at once, and what the access says then is what the API takes.
TEST(ServiceAccess, AChangeIsToldAsItComes) {
    Sim sim(Medium::Net);
    Daemon daemon({sim.Link()});
    ASSERT_TRUE(daemon.Started()) << daemon.Err();
    ASSERT_TRUE(AwaitOnline(daemon.Port(), "0", true));
    WsClient ws(daemon.Port(), "/api/v1/devices/0/events");
    ASSERT_TRUE(ws.Open());
    const auto hello = ws.Next([](const Json& m) { return m.value("type", "") == "hello"; });
    ASSERT_TRUE(hello);
    EXPECT_TRUE((*hello)["device"]["access"]["why"].is_null());
    const auto access = [&](const Json& why) {
        return ws.Next(
            [&](const Json& m) {
                return m.value("type", "") == "access" && m["access"]["why"] == why;
            },
            std::chrono::seconds(60));
    };
    // The panel lock set meanwhile (from the processor's own front, or an
    // editor elsewhere), found at the next connect: recalls held.
    sim.Device([](devsim::DeviceSim& d) {
        d.lockState = 0x02;
        d.lockMask = 0x02;
        d.panelFlags = {0, 0, 0x02};
    });
    sim.Net()->DropClient();
    const auto panel = access("panel");
    ASSERT_TRUE(panel);
    EXPECT_FALSE((*panel)["access"]["recall"].get<bool>());
    EXPECT_TRUE((*panel)["access"]["store"].get<bool>());
    ExpectAccessIsWhatTheApiTakes(daemon.Port());
    sim.Device([](devsim::DeviceSim& d) { d.SetFault(devsim::Fault::Silent); });
    sim.Net()->DropClient();
    const auto offline = access("offline");
    ASSERT_TRUE(offline);
    EXPECT_TRUE((*offline)["access"]["edit"].empty());
    ExpectAccessIsWhatTheApiTakes(daemon.Port());
}

std::string Inflated(const std::string& gzip) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) return {};
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
    z.avail_in = static_cast<uInt>(gzip.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int done = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return done == Z_STREAM_END ? out : "(not gzip)";
}

TEST(ServiceAccess, WebFilesAreCompressedAndNamedByTheirContent) {
    Sim sim(Medium::Net);
    clitest::TempDir dir;
    std::filesystem::create_directory(dir.Path("web"));
    std::string script;
    for (int k = 0; k < 200; ++k)
        script += "export const line" + std::to_string(k) + " = 'words';\n";
    clitest::WriteText(dir.Path("web/app.js"), script);
    clitest::WriteText(dir.Path("web/icon.png"), std::string(600, 'x'));
    Daemon daemon({sim.Link(), "--web", dir.Path("web")});
    ASSERT_TRUE(daemon.Started()) << daemon.Err();
    const HttpReply plain = Get(daemon.Port(), "/app.js");
    EXPECT_EQ(plain.body, script);
    EXPECT_TRUE(plain.Header("content-encoding").empty());
    const std::string tag = plain.Header("etag");
    EXPECT_EQ(tag.front(), '"');
    EXPECT_EQ(plain.Header("cache-control"), "no-cache");
    EXPECT_EQ(plain.Header("vary"), "Accept-Encoding");
    struct Case {
        std::string accepts;
        bool gzip;
    } cases[] = {{"gzip", true},      {"gzip, deflate, br", true}, {"br;q=1.0, gzip;q=0.8", true},
                 {"*", true},         {"gzip;q=0", false},         {"gzip;q=0.000, *", false},
                 {"identity", false}, {"deflate", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accepts);
        const HttpReply r = Get(daemon.Port(), "/app.js", {{"Accept-Encoding", c.accepts}});
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.Header("etag"), tag);
        EXPECT_EQ(r.Header("content-encoding"), c.gzip ? "gzip" : "");
        EXPECT_EQ(c.gzip ? Inflated(r.body) : r.body, script);
        if (c.gzip) {
            EXPECT_LT(r.body.size(), script.size() / 4);
        }
    }
    // The same content: 304 and no body; a picture is sent as it is.
    const HttpReply same = Get(daemon.Port(), "/app.js", {{"If-None-Match", tag}});
    EXPECT_EQ(same.status, 304);
    EXPECT_TRUE(same.body.empty());
    EXPECT_EQ(same.Header("etag"), tag);
    EXPECT_TRUE(Get(daemon.Port(), "/icon.png", {{"Accept-Encoding", "gzip"}})
                    .Header("content-encoding")
                    .empty());
    // Changed on the disk: read again, named anew.
    clitest::WriteText(dir.Path("web/app.js"), script + "// more\n");
    const HttpReply changed = Get(daemon.Port(), "/app.js", {{"If-None-Match", tag}});
    EXPECT_EQ(changed.status, 200);
    EXPECT_NE(changed.Header("etag"), tag);
    EXPECT_EQ(changed.body, script + "// more\n");
}

}  // namespace

}  // namespace service_access_test
