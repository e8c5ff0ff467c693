// The web remote in a real browser against the real `ostreld` and the
// simulator, in every state a processor can be in for whoever runs the
// room: online; gone offline; the service itself stopped and started again;
// a panel lock in force (the user's password); the machine lock opened by
// the password the service holds, or not opened for want of one; a lock
// found while the page is open; a room owner held to a profile. In each,
// every control of the page is enabled exactly where the API takes its call
// (the call made, at the value held), and on every tab every text reads
// (WCAG AA, light and dark), each control is named by what it shows, and
// axe-core finds nothing wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "CliRig.h"
#include "LockedDevice.h"
#include "PageChecks.h"
#include "ServiceProcess.h"
#include "TestPaths.h"
#include "WebDriver.h"
#include "WebPageRig.h"

namespace web_daemon_states_test {

using clitest::Medium;
using clitest::Sim;
using webtest::Browser;
using webtest::ConsoleErrors;
using Json = nlohmann::json;

namespace {

constexpr const char* kInstaller = "installer_TOKEN_0123456789";
constexpr const char* kOwner = "owner_of_the_bar_0123456789";

// Each control of the page with the call it makes and whether it is
// enabled: "PATCH out.3.gain", "recall 2", "store".
Json PageControls(Browser& browser) {
    return browser.Execute(R"js(
const out = [];
for (const c of document.querySelectorAll('#device .control, #store-open')) {
  let call = 'store';
  const strip = c.closest('.strip');
  if (strip) {
    const field = c.classList.contains('mute') ? 'mute' : c.classList.contains('polarity') ? 'polarity'
      : c.classList.contains('source') ? 'source' : 'gain';
    call = 'PATCH ' + strip.dataset.channel + '.' + field;
    if (c.classList.contains('step')) call = (c.classList.contains('up') ? 'UP ' : 'DOWN ') + strip.dataset.channel + '.gain';
  } else if (c.dataset.number) {
    call = 'recall ' + c.dataset.number;
  }
  out.push({ call, enabled: !c.disabled, what: c.className || c.id });
}
return out;
)js");
}

class StateMatrix {
  public:
    // `restorer`: the token that sets back a gain a step moved (the
    // installer's: an owner may not raise a gain past its highest again).
    StateMatrix(Browser& browser, unsigned short port, std::string token, std::string restorer = {})
        : browser_(browser),
          port_(port),
          token_(std::move(token)),
          restorer_(restorer.empty() ? token_ : std::move(restorer)) {}

    std::string Held(const std::string& name) {
        const Json held = Json::parse(
            webtest::HttpCall(port_, "GET", kDev + "/settings?name=" + name, "", token_).body,
            nullptr, false);
        if (held.contains("settings") && held["settings"].contains(name))
            return held["settings"][name].get<std::string>();
        return "off";
    }
    int Patch(const std::string& name, const std::string& value, const std::string& token) {
        return webtest::HttpCall(port_, "PATCH", kDev + "/settings", Json{{name, value}}.dump(),
                                 token)
            .status;
    }

    // Whether the API takes a call of the page now, made as the page makes
    // it: a setting at the value it holds; a step of the gain to the next
    // 0.5 dB up or down (set back after); a recall of the preset in use (a
    // panel lock holds every recall alike); a store of it under its name.
    bool Takes(const std::string& call) {
        if (const auto it = taken_.find(call); it != taken_.end()) return it->second;
        const Json device =
            Json::parse(webtest::HttpCall(port_, "GET", kDev, "", token_).body, nullptr, false);
        if (!device.is_object()) return taken_[call] = false;  // the service does not answer
        const Json preset = device.value("preset", Json());
        const int n = preset.is_object() ? preset.value("number", 1) : 1;
        int status = 0;
        if (call.rfind("PATCH ", 0) == 0) {
            const std::string name = call.substr(6);
            status = Patch(name, Held(name), token_);
        } else if (call.rfind("UP ", 0) == 0 || call.rfind("DOWN ", 0) == 0) {
            const bool up = call[0] == 'U';
            const std::string name = call.substr(up ? 3 : 5);
            const std::string held = Held(name);
            const double db = std::atof(held.c_str());
            const double to = std::clamp(up ? std::floor(db / 0.5 + 1e-9) * 0.5 + 0.5
                                            : std::ceil(db / 0.5 - 1e-9) * 0.5 - 0.5,
                                         -60.0, 12.0);
            char text[16];
            std::snprintf(text, sizeof text, "%.1fdB", to);
            status = std::abs(to - db) < 0.01 ? 0 : Patch(name, text, token_);
            if (status == 200) Patch(name, held, restorer_);
        } else if (call.rfind("recall ", 0) == 0) {
            status =
                webtest::HttpCall(port_, "POST", kDev + "/presets/" + std::to_string(n) + "/recall",
                                  "", token_)
                    .status;
            for (const auto& [c, t] : taken_)
                if (c.rfind("recall ", 0) == 0) return taken_[call] = t;
        } else {
            const std::string name = preset.is_object() ? preset.value("name", "x") : "x";
            status =
                webtest::HttpCall(port_, "POST",
                                  kDev + "/presets/" + std::to_string(std::max(n, 1)) + "/store",
                                  Json{{"name", name.empty() ? "x" : name}}.dump(), token_)
                    .status;
        }
        return taken_[call] = status == 200;
    }

    // Every control's enabled state against the API; and on each tab the
    // page's texts and names, light and dark, and what axe-core finds.
    // Returns how many controls were enabled; the presets' tab shows after.
    int Check(const std::string& state) {
        SCOPED_TRACE(state);
        int enabled = 0;
        const Json controls = PageControls(browser_);
        EXPECT_GT(controls.size(), 0u);
        for (const Json& c : controls) {
            const std::string call = c["call"];
            EXPECT_EQ(c["enabled"].get<bool>(), Takes(call)) << call << " (" << c["what"] << ")";
            enabled += c["enabled"].get<bool>();
        }
        for (const std::string tab : {"presets", "inputs", "outputs", "curve"}) {
            SCOPED_TRACE(tab);
            if (browser_
                    .Execute("return document.querySelector(arguments[0]).hidden;",
                             Json::array({"#tab-" + tab}))
                    .get<bool>())
                continue;
            webtest::ShowTab(browser_, tab);
            EXPECT_EQ(webtest::NameFailures(browser_), "");
            EXPECT_EQ(webtest::AxeViolations(browser_), "");
            // The colours once more in the dark (axe's colours in both
            // schemes are WebLooks' part).
            for (const std::string scheme : {"light", "dark"}) {
                browser_.SetColourScheme(scheme);
                EXPECT_EQ(webtest::ContrastFailures(browser_), "") << scheme;
            }
            browser_.SetColourScheme("light");
        }
        webtest::ShowTab(browser_, "presets");
        taken_.clear();
        return enabled;
    }

  private:
    const std::string kDev = "/api/v1/devices/0";
    Browser& browser_;
    unsigned short port_;
    std::string token_, restorer_;
    std::map<std::string, bool> taken_;
};

// The page of a daemon, once it has shown its processor: its settings, or
// the reason it shows none.
bool OpenPage(Browser& browser, const webtest::ServiceProcess& daemon, bool settings = true) {
    browser.Navigate(daemon.Url());
    return browser.WaitFor(settings ? webtest::kPageReady
                                    : "return document.body.dataset.ready === 'true' && "
                                      "document.querySelector('#why').textContent !== '';",
                           std::chrono::seconds(60));
}

std::string Web() {
    return ostrel::testpaths::SourceDir() + "/web";
}

// A browser at a phone's size, and the page's words for why.
class WebDaemonStates : public testing::Test {
  protected:
    void SetUp() override {
        if (webtest::OstreldPath().empty()) GTEST_SKIP() << "no ostreld in this build";
        ASSERT_EQ(browser.StartError(), "");
        browser.SetViewport(360, 740, true);
    }
    std::string Text(const std::string& css) { return webtest::TextOf(browser, css); }
    bool ShowsWhy(const std::string& why) {
        return browser.WaitFor(
            "return document.querySelector('#why').textContent === arguments[0];",
            std::chrono::seconds(60), Json::array({why}));
    }

    clitest::TempDir dir;
    Browser browser;
};

TEST_F(WebDaemonStates, OnlineTheServiceStoppedALockFoundAndOffline) {
    // Online, then the lock set meanwhile found when the processor comes
    // back, then gone: the page follows each as the service tells it.
    Sim sim(Medium::Net);
    webtest::ServiceProcess daemon({sim.Link(), "--name", "hall", "--web", Web()});
    ASSERT_TRUE(daemon.AwaitOnline("hall")) << daemon.Err();
    ASSERT_TRUE(OpenPage(browser, daemon)) << ConsoleErrors(browser);
    StateMatrix matrix(browser, daemon.Port(), "");
    EXPECT_EQ(matrix.Check("online"), 12 * 7 + 2 + 1);  // strips, the presets stored, store
    EXPECT_TRUE(browser.Execute("return document.querySelector('#lock').hidden;").get<bool>());
    // The service stopped: the page offline, nothing offered, until it
    // answers again.
    daemon.Stop();
    ASSERT_TRUE(ShowsWhy("The service does not answer; trying again."));
    EXPECT_EQ(Text("#online"), "OffLine");
    EXPECT_EQ(matrix.Check("the service stopped"), 0);
    ASSERT_TRUE(daemon.Restart()) << daemon.Err();
    ASSERT_TRUE(daemon.AwaitOnline("hall")) << daemon.Err();
    ASSERT_TRUE(
        browser.WaitFor("return document.querySelector('#why').hidden && "
                        "document.querySelector('#online').textContent === 'OnLine';",
                        std::chrono::seconds(60)));
    EXPECT_EQ(matrix.Check("the service back"), 12 * 7 + 2 + 1);
    sim.Device([](devsim::DeviceSim& d) {
        d.lockState = 0x02;
        d.lockMask = 0x02;
        d.panelFlags = {0, 0x01, 0x02};  // the outputs' gains, and recall
    });
    sim.Net()->DropClient();
    ASSERT_TRUE(ShowsWhy("The processor's panel lock holds the greyed controls."));
    EXPECT_TRUE(browser.WaitFor(
        "return document.querySelector('#lock').textContent === 'Panel Control: Lock';"));
    // The inputs all but their sources, the outputs' mutes, store.
    EXPECT_EQ(matrix.Check("a panel lock found while the page is open"), 4 * 6 + 8 + 1);
    sim.Device([](devsim::DeviceSim& d) { d.SetFault(devsim::Fault::Silent); });
    sim.Net()->DropClient();
    ASSERT_TRUE(ShowsWhy("Offline: nothing can be changed until it is back."));
    EXPECT_EQ(Text("#online"), "OffLine");
    EXPECT_EQ(matrix.Check("offline"), 0);
}

// The machine lock, opened by the password the service holds: the user's
// leaves the panel lock in force; the administrator's opens everything, and
// the badge says the service opened it.
TEST_F(WebDaemonStates, ThePasswordTheServiceHoldsOpensTheMachineLock) {
    const struct {
        std::string who, password, lock, why;
        int enabled;
    } cases[] = {
        // The inputs' mutes, the outputs all but their sources, the recalls.
        {"the user's password", "Uv3w", "Panel Control: Lock",
         "The processor's panel lock holds the greyed controls.", 4 + 8 * 6 + 2},
        {"the administrator's password", "zq7x", "Lock · opened by the service", "",
         12 * 7 + 2 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        Sim sim(Medium::Net, testsupport::LockedBothWays);
        clitest::WriteText(dir.Path("password"), c.password + "\n");
        webtest::ServiceProcess daemon({sim.Link(), "--name", "hall", "--web", Web(),
                                        "--password-file", dir.Path("password")});
        ASSERT_TRUE(daemon.AwaitOnline("hall")) << daemon.Err();
        ASSERT_TRUE(OpenPage(browser, daemon)) << ConsoleErrors(browser);
        if (c.why.empty())
            EXPECT_TRUE(
                browser.Execute("return document.querySelector('#why').hidden;").get<bool>());
        else
            ASSERT_TRUE(ShowsWhy(c.why));
        EXPECT_EQ(Text("#lock"), c.lock);
        StateMatrix matrix(browser, daemon.Port(), "");
        EXPECT_EQ(matrix.Check(c.who), c.enabled);
    }
}

TEST_F(WebDaemonStates, WithoutAPasswordNothingIsReadOrOffered) {
    // No password: nothing read, nothing offered, and the page says why.
    Sim sim(Medium::Net, testsupport::LockedBothWays);
    webtest::ServiceProcess daemon({sim.Link(), "--name", "hall", "--web", Web()});
    ASSERT_TRUE(OpenPage(browser, daemon, false)) << ConsoleErrors(browser) << daemon.Err();
    ASSERT_TRUE(
        ShowsWhy("Locked: the service does not hold this processor's password, so "
                 "nothing can be read or changed."));
    // One account of it: the badge says the lock, the line why.
    EXPECT_EQ(Text("#lock"), "Lock");
    StateMatrix matrix(browser, daemon.Port(), "");
    EXPECT_EQ(matrix.Check("no password"), 0);
}

TEST_F(WebDaemonStates, ARoomOwnerHasTheProfileAlone) {
    // A room's owner: the profile alone, named as it says, no gain past
    // its highest; what is enabled is what the owner's token may do.
    Sim sim(Medium::Net);
    const std::string link = sim.Link();
    clitest::WriteText(dir.Path("ostreld.conf"),
                       "[bar]\nnet = " + link.substr(link.find('=') + 1) + "\nowner-token-file = " +
                           testsupport::WriteSecretFile(dir.Path("owner"), kOwner) +
                           "\nowner-presets = 2, 3\nowner-channels = out.1, out.2\n"
                           "owner-name.out.1 = Bar\nowner-gain-max.out.1 = -6dB\n");
    webtest::ServiceProcess daemon({"--config", dir.Path("ostreld.conf"), "--token-file",
                                    testsupport::WriteSecretFile(dir.Path("installer"), kInstaller),
                                    "--web", Web()});
    ASSERT_TRUE(daemon.AwaitOnline("bar", kInstaller)) << daemon.Err();
    browser.Navigate(daemon.Url());
    ASSERT_TRUE(browser.WaitFor("return document.querySelector('#token-dialog').open;",
                                std::chrono::seconds(60)));
    browser.SendKeys(*browser.Find("#token-input"), std::string(kOwner) + "\xee\x80\x87");
    ASSERT_TRUE(browser.WaitFor(webtest::kPageReady, std::chrono::seconds(60)))
        << ConsoleErrors(browser);
    EXPECT_EQ(browser.Execute("return [...document.querySelectorAll('.strip')].map(s => "
                              "s.querySelector('.chan-name').textContent);"),
              Json::array({"Bar", "Out2"}));
    EXPECT_EQ(webtest::PropertyOf(browser, webtest::StripControl("out.1", ".fader"), "max"), "-6");
    // Preset 2 stored and shown; 3 shown but empty: in the store list alone.
    EXPECT_EQ(browser.Execute("return [...document.querySelectorAll('.preset')].map(p => "
                              "p.dataset.number).concat([...document.querySelectorAll("
                              "'#store-number option')].map(o => o.value));"),
              Json::array({"2", "2", "3"}));
    // Out 1 stands at 0 dB, above the owner's highest: no step up.
    StateMatrix matrix(browser, daemon.Port(), kOwner, kInstaller);
    EXPECT_EQ(matrix.Check("the owner"), 6 + 7 + 1 + 1);
    // Output 3, which the profile does not show, linked to the bar's: a
    // step down there would take it along, and is refused as such.
    ASSERT_EQ(matrix.Patch("out.3.link", "out.1", kInstaller), 200);
    webtest::ShowChannel(browser, "out.1");
    browser.Click(*browser.Find(webtest::StripControl("out.1", ".step.down")));
    EXPECT_TRUE(browser.WaitFor(
        "return document.querySelector('#notice').textContent === arguments[0];",
        std::chrono::seconds(30),
        Json::array({"Not done: Out3 is linked to Bar (a link group) and may not be changed "
                     "here."})))
        << Text("#notice");
    EXPECT_EQ(webtest::PropertyOf(browser, webtest::StripControl("out.1", ".gain-value"), "value"),
              "0.0");
}

}  // namespace

}  // namespace web_daemon_states_test
