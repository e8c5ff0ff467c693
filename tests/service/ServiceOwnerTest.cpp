// A room owner's token through the real `ostreld` against the simulator:
// held by the service to the owner's profile in its configuration whatever
// client calls - what the profile does not show is not there (404), a name is
// not the owner's to change (403), a gain past the highest refused (422), a
// link group's member too - with nothing sent to the processor; the
// installer's token held to nothing. The profile's keys refused at start
// when they say something wrong.
#include <gtest/gtest.h>

#include "ApiSchema.h"
#include "CliRig.h"
#include "DaemonRig.h"
#include "LockedDevice.h"

namespace service_owner_test {

using clitest::Medium;
using clitest::Sim;
using namespace servicetest;

namespace {

constexpr const char* kInstaller = "installer_TOKEN_0123456789";
constexpr const char* kOwner = "owner_of_the_bar_0123456789";

// The bar's processor: its owner sees presets 2 and 5, the bar's and the
// patio's outputs and the microphone input, the bar's output no louder than
// -6 dB, the patio's -10 dB.
std::string Profile(const clitest::TempDir& dir) {
    return "owner-token-file = " + testsupport::WriteSecretFile(dir.Path("owner.token"), kOwner) +
           "\n"
           "owner-presets = 2, 5\n"
           "owner-channels = in.A, out.1 out.2\n"
           "owner-name.out.1 = Bar\n"
           "owner-name.out.2 = 露台\n"
           "owner-gain-max.out.1 = -6dB\n"
           "owner-gain-max.out.2 = -10dB\n";
}

class ServiceOwner : public testing::Test {
  protected:
    void SetUp() override {
        const std::string link = sim.Link();
        clitest::WriteText(dir.Path("ostreld.conf"),
                           "[bar]\nnet = " + link.substr(link.find('=') + 1) + "\n" + Profile(dir) +
                               "\n[hall]\nnet = 127.0.0.1:1\n");
        daemon = std::make_unique<Daemon>(std::vector<std::string>{
            "--config", dir.Path("ostreld.conf"), "--token-file",
            testsupport::WriteSecretFile(dir.Path("installer.token"), kInstaller), "--web",
            dir.Path("")});
        ASSERT_TRUE(daemon->Started()) << daemon->Err();
        ASSERT_TRUE(AwaitOnline(daemon->Port(), "bar", true, As(kInstaller))) << daemon->Err();
    }
    static Headers As(const char* token) {
        return {{"Authorization", std::string("Bearer ") + token}};
    }
    HttpReply Call(const char* token, const std::string& method, const std::string& path,
                   const std::string& body = {}) {
        Headers headers = As(token);
        if (!body.empty()) headers.push_back({"Content-Type", "application/json"});
        return Http(daemon->Port(), method, "/api/v1" + path, body, headers);
    }

    // What the processor was sent, without the daemon's looks at it.
    journal::Journal Sent() { return journal::Without(sim.Journal(), kLooks); }

    Sim sim{Medium::Net};
    clitest::TempDir dir;
    std::unique_ptr<Daemon> daemon;
};

TEST_F(ServiceOwner, TheOwnerSeesTheProfileAlone) {
    const Json devices = Call(kOwner, "GET", "/devices").Doc()["devices"];
    ASSERT_EQ(devices.size(), 1u) << devices;
    const Json access = devices[0]["access"];
    EXPECT_EQ(access["role"], "owner");
    EXPECT_EQ(access["presets"], Json::parse("[2, 5]"));
    EXPECT_EQ(access["channels"], Json::parse(R"([
        {"channel": "in.A", "name": null, "gainMax": null},
        {"channel": "out.1", "name": "Bar", "gainMax": "-6.0dB"},
        {"channel": "out.2", "name": "露台", "gainMax": "-10.0dB"}])"));
    EXPECT_EQ(access["edit"].size(), 12u);
    EXPECT_EQ(Call(kOwner, "GET", "/devices/hall").status, 404);
    EXPECT_EQ(Call(kOwner, "GET", "/devices/1").status, 404);
    EXPECT_EQ(Call(kInstaller, "GET", "/devices").Doc()["devices"].size(), 2u);

    const Json settings = Call(kOwner, "GET", "/devices/bar/settings").Doc()["settings"];
    EXPECT_EQ(settings.size(), 15u) << settings;
    EXPECT_EQ(settings["out.1.name"], "Bar");
    EXPECT_TRUE(settings.contains("in.A.name"));
    EXPECT_FALSE(settings.contains("out.3.gain"));
    EXPECT_EQ(Call(kOwner, "GET", "/devices/bar/settings?name=out.*.mute").Doc()["settings"].size(),
              2u);
    EXPECT_EQ(Call(kOwner, "GET", "/devices/bar/settings?name=out.3.gain").status, 404);
    EXPECT_EQ(Call(kOwner, "GET", "/devices/bar/settings?name=out.1.peq.1.gain").status, 404);

    const Json presets = Call(kOwner, "GET", "/devices/bar/presets").Doc()["presets"];
    ASSERT_EQ(presets.size(), 2u) << presets;
    EXPECT_EQ(presets[1]["number"], 5);
    EXPECT_EQ(Call(kOwner, "GET", "/devices/bar/levels").Doc()["levels"].size(), 3u);

    // The events too: the profile's channels' levels, its settings alone.
    WsClient ws(daemon->Port(), "/api/v1/devices/bar/events",
                {"ostrel.v1", std::string("bearer.") + kOwner}, R"({"levels": 10})");
    ASSERT_TRUE(ws.Open());
    const auto hello = ws.Next([](const Json& m) { return m.value("type", "") == "hello"; });
    ASSERT_TRUE(hello);
    EXPECT_EQ((*hello)["device"]["access"]["role"], "owner");
    const auto levels = ws.Next([](const Json& m) { return m.value("type", "") == "levels"; });
    ASSERT_TRUE(levels);
    EXPECT_EQ((*levels)["levels"].size(), 3u);
    ASSERT_EQ(Call(kInstaller, "PATCH", "/devices/bar/settings",
                   R"({"out.3.mute": "on", "out.1.name": "Tap", "out.2.mute": "on"})")
                  .status,
              200);
    const auto seen = ws.Next([](const Json& m) { return m.value("type", "") == "setting"; });
    ASSERT_TRUE(seen);
    EXPECT_EQ((*seen)["setting"], "out.2.mute");
    EXPECT_EQ(Call(kOwner, "GET", "/devices/bar/settings?name=out.1.name").Doc()["settings"],
              Json::parse(R"({"out.1.name": "Bar"})"));
    WsClient elsewhere(daemon->Port(), "/api/v1/devices/hall/events",
                       {"ostrel.v1", std::string("bearer.") + kOwner});
    EXPECT_FALSE(elsewhere.Open());
}

// Each call with the owner's token and with the installer's: the status,
// and for a refusal nothing sent to the processor.
TEST_F(ServiceOwner, TheOwnersCallsAreHeldToTheProfileTheInstallersToNothing) {
    struct Case {
        std::string method, path, body;
        int owner, installer;
    } cases[] = {
        {"PATCH", "/devices/bar/settings", R"({"out.1.gain": "-6dB"})", 200, 200},
        {"PATCH", "/devices/bar/settings", R"({"out.1.gain": "-5.5dB"})", 422, 200},
        {"PATCH", "/devices/bar/settings", R"({"out.1.gain": "+12dB", "out.1.mute": "on"})", 422,
         200},
        {"PATCH", "/devices/bar/settings", R"({"out.2.gain": "-10dB"})", 200, 200},
        {"PATCH", "/devices/bar/settings", R"({"in.A.gain": "+12dB"})", 200, 200},
        {"PATCH", "/devices/bar/settings", R"({"in.A.source": "sum"})", 200, 200},
        {"PATCH", "/devices/bar/settings", R"({"out.3.gain": "-20dB"})", 404, 200},
        {"PATCH", "/devices/bar/settings", R"({"out.1.peq.1.gain": "+6dB"})", 404, 200},
        {"PATCH", "/devices/bar/settings", R"({"out.1.mute": "on", "delay.unit": "m"})", 404, 200},
        {"PATCH", "/devices/bar/settings", R"({"out.1.name": "Tap"})", 403, 200},
        // A step undone may be the installer's: the history is not the owner's.
        {"GET", "/devices/bar/history", "", 404, 200},
        {"POST", "/devices/bar/undo", "", 404, 200},
        {"POST", "/devices/bar/redo", "", 404, 200},
        {"POST", "/devices/bar/presets/2/recall", "", 200, 200},
        {"POST", "/devices/bar/presets/3/recall", "", 404, 200},
        {"POST", "/devices/bar/presets/0/recall", "", 404, 200},
        {"POST", "/devices/bar/presets/5/store", R"({"name": "Late"})", 200, 200},
        {"POST", "/devices/bar/presets/4/store", R"({"name": "Late"})", 404, 200},
        {"GET", "/devices/bar/curves/out.3", "", 404, 200},
        {"GET", "/devices/bar/curves/out.1", "", 200, 200},
        {"GET", "/devices/bar/peq/out.1", "", 404, 200},
        {"GET", "/devices/bar/show", "", 404, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path + " " + c.body);
        const auto before = Sent();
        const HttpReply owner = Call(kOwner, c.method, c.path, c.body);
        EXPECT_EQ(owner.status, c.owner) << owner.body;
        if (c.owner != 200) {
            EXPECT_EQ(Sent(), before) << "the owner's refused call sent something";
            EXPECT_TRUE(owner.Doc().contains("detail")) << owner.body;
        }
        // The installer may do it all; set back what the owner may not.
        const HttpReply installer = Call(kInstaller, c.method, c.path, c.body);
        EXPECT_EQ(installer.status, c.installer) << installer.body;
    }
    // The limit names the setting and the highest gain.
    ASSERT_EQ(
        Call(kInstaller, "PATCH", "/devices/bar/settings", R"({"out.1.gain": "-20dB"})").status,
        200);
    const HttpReply past =
        Call(kOwner, "PATCH", "/devices/bar/settings", R"({"out.1.gain": "0dB"})");
    EXPECT_EQ(past.status, 422);
    EXPECT_EQ(past.Doc()["error"], "past a limit");
    EXPECT_NE(past.Doc()["names"]["out.1.gain"].get<std::string>().find("-6.0dB"),
              std::string::npos)
        << past.body;
    EXPECT_EQ(past.Doc()["linked"], Json::array()) << past.body;
    // A gain the installer left above the limit may come down, not go up.
    ASSERT_EQ(
        Call(kInstaller, "PATCH", "/devices/bar/settings", R"({"out.1.gain": "+3dB"})").status,
        200);
    EXPECT_EQ(Call(kOwner, "PATCH", "/devices/bar/settings", R"({"out.1.gain": "+2dB"})").status,
              200);
    EXPECT_EQ(Call(kOwner, "PATCH", "/devices/bar/settings", R"({"out.1.gain": "+2.5dB"})").status,
              422);
}

// A link group carries an edit to its members: an owner's edit of a shown
// channel that would move a channel the profile does not show, or raise a
// linked gain past its highest, is refused whole.
TEST_F(ServiceOwner, ALinkGroupCarriesNoOwnersEditPastTheProfile) {
    ASSERT_EQ(
        Call(kInstaller, "PATCH", "/devices/bar/settings", R"({"out.3.link": "out.2"})").status,
        200);
    const auto before = Sent();
    const HttpReply moved =
        Call(kOwner, "PATCH", "/devices/bar/settings", R"({"out.2.mute": "on"})");
    EXPECT_EQ(moved.status, 422) << moved.body;
    EXPECT_TRUE(moved.Doc()["names"].contains("out.3.mute")) << moved.body;
    // What the link group moved, told apart from what the edit named.
    EXPECT_EQ(moved.Doc()["linked"], Json::array({"out.3.mute"})) << moved.body;
    EXPECT_EQ(Sent(), before);
    // The patio's output a member of the bar's: the bar's gain takes the
    // patio's with it, past the patio's highest.
    for (const char* edit : {R"({"out.3.link": "out.3"})", R"({"out.2.link": "out.1"})",
                             R"({"out.1.gain": "-20dB"})", R"({"out.2.gain": "-20dB"})"})
        ASSERT_EQ(Call(kInstaller, "PATCH", "/devices/bar/settings", edit).status, 200) << edit;
    const HttpReply raised =
        Call(kOwner, "PATCH", "/devices/bar/settings", R"({"out.1.gain": "-8dB"})");
    EXPECT_EQ(raised.status, 422) << raised.body;
    EXPECT_TRUE(raised.Doc()["names"].contains("out.2.gain")) << raised.body;
    EXPECT_EQ(raised.Doc()["linked"], Json::array({"out.2.gain"})) << raised.body;
    EXPECT_EQ(Call(kOwner, "PATCH", "/devices/bar/settings", R"({"out.1.gain": "-12dB"})").status,
              200);
}

TEST(ServiceOwnerProfile, AProfileThatSaysSomethingWrongIsRefusedAtStart) {
    clitest::TempDir dir;
    const std::string installer =
        testsupport::WriteSecretFile(dir.Path("installer.token"), kInstaller);
    const std::string owner = testsupport::WriteSecretFile(dir.Path("owner.token"), kOwner);
    const std::string same = testsupport::WriteSecretFile(dir.Path("same.token"), kInstaller);
    struct Case {
        std::string profile;
        bool installerToken;
        std::string says;
    } cases[] = {
        {"owner-token-file = " + owner + "\n", false, "installer's --token-file"},
        {"owner-presets = 1\n", true, "no owner-token-file"},
        {"owner-token-file = " + owner + "\nowner-channels = out.1\nowner-name.out.2 = Patio\n",
         true, "do not show"},
        {"owner-token-file = " + owner + "\nowner-gain-max.out.1 = loud\n", true, "no gain"},
        {"owner-token-file = " + owner + "\nowner-gain-max.out.1 = +20dB\n", true, "no gain"},
        {"owner-token-file = " + owner + "\nowner-presets = 0\n", true, "no preset"},
        {"owner-token-file = " + owner + "\nowner-channels = out.9\n", true, "no channel"},
        {"owner-token-file = " + owner + "\nowner-volume = 3\n", true, "unknown key"},
        {"owner-token-file = " + same + "\n", true, "the owner's token is the installer's"},
        {"owner-token-file = " + dir.Path("absent") + "\n", true, "owner-token-file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        clitest::WriteText(dir.Path("ostreld.conf"), "[bar]\nnet = 127.0.0.1:1\n" + c.profile);
        std::vector<std::string> args = {"--config", dir.Path("ostreld.conf")};
        if (c.installerToken) args.insert(args.end(), {"--token-file", installer});
        Daemon daemon(args);
        EXPECT_FALSE(daemon.Started());
        EXPECT_EQ(daemon.Wait(std::chrono::seconds(20)), 2) << daemon.Err();
        EXPECT_NE(daemon.Err().find(c.says), std::string::npos) << daemon.Err();
    }
}

}  // namespace

}  // namespace service_owner_test
