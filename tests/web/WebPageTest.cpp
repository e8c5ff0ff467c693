// The web remote's page in a real browser (headless chromium through
// chromedriver) against a stand-in service: what the page does on its own
// side of the API - the calls it makes, what it shows of the events, the
// token, names as text, locks, the looks at a phone's and a desktop's size.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "FakeService.h"
#include "TestPaths.h"
#include "WebDriver.h"
#include "WebPageRig.h"

namespace web_page_test {

using namespace webtest;

namespace {

const std::string kDev = "/api/v1/devices/hall";

struct Page {
    explicit Page(std::vector<FakeDevice> devices = {DefaultDevice("hall")}, std::string token = "",
                  BrowserOptions options = {})
        : service(std::move(devices), ostrel::testpaths::SourceDir() + "/web", std::move(token)),
          browser(options) {}
    bool Open() {
        if (!browser.StartError().empty()) {
            ADD_FAILURE() << "the browser did not start: " << browser.StartError();
            return false;
        }
        browser.Navigate(service.Url());
        return true;
    }
    bool OpenReady() {
        if (!Open()) return false;
        const bool ready = browser.WaitFor(kPageReady);
        if (!ready) {
            std::string calls;
            for (const Call& c : service.Calls()) calls += c.method + " " + c.target + "\n";
            ADD_FAILURE() << "the page did not show the processor; console:\n"
                          << ConsoleErrors(browser) << "notice: "
                          << browser.Execute(
                                 "return document.querySelector('#notice').textContent;")
                          << "\nready: "
                          << browser.Execute("return document.body.dataset.ready || '';")
                          << "\ncalls:\n"
                          << calls;
        }
        return ready;
    }
    std::string Text(const std::string& css) { return TextOf(browser, css); }
    Json Property(const std::string& css, const std::string& name) {
        return PropertyOf(browser, css, name);
    }
    FakeService service;
    Browser browser;
};

Json BodyOf(const Call& call) {
    return Json::parse(call.body, nullptr, false);
}

TEST(WebPage, LoadsWithoutConsoleErrorsAndOpensTheOnlyProcessor) {
    FakeDevice hall = DefaultDevice("hall");
    hall.settings["out.3.name"] = "Sub";
    hall.settings["out.3.gain"] = "-6.5dB";
    hall.settings["in.B.mute"] = "on";
    hall.settings["in.C.polarity"] = "Inverse";
    hall.settings["out.2.source"] = "sum";
    hall.preset = 2;
    Page page({hall});
    ASSERT_TRUE(page.OpenReady());
    EXPECT_EQ(ConsoleErrors(page.browser), "");
    // The files came from the page's own address only, under the service's policy.
    EXPECT_EQ(page.Text("#device-name"), "hall");
    EXPECT_EQ(page.Text("#online"), "OnLine");
    EXPECT_EQ(page.Text(StripControl("out.3", ".chan-name")), "Sub");
    EXPECT_EQ(page.Property(StripControl("out.3", ".gain-value"), "value"), "-6.5");
    EXPECT_EQ(page.Property(StripControl("out.3", ".fader"), "value"), "-6.5");
    EXPECT_EQ(page.Property(StripControl("in.B", ".mute"), "ariaPressed"), "true");
    EXPECT_EQ(page.Text(StripControl("in.C", ".polarity")), "Inverse");
    EXPECT_EQ(page.Property(StripControl("out.2", ".source"), "value"), "sum");
    EXPECT_EQ(page.Text(StripControl("out.2", ".source option[value=sum]")), "Out1 + Out2");
    // Presets by name, the current one marked.
    EXPECT_EQ(page.Text(".preset[aria-current=true] .preset-name"), "Band night");
    EXPECT_EQ(page.browser.Execute("return document.querySelectorAll('.preset').length;"), 3);
    // Every control has a name a screen reader speaks.
    EXPECT_EQ(
        page.browser.Execute("return [...document.querySelectorAll('#device button, #device input, "
                             "#device select')].filter(e => !(e.getAttribute('aria-label') || "
                             "(e.labels && e.labels.length && e.labels[0].textContent.trim()) || "
                             "e.textContent.trim())).map(e => e.outerHTML);"),
        Json::array());
    // The curve of the chosen channel was asked for.
    EXPECT_TRUE(page.service.WaitFor(
        [&] { return !page.service.CallsTo("GET", kDev + "/curves/out.1").empty(); }));
    // No cookie is ever set or sent.
    EXPECT_EQ(page.browser.Execute("return document.cookie;"), "");
}

TEST(WebPage, SeveralProcessorsAreListedAndOneIsChosen) {
    FakeDevice lobby = DefaultDevice("lobby");
    lobby.online = false;
    lobby.lastSeen = "2026-12-15T09:30:00Z";
    Page page({DefaultDevice("hall"), lobby});
    ASSERT_TRUE(page.Open());
    ASSERT_TRUE(
        page.browser.WaitFor("return document.querySelectorAll('.device-button').length === 2;"));
    EXPECT_TRUE(page.Property("#device", "hidden").get<bool>());
    EXPECT_EQ(page.browser.Execute(
                  "return document.querySelector('.device-button.offline').textContent;"),
              "lobby");
    page.browser.Click(*page.browser.Find(".device-button.offline"));
    ASSERT_TRUE(page.browser.WaitFor(
        "return document.querySelector('#device-name').textContent === 'lobby';"));
    // Offline: greyed, the time it was last seen, its controls read-only.
    EXPECT_EQ(page.Text("#online"), "OffLine");
    EXPECT_NE(page.Text("#last-seen").find("2026"), std::string::npos) << page.Text("#last-seen");
    EXPECT_TRUE(
        page.browser
            .Execute("return document.querySelector('#device').classList.contains('offline');")
            .get<bool>());
    EXPECT_TRUE(page.Property(StripControl("out.1", ".fader"), "disabled").get<bool>());
    // Back online by an event: live again.
    page.service.Push("lobby",
                      {{"type", "online"}, {"online", true}, {"lastSeen", "2026-12-15T10:00:00Z"}});
    EXPECT_TRUE(page.browser.WaitFor(
        "return !document.querySelector(\".strip[data-channel='out.1'] .fader\").disabled;"));
}

TEST(WebPage, ATapOnAPresetRecallsIt) {
    Page page;
    ASSERT_TRUE(page.OpenReady());
    page.browser.Click(*page.browser.Find(".preset[data-number='2']"));
    ASSERT_TRUE(page.service.WaitFor(
        [&] { return !page.service.CallsTo("POST", kDev + "/presets/2/recall").empty(); }));
    EXPECT_TRUE(page.browser.WaitFor(
        "return document.querySelector('.preset[data-number=\"2\"]').getAttribute('aria-current') "
        "=== 'true';"));
    EXPECT_EQ(page.service.CallsTo("POST", kDev + "/presets").size(), 1u);
}

TEST(WebPage, StoreAsksForANameAndConfirmation) {
    Page page;
    ASSERT_TRUE(page.OpenReady());
    page.browser.Click(*page.browser.Find("#store-open"));
    ASSERT_TRUE(page.browser.WaitFor("return document.querySelector('#store-dialog').open;"));
    page.browser.Execute(
        "const s = document.querySelector('#store-number'); s.value = '7';"
        "s.dispatchEvent(new Event('change'));");
    const std::string name = *page.browser.Find("#store-name");
    page.browser.Execute("document.querySelector('#store-name').value = '';");
    // No name: nothing is stored.
    page.browser.Click(*page.browser.Find("#store-ok"));
    EXPECT_TRUE(
        page.browser.Execute("return document.querySelector('#store-dialog').open;").get<bool>());
    page.browser.SendKeys(name, "Wedding");
    EXPECT_NE(page.Text("#store-error").find("07"), std::string::npos) << page.Text("#store-error");
    page.browser.Click(*page.browser.Find("#store-ok"));
    ASSERT_TRUE(page.service.WaitFor(
        [&] { return !page.service.CallsTo("POST", kDev + "/presets/7/store").empty(); }));
    EXPECT_EQ(BodyOf(page.service.CallsTo("POST", kDev + "/presets/7/store")[0]),
              Json({{"name", "Wedding"}}));
    EXPECT_TRUE(
        page.browser.WaitFor("return [...document.querySelectorAll('.preset-name')].some(e => "
                             "e.textContent === 'Wedding');"));
    // Cancel stores nothing.
    page.browser.Click(*page.browser.Find("#store-open"));
    page.browser.Click(*page.browser.Find("#store-cancel"));
    EXPECT_FALSE(
        page.browser.Execute("return document.querySelector('#store-dialog').open;").get<bool>());
    EXPECT_EQ(page.service.CallsTo("POST", kDev + "/presets").size(), 1u);
}

// The fader by the pointer, mouse and finger: the gains go in 0.5 dB steps,
// one request at a time, and the last one the pointer gave is the one held.
TEST(WebPage, AFaderDraggedSendsItsGainsAndHoldsTheLast) {
    for (const std::string pointer : {"mouse", "touch"}) {
        SCOPED_TRACE(pointer);
        Page page;
        page.service.SetPatchDelay(std::chrono::milliseconds(30));
        ASSERT_TRUE(page.OpenReady());
        if (pointer == "touch") page.browser.SetViewport(360, 740, true);
        const std::string fader = *page.browser.Find(StripControl("out.3", ".fader"));
        DragFader(page.browser, fader, 0.83, 0.25, 12, pointer);
        const double shown =
            page.Property(StripControl("out.3", ".fader"), "valueAsNumber").get<double>();
        ASSERT_LT(shown, -30.0);
        char expected[16];
        std::snprintf(expected, sizeof expected, "%.1fdB", shown);
        ASSERT_TRUE(page.service.WaitFor([&] {
            return page.service.Device("hall").settings["out.3.gain"] == expected;
        })) << page.service.Device("hall").settings["out.3.gain"]
            << " " << expected;
        const auto patches = page.service.CallsTo("PATCH", kDev + "/settings");
        ASSERT_GE(patches.size(), 2u);
        for (const Call& c : patches) {
            const Json body = BodyOf(c);
            ASSERT_EQ(body.size(), 1u) << c.body;
            const double db = std::atof(body["out.3.gain"].get<std::string>().c_str());
            EXPECT_EQ(std::fmod(std::abs(db) * 2, 1.0), 0.0) << c.body;
        }
        EXPECT_EQ(BodyOf(patches.back())["out.3.gain"], expected);
        // Nothing sent after the last value; the page shows what is held.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(page.service.CallsTo("PATCH", kDev + "/settings").size(), patches.size());
        EXPECT_EQ(page.Property(StripControl("out.3", ".gain-value"), "value"),
                  std::string(expected).substr(0, std::strlen(expected) - 2));
        EXPECT_EQ(page.Property(StripControl("out.3", ".fader"), "valueAsNumber").get<double>(),
                  shown);
        EXPECT_EQ(ConsoleErrors(page.browser), "");
    }
}

TEST(WebPage, KeysTypedValuesMuteSourceAndPolaritySendTheirSettings) {
    Page page;
    ASSERT_TRUE(page.OpenReady());
    struct Case {
        std::string what;
        std::function<void()> act;
        Json sent;
    };
    const auto box = *page.browser.Find(StripControl("in.A", ".gain-value"));
    const Case cases[] = {
        {"typed gain",
         [&] {
             page.browser.Execute(
                 "arguments[0].value = '';",
                 Json::array({Json{{"element-6066-11e4-a52e-4f735466cecf", box}}}));
             page.browser.SendKeys(box, "-7.3\xee\x80\x87");  // Enter
         },
         {{"in.A.gain", "-7.3dB"}}},
        {"fader by the arrow key",
         [&] {
             page.browser.SendKeys(*page.browser.Find(StripControl("out.8", ".fader")),
                                   "\xee\x80\x94");  // Right
         },
         {{"out.8.gain", "0.5dB"}}},
        {"mute",
         [&] { page.browser.Click(*page.browser.Find(StripControl("in.B", ".mute"))); },
         {{"in.B.mute", "on"}}},
        {"polarity",
         [&] { page.browser.Click(*page.browser.Find(StripControl("out.4", ".polarity"))); },
         {{"out.4.polarity", "Inverse"}}},
        {"source",
         [&] {
             page.browser.Click(*page.browser.Find(StripControl("in.D", ".source")));
             page.browser.Execute(
                 "const s = document.querySelector(arguments[0]); s.value = 'sum';"
                 "s.dispatchEvent(new Event('change'));",
                 Json::array({StripControl("in.D", ".source")}));
         },
         {{"in.D.source", "sum"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = page.service.CallsTo("PATCH", kDev).size();
        c.act();
        ASSERT_TRUE(page.service.WaitFor(
            [&] { return page.service.CallsTo("PATCH", kDev).size() > before; }));
        EXPECT_EQ(BodyOf(page.service.CallsTo("PATCH", kDev).back()), c.sent);
    }
    // A value the processor cannot take is refused on the page, nothing sent.
    const std::size_t before = page.service.CallsTo("PATCH", kDev).size();
    page.browser.Execute("arguments[0].value = '';",
                         Json::array({Json{{"element-6066-11e4-a52e-4f735466cecf", box}}}));
    page.browser.SendKeys(box, "-75\xee\x80\x87");
    EXPECT_TRUE(page.browser.WaitFor(
        "return document.querySelector('#notice').classList.contains('error');"));
    EXPECT_EQ(page.Property(StripControl("in.A", ".gain-value"), "value"), "-7.3");
    EXPECT_EQ(page.service.CallsTo("PATCH", kDev).size(), before);
    EXPECT_EQ(ConsoleErrors(page.browser), "");
}

TEST(WebPage, EditsMadeElsewhereShow) {
    Page page;
    ASSERT_TRUE(page.OpenReady());
    ASSERT_TRUE(page.service.WaitFor([&] { return page.service.EventClients() == 1; }));
    page.service.SetFromElsewhere("hall", "out.2.gain", "-12.0dB");
    page.service.SetFromElsewhere("hall", "out.2.mute", "on");
    page.service.SetFromElsewhere("hall", "out.2.name", "Zone 2");
    page.service.SetFromElsewhere("hall", "in.A.source", "sum");
    EXPECT_TRUE(page.browser.WaitFor(
        "const s = document.querySelector(\".strip[data-channel='out.2']\");"
        "return s.querySelector('.gain-value').value === '-12.0' && "
        "s.querySelector('.fader').value === '-12'"
        " && s.querySelector('.mute').ariaPressed === 'true' && "
        "s.querySelector('.chan-name').textContent === 'Zone 2'"
        " && document.querySelector(\".strip[data-channel='in.A'] .source\").value === 'sum';"));
    // The curve of the channel shown is drawn again on an edit of it.
    page.browser.Execute(
        "const s = document.querySelector('#curve-channel'); s.value = 'out.2';"
        "s.dispatchEvent(new Event('change'));");
    ASSERT_TRUE(page.service.WaitFor(
        [&] { return !page.service.CallsTo("GET", kDev + "/curves/out.2").empty(); }));
    const std::size_t curves = page.service.CallsTo("GET", kDev + "/curves/out.2").size();
    page.service.SetFromElsewhere("hall", "out.2.gain", "-3.0dB");
    EXPECT_TRUE(page.service.WaitFor(
        [&] { return page.service.CallsTo("GET", kDev + "/curves/out.2").size() > curves; }));
    // A recall made elsewhere marks its preset.
    page.service.Push("hall", {{"type", "preset"}, {"preset", {{"number", 5}, {"name", "Quiet"}}}});
    EXPECT_TRUE(page.browser.WaitFor(
        "return document.querySelector('.preset[data-number=\"5\"]').getAttribute('aria-current') "
        "=== 'true';"));
}

TEST(WebPage, MetersFollowTheLevelsAndStopWhenHidden) {
    Page page;
    ASSERT_TRUE(page.OpenReady());
    const auto rate = [&] {
        const auto m = page.service.ClientMessages();
        return m.empty() ? -1 : m.back().value("levels", -1);
    };
    ASSERT_TRUE(page.service.WaitFor([&] { return rate() >= 10; })) << rate();
    Json levels = Json::array();
    for (const char* c : {"in.A", "in.B", "in.C", "in.D", "out.1", "out.2", "out.3", "out.4",
                          "out.5", "out.6", "out.7", "out.8"})
        levels.push_back({{"channel", c}, {"db", -60.0}, {"clip", false}, {"limit", false}});
    levels[0]["db"] = -6.0;
    levels[0]["clip"] = true;
    levels[5]["db"] = -20.0;
    page.service.Push("hall", {{"type", "levels"}, {"levels", levels}});
    const std::string width =
        "return document.querySelector(\".strip[data-channel='\" + arguments[0] + \"'] "
        ".meter-fill\")"
        ".getBoundingClientRect().width / document.querySelector(\".strip[data-channel='\" + "
        "arguments[0] + "
        "\"'] .meter\").getBoundingClientRect().width;";
    ASSERT_TRUE(
        page.browser.WaitFor("return document.querySelector(\".strip[data-channel='in.A'] "
                             ".meter\").classList.contains('clip');"));
    EXPECT_NEAR(page.browser.Execute(width, Json::array({"in.A"})).get<double>(), 64.0 / 75, 0.02);
    EXPECT_EQ(page.browser.Execute("return document.querySelector(\".strip[data-channel='in.A'] "
                                   ".meter-peak\").style.left;"),
              page.browser.Execute("return ((64 / 75) * 100).toFixed(2) + '%';"));
    EXPECT_NEAR(page.browser.Execute(width, Json::array({"out.2"})).get<double>(), 50.0 / 75, 0.02);
    EXPECT_NEAR(page.browser.Execute(width, Json::array({"out.8"})).get<double>(), 10.0 / 75, 0.02);
    // The level falls: the bar follows, the peak mark holds (the high level
    // again and the low one at once, so that no time passes between them).
    page.service.Push("hall", {{"type", "levels"}, {"levels", levels}});
    levels[0]["db"] = -50.0;
    levels[0]["clip"] = false;
    page.service.Push("hall", {{"type", "levels"}, {"levels", levels}});
    EXPECT_TRUE(
        page.browser.WaitFor("return document.querySelector(\".strip[data-channel='in.A'] "
                             ".meter\").dataset.db === '-50.0';"));
    EXPECT_NEAR(page.browser.Execute(width, Json::array({"in.A"})).get<double>(), 20.0 / 75, 0.02);
    EXPECT_EQ(page.browser.Execute("return document.querySelector(\".strip[data-channel='in.A'] "
                                   ".meter-peak\").style.left;"),
              page.browser.Execute("return ((64 / 75) * 100).toFixed(2) + '%';"));
    // Another tab in front: the page asks for no more levels; back: again.
    const std::string tab = page.browser.CurrentTab();
    page.browser.NewTab();
    EXPECT_TRUE(page.service.WaitFor([&] { return rate() == 0; })) << rate();
    page.browser.SwitchTo(tab);
    page.browser.Cdp("Page.bringToFront");
    EXPECT_TRUE(page.service.WaitFor([&] { return rate() >= 10; })) << rate();
}

TEST(WebPage, NamesFromTheProcessorShowAsText) {
    const std::string evil = "<script>document.title='owned'</script>";
    const std::string img = "<img src=x onerror=\"document.title='owned'\">";
    FakeDevice d = DefaultDevice(evil);
    d.settings["out.1.name"] = img;
    d.presets = {{1, evil}, {2, img}};
    Page page({d});
    ASSERT_TRUE(page.OpenReady());
    EXPECT_EQ(page.Text("#device-name"), evil);
    EXPECT_EQ(page.Text(StripControl("out.1", ".chan-name")), img);
    EXPECT_EQ(page.Text(".preset[data-number='2'] .preset-name"), img);
    EXPECT_EQ(page.browser.Execute(
                  "return document.querySelectorAll('main script, main img, dialog img').length;"),
              0);
    EXPECT_NE(page.browser.Execute("return document.title;"), "owned");
    EXPECT_EQ(ConsoleErrors(page.browser), "");
}

TEST(WebPage, ATokenIsAskedOnceAndKept) {
    const std::string token = "Abcdefghijklmnop_0123-xyz";
    Page page({DefaultDevice("hall")}, token);
    ASSERT_TRUE(page.Open());
    ASSERT_TRUE(page.browser.WaitFor("return document.querySelector('#token-dialog').open;"));
    const std::string input = *page.browser.Find("#token-input");
    // A wrong one is refused and asked again.
    page.browser.SendKeys(input, "WrongWrongWrongWrong\xee\x80\x87");
    ASSERT_TRUE(
        page.browser.WaitFor("return document.querySelector('#token-error').textContent !== '';"));
    EXPECT_TRUE(
        page.browser.Execute("return document.querySelector('#token-dialog').open;").get<bool>());
    page.browser.Execute("document.querySelector('#token-input').value = '';");
    page.browser.SendKeys(input, token + "\xee\x80\x87");
    ASSERT_TRUE(page.browser.WaitFor(kPageReady));
    EXPECT_EQ(page.browser.Execute("return localStorage.getItem('ostrel.token');"), token);
    // Every call after it carries the header, the WebSocket the subprotocol.
    const Call last = page.service.CallsTo("GET", kDev + "/settings").back();
    EXPECT_EQ(last.authorization, "Bearer " + token);
    ASSERT_TRUE(page.service.WaitFor([&] { return !page.service.CallsTo("WS", kDev).empty(); }));
    EXPECT_EQ(page.service.CallsTo("WS", kDev).back().body, "ostrel.v1, bearer." + token);
    ASSERT_TRUE(page.service.WaitFor([&] { return page.service.EventClients() == 1; }));
    // Loaded again: not asked again.
    page.browser.Navigate(page.service.Url());
    ASSERT_TRUE(page.browser.WaitFor(kPageReady));
    EXPECT_FALSE(
        page.browser.Execute("return document.querySelector('#token-dialog').open;").get<bool>());
    EXPECT_EQ(page.browser.Execute("return document.cookie;"), "");
    EXPECT_EQ(ConsoleErrors(page.browser).find("Uncaught"), std::string::npos);
}

TEST(WebPage, ALockMakesTheControlsReadOnly) {
    for (const bool machine : {true, false}) {
        SCOPED_TRACE(machine ? "machine lock" : "panel lock");
        FakeDevice d = DefaultDevice("hall");
        (machine ? d.machineLock : d.panelLock) = true;
        Page page({d});
        ASSERT_TRUE(page.OpenReady());
        EXPECT_FALSE(page.Property("#lock", "hidden").get<bool>());
        EXPECT_EQ(page.browser.Execute("return [...document.querySelectorAll('#device "
                                       ".control')].filter(c => !c.disabled).length;"),
                  0);
        EXPECT_GT(
            page.browser.Execute("return document.querySelectorAll('#device .control').length;")
                .get<int>(),
            60);
    }
}

// The looks: a phone and a desktop, both languages, light and dark. Each
// screenshot is written for a person to look at; what a program can tell
// (nothing wider than the screen, the language's captions) is checked here.
TEST(WebPage, LooksAtAPhoneAndADesktopInBothLanguagesLightAndDark) {
    const std::filesystem::path dir =
        std::filesystem::path(ostrel::testpaths::BuildDir()) / "tests/web/screenshots";
    std::filesystem::create_directories(dir);
    FakeDevice d = DefaultDevice("Main hall");
    d.settings["out.1.name"] = "Sub L";
    d.settings["out.2.name"] = "Sub R";
    d.settings["out.2.mute"] = "on";
    d.settings["in.A.name"] = "Mic 1";
    d.settings["in.A.gain"] = "-4.5dB";
    d.settings["out.3.polarity"] = "Inverse";
    d.preset = 2;
    for (const std::string language : {"en-US", "zh-CN"}) {
        BrowserOptions options;
        options.language = language;
        Page page({d}, "", options);
        ASSERT_TRUE(page.OpenReady());
        EXPECT_EQ(page.Text("#presets-caption"), language == "en-US" ? "Preset" : "预设");
        EXPECT_EQ(page.Text(StripControl("out.2", ".mute")), language == "en-US" ? "Mute" : "静音");
        Json levels = Json::array();
        int k = 0;
        for (const char* c : {"in.A", "in.B", "in.C", "in.D", "out.1", "out.2", "out.3", "out.4",
                              "out.5", "out.6", "out.7", "out.8"})
            levels.push_back(
                {{"channel", c}, {"db", -50.0 + 4 * k++}, {"clip", k == 12}, {"limit", false}});
        for (const std::string scheme : {"light", "dark"}) {
            page.browser.SetColourScheme(scheme);
            for (const auto& [w, h] : {std::pair{360, 740}, std::pair{1280, 800}}) {
                page.browser.SetViewport(w, h, w < 600);
                page.service.Push("Main hall", {{"type", "levels"}, {"levels", levels}});
                page.browser.Execute("window.scrollTo(0, 0);");
                page.browser.WaitFor(
                    "return document.querySelector(\".strip[data-channel='out.8'] "
                    ".meter\").classList.contains('clip');");
                const std::string name = "web-" + language.substr(0, 2) + "-" + scheme + "-" +
                                         std::to_string(w) + "x" + std::to_string(h) + ".png";
                page.browser.Screenshot((dir / name).string());
                EXPECT_LE(
                    page.browser.Execute("return document.documentElement.scrollWidth;").get<int>(),
                    w)
                    << name;
                // A strip lies wholly inside the page's width.
                EXPECT_EQ(page.browser.Execute(
                              "return [...document.querySelectorAll('.strip *')].filter(e => "
                              "e.getBoundingClientRect().right > innerWidth + 0.5).length;"),
                          0)
                    << name;
                // Below the fold: the last outputs and the curve.
                page.browser.Execute("document.querySelector('.curve').scrollIntoView(false);");
                page.browser.Screenshot((dir / ("scrolled-" + name)).string());
            }
        }
        EXPECT_EQ(ConsoleErrors(page.browser), "");
    }
}

}  // namespace

}  // namespace web_page_test
