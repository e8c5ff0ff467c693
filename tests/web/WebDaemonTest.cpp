// The web remote in a real browser against the real `ostreld` and the
// simulator on loopback: what a tap or a drag on the page sends reaches the
// processor as the window's requests (the simulator's journal), and what
// the processor holds and measures shows on the page.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <tuple>

#include "CliRig.h"
#include "LCmd.h"
#include "LUnitRecords.h"
#include "ServiceProcess.h"
#include "TestPaths.h"
#include "WebDriver.h"
#include "WebPageRig.h"

namespace web_daemon_test {

using clitest::Medium;
using clitest::Sim;
using webtest::Browser;
using webtest::ConsoleErrors;
using webtest::PropertyOf;
using webtest::StripControl;
using webtest::TextOf;
using Json = nlohmann::json;

namespace {

// The journey device, and a preset name that holds markup.
void JourneyWithMarkup(devsim::DeviceSim& d) {
    journey::SetUpDevice(d);
    std::memcpy(d.presets[4].image.data() + unit::kPresetName, "<b>Hall</b>   ", 14);
}

// The requests an `ostrel set` of the assignments sends, after its connect
// and read, before its end command: the window's requests for them.
journal::Journal WhatOstrelSetSends(const std::vector<std::string>& assignments) {
    Sim direct(Medium::Net, JourneyWithMarkup);
    clitest::OstrelRun get;
    get.args = clitest::Args(direct, {"get", "out.1.gain"});
    EXPECT_EQ(clitest::RunOstrelBinary(get).status, 0);
    const auto connectRead = direct.Journal();
    clitest::OstrelRun set;
    set.args = clitest::Args(direct, {"set"});
    set.args.insert(set.args.end(), assignments.begin(), assignments.end());
    const auto result = clitest::RunOstrelBinary(set);
    EXPECT_EQ(result.status, 0) << result.Describe();
    const auto all = direct.Journal();
    if (all.size() < connectRead.size() * 2) return {};
    return journal::Journal(all.begin() + std::ptrdiff_t(connectRead.size() * 2 - 1),
                            all.end() - 1);
}

// The window's recall of preset 5: its recall journey without the connect
// and read before it and the end command after it.
journal::Journal WindowRecall() {
    auto frames = [](const char* name) {
        std::ifstream in(journal::FixturePath(name));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return journal::ParseFixture(text).value_or(journal::Journal{});
    };
    const journal::Journal connect = frames("connect.journal");
    const journal::Journal recall = frames("recall.journal");
    if (connect.empty() || recall.size() < connect.size()) return {};
    // The connect journey ends with the end command; the recall journey
    // shares everything before it.
    return journal::Journal(recall.begin() + std::ptrdiff_t(connect.size() - 1), recall.end() - 1);
}

std::string Hex(const journal::Journal& frames) {
    std::string text;
    for (const journal::Frame& f : frames) text += journal::ToHex(f) + "\n";
    return text;
}

journal::Journal Since(Sim& sim, std::size_t from) {
    const auto all = sim.Journal();
    return journal::Journal(all.begin() + std::ptrdiff_t(std::min(from, all.size())), all.end());
}

class WebDaemon : public testing::Test {
  protected:
    // Whether this ostreld serves the curves (501 until it does).
    bool CurvesServed() {
        return webtest::HttpCall(daemon.Port(), "GET", "/api/v1/devices/hall/curves/out.1")
                   .status != 501;
    }
    // The console's errors, but the one refusal of a curve by a service that
    // has none yet.
    std::string Errors() {
        const std::string all = ConsoleErrors(browser);
        if (CurvesServed()) return all;
        std::string kept, line;
        for (std::istringstream in(all); std::getline(in, line);)
            if (line.find("/curves/") == std::string::npos) kept += line + "\n";
        return kept;
    }
    void SetUp() override {
        if (webtest::OstreldPath().empty()) GTEST_SKIP() << "no ostreld in this build";
        ASSERT_TRUE(daemon.AwaitOnline("hall")) << daemon.Err();
        ASSERT_EQ(browser.StartError(), "");
        browser.Navigate(daemon.Url());
        ASSERT_TRUE(browser.WaitFor(webtest::kPageReady, std::chrono::seconds(60)))
            << ConsoleErrors(browser) << daemon.Err();
    }
    std::string Text(const std::string& css) { return TextOf(browser, css); }
    Json Property(const std::string& css, const std::string& name) {
        return PropertyOf(browser, css, name);
    }
    // The journal since `from`, once `done` holds of it (or a minute has
    // passed) and nothing more has come for a second: the page's last
    // request answered, nothing after it.
    journal::Journal Settled(std::size_t from,
                             const std::function<bool(const journal::Journal&)>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done(Since(sim, from)) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::size_t seen = 0;
        for (int quiet = 0; quiet < 10;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const std::size_t now = sim.Journal().size();
            quiet = now == seen ? quiet + 1 : 0;
            seen = now;
        }
        return Since(sim, from);
    }
    journal::Journal SettledAtLeast(std::size_t from, std::size_t frames) {
        return Settled(from, [&](const journal::Journal& j) { return j.size() >= frames; });
    }

    Sim sim{Medium::Net, JourneyWithMarkup};
    // The page's requests are held to the window's byte for byte, and the
    // journal waits for the link to go quiet: the daemon's looks at the
    // processor (LConnection::KeepCurrent) are off.
    webtest::ServiceProcess daemon{{sim.Link(), "--name", "hall", "--web",
                                    ostrel::testpaths::SourceDir() + "/web", "--look-every", "0"}};
    Browser browser;
};

TEST_F(WebDaemon, ThePageLoadsUnderTheServicesPolicyAndShowsWhatTheProcessorHolds) {
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(Text("#device-name"), "hall");
    EXPECT_EQ(Text("#online"), "OnLine");
    // Preset 2 of the journey device: input A at -3 dB, output 3 at -2 dB.
    EXPECT_EQ(Property(StripControl("in.A", ".gain-value"), "value"), "-3.0");
    EXPECT_EQ(Property(StripControl("out.3", ".gain-value"), "value"), "-2.0");
    EXPECT_EQ(Text(".preset[data-number='2'] .preset-name"), "Stage Left");
    // A preset name with markup shows as its text.
    EXPECT_EQ(Text(".preset[data-number='5'] .preset-name"), "<b>Hall</b>");
    EXPECT_EQ(browser.Execute("return document.querySelectorAll('main b').length;"), 0);
    webtest::ShowTab(browser, "curve");
    if (CurvesServed())
        EXPECT_TRUE(
            browser.WaitFor("return document.querySelector('#curve').dataset.drawn === 'out.1';"));
    else
        EXPECT_TRUE(browser.WaitFor("return document.querySelector('#tab-curve').hidden;"));
    EXPECT_EQ(Errors(), "");
}

TEST_F(WebDaemon, ATapOnAPresetSendsTheWindowsRecall) {
    const journal::Journal expected = WindowRecall();
    ASSERT_FALSE(expected.empty());
    const std::size_t before = sim.Journal().size();
    browser.Click(*browser.Find(".preset[data-number='5']"));
    ASSERT_TRUE(browser.WaitFor(
        "return document.querySelector('.preset[data-number=\"5\"]').getAttribute('aria-current') "
        "=== 'true';",
        std::chrono::seconds(60)));
    EXPECT_EQ(journal::FirstDifference(expected, SettledAtLeast(before, expected.size())),
              std::nullopt);
    // What the recall brought shows: preset 5 has input C at -5 dB.
    EXPECT_TRUE(browser.WaitFor(
        "return document.querySelector(\".strip[data-channel='in.C'] .gain-value\").value === "
        "'-5.0';"));
    EXPECT_EQ(Errors(), "");
}

TEST_F(WebDaemon, AFaderDraggedSendsTheWindowsGainsAndTheLastIsHeld) {
    const std::size_t before = sim.Journal().size();
    webtest::ShowChannel(browser, "out.3");
    const std::string fader = *browser.Find(StripControl("out.3", ".fader"));
    webtest::DragFader(browser, fader, 0.8, 0.3, 10);
    const double shown = Property(StripControl("out.3", ".fader"), "valueAsNumber").get<double>();
    char value[16];
    std::snprintf(value, sizeof value, "%.1fdB", shown);
    // What `ostrel set` of the last value sends: its gain request, and what
    // follows an edit.
    const journal::Journal last = WhatOstrelSetSends({std::string("out.3.gain=") + value});
    ASSERT_FALSE(last.empty());
    const journal::Journal sent = Settled(before, [&](const journal::Journal& j) {
        return j.size() >= last.size() &&
               std::equal(last.begin(), last.end(), j.end() - std::ptrdiff_t(last.size()));
    });
    ASSERT_GE(sent.size(), last.size());
    // Every request a gain of output 3 (the last value's frame but its value
    // and check bytes) or one of what follows an edit; the journal ends with
    // the last value's as `ostrel set` sends it.
    int gains = 0;
    for (const journal::Frame& f : sent) {
        const bool gain =
            f.size() == last[0].size() && std::equal(f.begin(), f.begin() + 7, last[0].begin());
        const bool follows = std::find(last.begin() + 1, last.end(), f) != last.end();
        EXPECT_TRUE(gain || follows) << journal::ToHex(f);
        gains += gain;
    }
    EXPECT_GE(gains, 1);
    const journal::Journal tail(sent.end() - std::ptrdiff_t(last.size()), sent.end());
    EXPECT_EQ(journal::FirstDifference(last, tail), std::nullopt) << "sent:\n" << Hex(sent);
    // The page and the processor hold it.
    EXPECT_EQ(Property(StripControl("out.3", ".gain-value"), "value"),
              std::string(value, std::strlen(value) - 2));
    const Json held = Json::parse(
        webtest::HttpCall(daemon.Port(), "GET", "/api/v1/devices/hall/settings?name=out.3.gain")
            .body,
        nullptr, false);
    ASSERT_TRUE(held.contains("settings")) << held;
    EXPECT_EQ(std::stod(held["settings"]["out.3.gain"].get<std::string>()), shown) << held;
}

// Each edit on the page is one PATCH: what `ostrel set` of it alone sends.
TEST_F(WebDaemon, MuteAndSourceSendWhatTheWindowSends) {
    struct Case {
        std::string assignment;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"in.B.mute=on",
         [&] {
             webtest::ShowChannel(browser, "in.B");
             browser.Click(*browser.Find(StripControl("in.B", ".mute")));
         }},
        {"in.D.source=sum",
         [&] {
             browser.Execute(
                 "const s = document.querySelector(arguments[0]); s.value = 'sum';"
                 "s.dispatchEvent(new Event('change'));",
                 Json::array({StripControl("in.D", ".source")}));
         }},
        {"out.5.polarity=Inverse",
         [&] {
             webtest::ShowChannel(browser, "out.5");
             browser.Click(*browser.Find(StripControl("out.5", ".polarity")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        const journal::Journal expected = WhatOstrelSetSends({c.assignment});
        ASSERT_FALSE(expected.empty());
        const std::size_t before = sim.Journal().size();
        c.act();
        const journal::Journal sent = SettledAtLeast(before, expected.size());
        EXPECT_EQ(journal::FirstDifference(expected, sent), std::nullopt)
            << "expected:\n"
            << Hex(expected) << "sent:\n"
            << Hex(sent);
    }
    EXPECT_EQ(Property(StripControl("in.B", ".mute"), "ariaPressed"), "true");
    EXPECT_EQ(Text(StripControl("out.5", ".polarity")), "Inverse");
}

// A value typed off the processor's steps shows as the processor holds it
// once it has answered, the box still at hand.
TEST_F(WebDaemon, ATypedValueShowsAsTheProcessorHoldsIt) {
    webtest::ShowChannel(browser, "out.4");
    const std::string box = *browser.Find(StripControl("out.4", ".gain-value"));
    browser.Execute("arguments[0].value = '';",
                    Json::array({Json{{"element-6066-11e4-a52e-4f735466cecf", box}}}));
    browser.SendKeys(box, "-33.3\xee\x80\x87");  // Enter
    EXPECT_TRUE(browser.WaitFor(
        "const b = document.querySelector(\".strip[data-channel='out.4'] .gain-value\");"
        "return b.value === '-33.0' && document.activeElement === b;",
        std::chrono::seconds(30)))
        << Property(StripControl("out.4", ".gain-value"), "value");
    EXPECT_EQ(Json::parse(webtest::HttpCall(daemon.Port(), "GET",
                                            "/api/v1/devices/hall/settings?name=out.4.gain")
                              .body)["settings"]["out.4.gain"],
              "-33.0dB");
    EXPECT_EQ(Property(StripControl("out.4", ".fader"), "value"), "-33");
    // The same step typed another way: no gain sent, and the box shows what
    // is held.
    const std::size_t before = sim.Journal().size();
    browser.Execute("arguments[0].value = '';",
                    Json::array({Json{{"element-6066-11e4-a52e-4f735466cecf", box}}}));
    browser.SendKeys(box, "-33.2\xee\x80\x87");
    EXPECT_TRUE(
        browser.WaitFor("return document.querySelector(\".strip[data-channel='out.4'] "
                        ".gain-value\").value === '-33.0';",
                        std::chrono::seconds(30)));
    for (const journal::Frame& f : Settled(before, [](const journal::Journal&) { return true; }))
        EXPECT_NE(f.size() > 5 ? f[5] : 0, mcs::Gain) << journal::ToHex(f);
}

// A preset's name counted as the processor keeps it (14 bytes in the code
// page of names): at the limit it is stored whole, past it the store is not
// offered; the room left is said in the name's own script.
void ExpectNamesAtTheLimit(Browser& browser, unsigned short port,
                           const std::vector<std::tuple<std::string, std::string, bool>>& names) {
    browser.Click(*browser.Find("#store-open"));
    ASSERT_TRUE(browser.WaitFor("return document.querySelector('#store-dialog').open;"));
    browser.Execute(
        "const s = document.querySelector('#store-number'); s.value = '9';"
        "s.dispatchEvent(new Event('change'));");
    const std::string input = *browser.Find("#store-name");
    int stored = 0;
    for (const auto& [name, counted, fits] : names) {
        SCOPED_TRACE(name);
        browser.Execute("document.querySelector('#store-name').value = '';");
        browser.SendKeys(input, name);
        EXPECT_EQ(TextOf(browser, "#store-count"), counted);
        EXPECT_EQ(PropertyOf(browser, "#store-ok", "disabled").get<bool>(), !fits);
        if (!fits) {
            // The service refuses it too.
            EXPECT_EQ(webtest::HttpCall(port, "POST", "/api/v1/devices/hall/presets/9/store",
                                        Json{{"name", name}}.dump())
                          .status,
                      422);
            continue;
        }
        browser.Click(*browser.Find("#store-ok"));
        ASSERT_TRUE(browser.WaitFor("return !document.querySelector('#store-dialog').open;",
                                    std::chrono::seconds(60)))
            << TextOf(browser, "#store-error");
        ++stored;
        const Json presets = Json::parse(
            webtest::HttpCall(port, "GET", "/api/v1/devices/hall/presets").body)["presets"];
        EXPECT_EQ(presets[8]["name"], name);
        browser.Click(*browser.Find("#store-open"));
        browser.Execute(
            "const s = document.querySelector('#store-number'); s.value = '9';"
            "s.dispatchEvent(new Event('change'));");
    }
    EXPECT_GT(stored, 0);
}

TEST_F(WebDaemon, ALatinNameIsCountedAsTheProcessorKeepsIt) {
    ExpectNamesAtTheLimit(browser, daemon.Port(),
                          {{"Fourteen chars", "0 characters left", true},
                           {"Thirteen char", "1 character left", true},
                           {"Fifteen letters", "1 character too long", false},
                           {"Sixteen letters!", "2 characters too long", false},
                           {"Caf\u00e9 au lait!!", "0 characters left", true},
                           // Chinese on a Western code page: the character named.
                           {"周六婚礼晚宴音乐",
                            "The character \"周\" (U+5468) cannot be stored on the processor "
                            "(code page 1252) !!",
                            false}});
}

TEST(WebDaemonNames, AChineseNameIsCountedInItsOwnScript) {
    if (webtest::OstreldPath().empty()) GTEST_SKIP() << "no ostreld in this build";
    Sim sim(Medium::Net, JourneyWithMarkup);
    // Names in code page 936 (GBK), as on a Chinese system.
    webtest::ServiceProcess daemon(
        {sim.Link(), "--name", "hall", "--web", ostrel::testpaths::SourceDir() + "/web"},
        {"LC_ALL=zh_CN.UTF-8"});
    ASSERT_TRUE(daemon.AwaitOnline("hall")) << daemon.Err();
    Browser browser;
    ASSERT_EQ(browser.StartError(), "");
    browser.Navigate(daemon.Url());
    ASSERT_TRUE(browser.WaitFor(webtest::kPageReady, std::chrono::seconds(60)));
    ExpectNamesAtTheLimit(browser, daemon.Port(),
                          {{"周六婚礼晚宴音", "0 Chinese characters left", true},
                           {"周六婚礼晚宴音乐", "1 Chinese character too long", false},
                           {"Hall 大厅", "2 Chinese characters left", true},
                           {"Hall Wide 大厅堂", "1 Chinese character too long", false},
                           // Hebrew, which code page 936 does not hold: named,
                           // however short.
                           {"שלום",
                            "The character \"ש\" (U+05E9) cannot be stored on the processor "
                            "(code page 936) !!",
                            false}});
}

// A fader held by a finger while the processor goes away and comes back:
// let go, it shows what the processor holds, and follows what changes after.
TEST_F(WebDaemon, AFaderHeldWhileTheProcessorWasAwayTakesItsValueWhenLetGo) {
    webtest::ShowChannel(browser, "out.3");
    const Json box = browser.Execute(R"js(
const f = document.querySelector(".strip[data-channel='out.3'] .fader");
f.scrollIntoView({ block: 'center' });
const r = f.getBoundingClientRect();
return { left: r.left, width: r.width, y: r.top + r.height / 2 };
)js");
    // The finger down, moved or lifted at a fraction of the fader's width.
    const auto touch = [&](const std::string& type, double fraction = 0) {
        Json points = Json::array();
        if (type != "touchEnd")
            points.push_back(
                {{"x", box["left"].get<double>() + fraction * box["width"].get<double>()},
                 {"y", box["y"].get<double>()}});
        browser.Cdp("Input.dispatchTouchEvent", {{"type", type}, {"touchPoints", points}});
    };
    const auto strip = [&](const std::string& what) {
        return "document.querySelector(\".strip[data-channel='out.3'] " + what + "\")";
    };
    // The processor falls silent: the drag's gains wait for an answer that
    // does not come, and the service finds it gone.
    sim.Device([](devsim::DeviceSim& d) { d.SetFault(devsim::Fault::Silent); });
    touch("touchStart", 0.8);
    touch("touchMove", 0.5);
    touch("touchMove", 0.3);
    ASSERT_LT(Property(StripControl("out.3", ".fader"), "valueAsNumber").get<double>(), -20);
    // Offline, and the drag's gain refused.
    ASSERT_TRUE(
        browser.WaitFor("return document.querySelector('#online').textContent === 'OffLine' && "
                        "document.querySelector('#notice').classList.contains('error');",
                        std::chrono::seconds(60)));
    // Back, the fader still held, its box showing the gain read again; then
    // let go: what the processor holds (its gain untouched, -2 dB) on the
    // fader too.
    sim.Device([](devsim::DeviceSim& d) { d.SetFault(devsim::Fault::None); });
    sim.Net()->DropClient();
    ASSERT_TRUE(
        browser.WaitFor("return document.querySelector('#online').textContent === 'OnLine' && " +
                            strip(".gain-value") + ".value === '-2.0';",
                        std::chrono::seconds(60)));
    touch("touchEnd");
    const std::string shows = "return " + strip(".fader") + ".valueAsNumber === arguments[0] && " +
                              strip(".gain-value") + ".value === arguments[1];";
    EXPECT_TRUE(browser.WaitFor(shows, std::chrono::seconds(10), Json::array({-2.0, "-2.0"})))
        << Property(StripControl("out.3", ".fader"), "valueAsNumber");
    // A change made elsewhere then: the fader follows it untouched.
    ASSERT_EQ(webtest::HttpCall(daemon.Port(), "PATCH", "/api/v1/devices/hall/settings",
                                R"({"out.3.gain": "-10dB"})")
                  .status,
              200);
    EXPECT_TRUE(browser.WaitFor(shows, std::chrono::seconds(30), Json::array({-10.0, "-10.0"})))
        << Property(StripControl("out.3", ".fader"), "valueAsNumber");
}

// The meters' figures are the levels the processor measures, as the API
// gives them, in dB.
TEST_F(WebDaemon, MetersShowTheProcessorsLevelsInDecibels) {
    webtest::ShowTab(browser, "inputs");
    const std::string data =
        "document.querySelector(\".strip[data-channel='\" + arguments[0] + "
        "\"'] .meter\").dataset";
    sim.Device([](devsim::DeviceSim& d) {
        d.levels.fill(0.001f);  // -60 dB
        d.levels[0] = 0.5f;     // input A -6 dB
        d.levels[2] = 0.1f;     // input C -20 dB
    });
    const auto apiDb = [&](const std::string& channel) {
        const Json levels =
            Json::parse(webtest::HttpCall(daemon.Port(), "GET", "/api/v1/devices/hall/levels").body,
                        nullptr, false)["levels"];
        for (const Json& l : levels)
            if (l["channel"] == channel) return l["db"].get<double>();
        return 1000.0;
    };
    for (const std::string channel : {"in.A", "in.C", "in.D"}) {
        SCOPED_TRACE(channel);
        // The service's figure once it has polled the new levels (all of
        // them above -100 dB; before, silence).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        double db = apiDb(channel);
        while (db < -100 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            db = apiDb(channel);
        }
        char shown[16];
        std::snprintf(shown, sizeof shown, "%.1f", db);
        EXPECT_TRUE(browser.WaitFor(
            "const d = " + data + "; return d.db === arguments[1] && d.peak === arguments[1];",
            std::chrono::seconds(20), Json::array({channel, shown})))
            << browser.Execute("return " + data + ";", Json::array({channel})) << " against "
            << shown;
    }
    // Input A falls: its figure follows.
    sim.Device([](devsim::DeviceSim& d) { d.levels[0] = 0.001f; });
    EXPECT_TRUE(browser.WaitFor("return parseFloat(" + data + ".db) < -40;",
                                std::chrono::seconds(20), Json::array({"in.A"})));
}

TEST_F(WebDaemon, AnEditMadeThroughTheApiShowsOnThePage) {
    const auto r = webtest::HttpCall(daemon.Port(), "PATCH", "/api/v1/devices/hall/settings",
                                     R"({"out.6.gain": "-12.5dB", "out.6.name": "<script>"})");
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_TRUE(
        browser.WaitFor("const s = document.querySelector(\".strip[data-channel='out.6']\");"
                        "return s.querySelector('.gain-value').value === '-12.5' && "
                        "s.querySelector('.chan-name').textContent === '<script>';"));
    EXPECT_EQ(browser.Execute("return document.querySelectorAll('main script').length;"), 0);
}

TEST_F(WebDaemon, AnEditMadeWithOstrelThroughTheForwardedPortShowsOnThePage) {
    clitest::OstrelRun set;
    set.args = {"--net=127.0.0.1:" + std::to_string(daemon.ForwardPort()), "set",
                "out.5.gain=-7.5dB"};
    const auto result = clitest::RunOstrelBinary(set);
    ASSERT_EQ(result.status, 0) << result.Describe() << daemon.Err();
    EXPECT_TRUE(
        browser.WaitFor("const s = document.querySelector(\".strip[data-channel='out.5']\");"
                        "return s.querySelector('.gain-value').value === '-7.5';"));
}

// With a token: asked once, kept, and every call and the event stream carry it.
TEST(WebDaemonToken, IsAskedOnceAndKept) {
    Sim sim(Medium::Net, JourneyWithMarkup);
    clitest::TempDir dir;
    const std::string token = "webRemoteToken_0123456789-abc";
    const std::string file = dir.Path("token");
    ASSERT_TRUE(clitest::WriteText(file, token + "\n"));
    ::chmod(file.c_str(), 0600);
    if (webtest::OstreldPath().empty()) GTEST_SKIP() << "no ostreld in this build";
    webtest::ServiceProcess daemon({sim.Link(), "--name", "hall", "--web",
                                    ostrel::testpaths::SourceDir() + "/web", "--token-file", file});
    ASSERT_TRUE(daemon.AwaitOnline("hall", token)) << daemon.Err();
    Browser browser;
    ASSERT_EQ(browser.StartError(), "");
    webtest::CountApiCalls(browser);
    const std::string url = daemon.Url();
    browser.Navigate(url);
    ASSERT_TRUE(browser.WaitFor("return document.querySelector('#token-dialog').open;",
                                std::chrono::seconds(60)));
    // While the dialog waits, nothing asks the service again: one look at
    // /auth asked for the token.
    const Json asked = browser.Execute("return window.apiCalls.slice();");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(browser.Execute("return window.apiCalls;"), asked);
    EXPECT_LE(asked.size(), 2u) << asked;
    browser.SendKeys(*browser.Find("#token-input"), token + "\xee\x80\x87");
    ASSERT_TRUE(browser.WaitFor(webtest::kPageReady, std::chrono::seconds(60)))
        << ConsoleErrors(browser);
    EXPECT_EQ(browser.Execute("return localStorage.getItem('ostrel.token');"), token);
    // The events come: a change made elsewhere shows.
    const auto r = webtest::HttpCall(daemon.Port(), "PATCH", "/api/v1/devices/hall/settings",
                                     R"({"out.2.mute": "on"})", token);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_TRUE(browser.WaitFor(
        "return document.querySelector(\".strip[data-channel='out.2'] .mute\").ariaPressed === "
        "'true';"));
    browser.Navigate(url);
    ASSERT_TRUE(browser.WaitFor(webtest::kPageReady, std::chrono::seconds(60)));
    EXPECT_FALSE(
        browser.Execute("return document.querySelector('#token-dialog').open;").get<bool>());
}

}  // namespace

}  // namespace web_daemon_test
