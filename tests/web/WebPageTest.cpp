// The web remote's page in a real browser (headless chromium through
// chromedriver) against a stand-in service: what the page does on its own
// side of the API - the calls it makes, what it shows of the events, the
// token, names as text, locks, the looks at a phone's and a desktop's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "FakeService.h"
#include "PageChecks.h"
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

// What a channel's meter shows at the places of the levels given (dB, on
// the meter's scale): for each, the colour drawn there mid-height, named as
// the page's colours it is ("fill", "hot", "over", "ground", "mark",
// "muted"), or its "r,g,b" if none.
Json BarAt(Browser& browser, const std::string& channel, const std::vector<double>& dbs) {
    return browser.Execute(R"js(
// The track's canvas is painted by a worker: what it shows is read from a
// copy.
const track = document.querySelector(`.strip[data-channel='${arguments[0]}'] .meter-track`);
const copy = document.createElement('canvas');
copy.width = track.width;
copy.height = track.height;
const g = copy.getContext('2d');
g.drawImage(track, 0, 0);
const names = {};
for (const [name, v] of [['fill', '--meter-fill'], ['hot', '--meter-hot'], ['over', '--meter-over'],
                         ['ground', '--meter-ground'], ['mark', '--text'], ['muted', '--meter-muted']]) {
  const probe = document.createElement('span');
  probe.style.color = `var(${v})`;
  document.body.append(probe);
  names[getComputedStyle(probe).color.match(/\d+/g).slice(0, 3).join(',')] = name;
  probe.remove();
}
return arguments[1].map((db) => {
  const x = Math.min(track.width - 1, Math.round((db + 70) / 75 * track.width));
  const rgb = [...g.getImageData(x, track.height >> 1, 1, 1).data].slice(0, 3).join(',');
  return names[rgb] || rgb;
});
)js",
                           Json::array({channel, dbs}));
}

// Whether a channel's meter comes to show `expected` at the levels given
// (as BarAt names them) within a few seconds: the bars are painted apart
// from the page's own work, a moment after the page takes a level.
testing::AssertionResult BarComesTo(Page& page, const std::string& channel,
                                    const std::vector<double>& dbs, const Json& expected) {
    Json shown;
    if (page.service.WaitFor(
            [&] { return (shown = BarAt(page.browser, channel, dbs)) == expected; },
            std::chrono::seconds(10)))
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << channel << "'s meter shows " << shown.dump() << ", not " << expected.dump();
}

// A level of one channel (-3.0 dB), sent again until its meter has taken it:
// the page asks for levels only once its meters' tab shows.
bool MeterTakes(Page& page, const std::string& channel, bool clip) {
    return page.service.WaitFor([&] {
        page.service.Push(
            "hall",
            {{"type", "levels"},
             {"levels", Json::array({{{"channel", channel}, {"db", -3.0}, {"clip", clip}}})}});
        return page.browser
            .Execute(
                "return document.querySelector(`.strip[data-channel='${arguments[0]}'] "
                ".meter`).dataset.db === '-3.0';",
                Json::array({channel}))
            .get<bool>();
    });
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
    // The curve is a tab away, asked for when shown.
    EXPECT_TRUE(page.service.CallsTo("GET", kDev + "/curves").empty());
    ShowTab(page.browser, "curve");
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
    // Nothing chosen yet: the page says to pick one.
    EXPECT_EQ(page.Text("#notice"), "Pick a processor above.");
    EXPECT_EQ(page.browser.Execute("return document.querySelector('.device-button.offline "
                                   "span:not(.dot):not(.visually-hidden)').textContent;"),
              "lobby");
    // The hall first, with a level and a clip on its meter.
    page.browser.Click(*page.browser.Find(".device-button:not(.offline)"));
    ASSERT_TRUE(page.browser.WaitFor(kPageReady));
    ShowTab(page.browser, "outputs");
    const std::string meter = "document.querySelector(\".strip[data-channel='out.1'] .meter\")";
    ASSERT_TRUE(MeterTakes(page, "out.1", true));
    EXPECT_TRUE(BarComesTo(page, "out.1", {-10, 4}, Json::array({"fill", "ground"})));
    // Then the lobby: nothing of the hall's levels stays on its meters.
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
    EXPECT_EQ(page.Text("#why"), "Offline: nothing can be changed until it is back.");
    EXPECT_TRUE(
        page.browser.WaitFor("return !" + meter + ".dataset.db && !" + meter + ".dataset.peak;"));
    EXPECT_TRUE(
        BarComesTo(page, "out.1", {-69, -10, 4}, Json::array({"ground", "ground", "ground"})));
    EXPECT_EQ(page.Property(StripControl("out.1", ".clip-mark"), "className"), "clip-mark");
    EXPECT_EQ(
        page.browser.Execute(
            "return [...document.querySelectorAll('#device button:not([role=tab]):not(.clip-mark), "
            "#device input, #device select:not(#curve-channel)')]"
            ".filter(c => !c.disabled).map(c => c.outerHTML);"),
        Json::array());
    // Back online, as the service says it: live again.
    page.service.SetAccess("lobby", FullAccess(true));
    page.service.Push("lobby",
                      {{"type", "online"}, {"online", true}, {"lastSeen", "2026-12-15T10:00:00Z"}});
    EXPECT_TRUE(page.browser.WaitFor(
        "return !document.querySelector(\".strip[data-channel='out.1'] .fader\").disabled && "
        "!document.querySelector('#store-open').disabled;"));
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
        ShowChannel(page.browser, "out.3");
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
             ShowChannel(page.browser, "in.A");
             page.browser.Execute(
                 "arguments[0].value = '';",
                 Json::array({Json{{"element-6066-11e4-a52e-4f735466cecf", box}}}));
             page.browser.SendKeys(box, "-7.3\xee\x80\x87");  // Enter
         },
         {{"in.A.gain", "-7.3dB"}}},
        {"a step down beside the fader, from a value off the steps",
         [&] { page.browser.Click(*page.browser.Find(StripControl("in.A", ".step.down"))); },
         {{"in.A.gain", "-7.5dB"}}},
        {"and up",
         [&] { page.browser.Click(*page.browser.Find(StripControl("in.A", ".step.up"))); },
         {{"in.A.gain", "-7.0dB"}}},
        {"fader by the arrow key",
         [&] {
             ShowChannel(page.browser, "out.8");
             page.browser.SendKeys(*page.browser.Find(StripControl("out.8", ".fader")),
                                   "\xee\x80\x94");  // Right
         },
         {{"out.8.gain", "0.5dB"}}},
        {"mute",
         [&] {
             ShowChannel(page.browser, "in.B");
             page.browser.Click(*page.browser.Find(StripControl("in.B", ".mute")));
         },
         {{"in.B.mute", "on"}}},
        {"polarity",
         [&] {
             ShowChannel(page.browser, "out.4");
             page.browser.Click(*page.browser.Find(StripControl("out.4", ".polarity")));
         },
         {{"out.4.polarity", "Inverse"}}},
        {"source",
         [&] {
             ShowChannel(page.browser, "in.D");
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
    ShowChannel(page.browser, "in.A");
    const std::size_t before = page.service.CallsTo("PATCH", kDev).size();
    page.browser.Execute("arguments[0].value = '';",
                         Json::array({Json{{"element-6066-11e4-a52e-4f735466cecf", box}}}));
    page.browser.SendKeys(box, "-75\xee\x80\x87");
    EXPECT_TRUE(page.browser.WaitFor(
        "return document.querySelector('#notice').classList.contains('error');"));
    EXPECT_EQ(page.Property(StripControl("in.A", ".gain-value"), "value"), "-7.0");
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
    ShowTab(page.browser, "curve");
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

// The meters: each level's figure and the peak held in dB, the clip mark
// held until it is tapped, drawn at most once a frame with nothing of the
// page laid out again for a level, and no levels asked while hidden.
TEST(WebPage, MetersShowTheLevelsInDecibelsAndStopWhenHidden) {
    Page page;
    ASSERT_TRUE(page.OpenReady());
    ShowTab(page.browser, "inputs");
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
    levels[1]["db"] = -20.3;
    levels[2]["db"] = -2.0;
    levels[3]["db"] = 3.0;
    page.service.Push("hall", {{"type", "levels"}, {"levels", levels}});
    const std::string meter =
        "document.querySelector(\".strip[data-channel='\" + arguments[0] + "
        "\"'] .meter\").dataset";
    ASSERT_TRUE(page.browser.WaitFor("return " + meter + ".db === '-6.0';",
                                     std::chrono::seconds(10), Json::array({"in.A"})));
    EXPECT_EQ(page.browser.Execute("return " + meter + ".peak;", Json::array({"in.B"})), "-20.3");
    // The bar drawn to the level over its zones, the peak's mark on it, the
    // ground beyond; at -6 dB the warm zone begins.
    EXPECT_TRUE(BarComesTo(page, "in.B", {-69, -40, -20.3, -15, 4},
                           Json::array({"fill", "fill", "mark", "ground", "ground"})));
    EXPECT_TRUE(BarComesTo(page, "in.A", {-60, -9, -6, 0, 4},
                           Json::array({"fill", "fill", "mark", "ground", "ground"})));
    EXPECT_TRUE(BarComesTo(page, "in.C", {-9, -4, -2, 0, 4},
                           Json::array({"fill", "hot", "mark", "ground", "ground"})));
    EXPECT_TRUE(BarComesTo(page, "in.D", {-9, -4, 1.5, 3, 4.6},
                           Json::array({"fill", "hot", "over", "mark", "ground"})));
    // Muted, a channel's zones turn grey at once, with no new level.
    page.browser.Click(*page.browser.Find(StripControl("in.D", ".mute")));
    EXPECT_TRUE(BarComesTo(page, "in.D", {-9, 4.6}, Json::array({"muted", "ground"})));
    // The bars are painted apart from the page's own thread: their canvases
    // were handed over, and the page can no longer draw on them.
    EXPECT_EQ(page.browser.Execute("try { document.querySelector('.meter-track').getContext('2d');"
                                   "  return 'the page draws'; } catch (e) { return e.name; }"),
              "InvalidStateError");
    EXPECT_TRUE(page.Property(StripControl("in.A", ".clip-mark"), "className")
                    .get<std::string>()
                    .find(" on") != std::string::npos);
    // Lit, it is as large a target for a finger as the other buttons.
    const Json clipBox = page.browser.Rect(*page.browser.Find(StripControl("in.A", ".clip-mark")));
    EXPECT_GE(clipBox["height"].get<double>(), 44) << clipBox.dump();
    EXPECT_GE(clipBox["width"].get<double>(), 44) << clipBox.dump();
    // The level falls: the figure of the peak holds, the clip mark too, and
    // nothing of the page is laid out again for thirty level messages.
    page.browser.Cdp("Performance.enable");
    const auto layouts = [&] {
        for (const Json& m : page.browser.Cdp("Performance.getMetrics")["metrics"])
            if (m["name"] == "LayoutCount") return m["value"].get<double>();
        return -1.0;
    };
    // The high level again and the low one at once, so that no time passes
    // between them; then levels of another channel alone.
    page.service.Push("hall", {{"type", "levels"}, {"levels", levels}});
    levels[0]["db"] = -50.0;
    levels[0]["clip"] = false;
    page.service.Push("hall", {{"type", "levels"}, {"levels", levels}});
    const double before = layouts();
    for (int k = 0; k < 30; ++k)
        page.service.Push(
            "hall",
            {{"type", "levels"},
             {"levels",
              Json::array(
                  {{{"channel", "in.C"}, {"db", -40.0 + k}, {"clip", false}, {"limit", false}}})}});
    ASSERT_TRUE(page.browser.WaitFor("return " + meter + ".db === '-11.0';",
                                     std::chrono::seconds(10), Json::array({"in.C"})));
    EXPECT_TRUE(page.browser.WaitFor("return " + meter + ".db === '-50.0';",
                                     std::chrono::seconds(10), Json::array({"in.A"})));
    EXPECT_EQ(page.browser.Execute("return " + meter + ".peak;", Json::array({"in.A"})), "-6.0");
    EXPECT_LE(layouts() - before, 2.0);
    // A tap puts the clip mark out, and it stays out.
    page.browser.Click(*page.browser.Find(StripControl("in.A", ".clip-mark")));
    EXPECT_EQ(page.Property(StripControl("in.A", ".clip-mark"), "className"), "clip-mark");
    EXPECT_EQ(page.browser.Execute(
                  "return getComputedStyle(document.querySelector(\".strip[data-channel='in.A'] "
                  ".clip-mark\")).visibility;"),
              "hidden");
    // The scale under a meter reads in dB.
    EXPECT_EQ(
        page.browser.Execute("return [...document.querySelectorAll(\".strip[data-channel='in.A'] "
                             ".meter-scale span\")].map(s => s.textContent).join(' ');"),
        "-60 -40 -20 -10 0");
    // Another tab in front: the page asks for no more levels; back: again.
    const std::string tab = page.browser.CurrentTab();
    page.browser.NewTab();
    EXPECT_TRUE(page.service.WaitFor([&] { return rate() == 0; })) << rate();
    page.browser.SwitchTo(tab);
    page.browser.Cdp("Page.bringToFront");
    EXPECT_TRUE(page.service.WaitFor([&] { return rate() >= 10; })) << rate();
}

// A browser that cannot hand a canvas over to a worker: the page paints the
// meters itself, the same.
TEST(WebPage, MetersArePaintedByThePageWhereNoCanvasCanBeHandedOver) {
    Page page;
    page.browser.Cdp(
        "Page.addScriptToEvaluateOnNewDocument",
        {{"source", "delete HTMLCanvasElement.prototype.transferControlToOffscreen;"}});
    ASSERT_TRUE(page.OpenReady());
    ShowTab(page.browser, "outputs");
    ASSERT_TRUE(MeterTakes(page, "out.2", false));
    EXPECT_TRUE(BarComesTo(page, "out.2", {-10, -3, 4}, Json::array({"fill", "mark", "ground"})));
    EXPECT_EQ(page.browser.Execute("return document.querySelector('.meter-track').getContext('2d') "
                                   "!== null;"),
              true);
    EXPECT_EQ(ConsoleErrors(page.browser), "");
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
    // While the dialog waits, nothing asks the service again.
    const std::size_t asked = page.service.Calls().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(page.service.Calls().size(), asked);
    EXPECT_LE(page.service.CallsTo("GET", "/api/v1/auth").size(), 2u);
    const std::string input = *page.browser.Find("#token-input");
    // A wrong one is refused and asked again, with one call.
    page.browser.SendKeys(input, "WrongWrongWrongWrong\xee\x80\x87");
    ASSERT_TRUE(
        page.browser.WaitFor("return document.querySelector('#token-error').textContent !== '';"));
    EXPECT_TRUE(
        page.browser.Execute("return document.querySelector('#token-dialog').open;").get<bool>());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(page.service.Calls().size(), asked + 1);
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

// A panel lock's access: the inputs' gain and polarity, every source and the
// recall held; mute, the outputs' gains and store free.
Json PanelAccess() {
    Json a = FullAccess(true);
    Json edit = Json::array();
    for (const Json& name : a["edit"]) {
        const std::string n = name.get<std::string>();
        const bool input = n.rfind("in.", 0) == 0;
        if (n.ends_with(".source") || (input && (n.ends_with(".gain") || n.ends_with(".polarity"))))
            continue;
        edit.push_back(n);
    }
    a["edit"] = edit;
    a["why"] = "panel";
    a["recall"] = false;
    return a;
}

// What the page enables is what the service's access says, as it changes;
// a call refused all the same is told in the page's words, and the page
// asks the service again what it takes.
TEST(WebPage, TheControlsFollowWhatTheServiceTakes) {
    FakeDevice d = DefaultDevice("hall");
    d.panelLock = true;
    d.access = PanelAccess();
    Page page({d});
    ASSERT_TRUE(page.OpenReady());
    const std::string enabled =
        "return [...document.querySelectorAll('#device .control, #store-open')]"
        ".filter(c => !c.disabled).map(c => (c.closest('.strip') ? "
        "c.closest('.strip').dataset.channel + ' ' : '') + c.className.split(' ')[0] + "
        "(c.classList.contains('step') ? '.' + c.className.split(' ')[1] : '') + "
        "(c.dataset.number ? c.dataset.number : '') + (c.id ? '#' + c.id : '')).sort();";
    std::vector<std::string> expected = {"secondary#store-open"};
    for (const std::string c : {"in.A", "in.B", "in.C", "in.D", "out.1", "out.2", "out.3", "out.4",
                                "out.5", "out.6", "out.7", "out.8"}) {
        expected.push_back(c + " mute");
        if (c.rfind("out.", 0) != 0) continue;
        for (const std::string k : {"fader", "gain-value", "step.down", "step.up", "polarity"})
            expected.push_back(c + " " + k);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(page.browser.Execute(enabled), Json(expected));
    EXPECT_EQ(page.Text("#lock"), "Panel Control: Lock");
    EXPECT_EQ(page.Text("#why"), "The processor's panel lock holds the greyed controls.");
    // The lock goes: everything at once, the notice gone.
    page.service.SetAccess("hall", FullAccess(true));
    EXPECT_TRUE(page.browser.WaitFor(
        "return [...document.querySelectorAll('#device .control, #store-open')]"
        ".every(c => !c.disabled) && document.querySelector('#why').hidden;"));
    // A lock the page has not heard of: the edit is refused in the page's
    // words, and the page asks what is taken now.
    page.service.Refuse("hall", 409);
    const std::size_t asked = page.service.CallsTo("GET", kDev).size();
    ShowChannel(page.browser, "out.2");
    page.browser.Click(*page.browser.Find(StripControl("out.2", ".mute")));
    EXPECT_TRUE(
        page.browser.WaitFor("return document.querySelector('#notice').textContent === "
                             "\"Not done: the processor's panel lock does not allow it.\";"));
    EXPECT_TRUE(page.service.WaitFor([&] {
        for (const Call& c : page.service.CallsTo("GET", kDev))
            if (c.target == kDev) return page.service.CallsTo("GET", kDev).size() > asked;
        return false;
    }));
    EXPECT_EQ(page.Property(StripControl("out.2", ".mute"), "ariaPressed"), "false");
    page.service.Refuse("hall", 0);
    // An owner's view: only the presets and channels of the profile, under
    // its names, and no gain past its highest.
    Json owner = FullAccess(true);
    owner["role"] = "owner";
    owner["presets"] = Json::array({2, 5});
    owner["channels"] =
        Json::array({{{"channel", "out.1"}, {"name", "Bar"}, {"gainMax", "-6.0dB"}},
                     {{"channel", "out.2"}, {"name", "Patio"}, {"gainMax", nullptr}}});
    owner["edit"] = Json::array({"out.1.gain", "out.1.mute", "out.2.gain", "out.2.mute"});
    page.service.SetAccess("hall", owner);
    ASSERT_TRUE(page.browser.WaitFor("return document.querySelectorAll('.strip').length === 2;"));
    EXPECT_TRUE(page.Property("#tab-inputs", "hidden").get<bool>());
    EXPECT_EQ(page.Text(StripControl("out.1", ".chan-name")), "Bar");
    EXPECT_EQ(page.Property(StripControl("out.1", ".fader"), "max"), "-6");
    EXPECT_EQ(page.browser.Execute("return [...document.querySelectorAll('.preset')].map(p => "
                                   "p.dataset.number);"),
              Json::array({"2", "5"}));
    ShowChannel(page.browser, "out.1");
    const auto box = *page.browser.Find(StripControl("out.1", ".gain-value"));
    const std::size_t patches = page.service.CallsTo("PATCH", kDev).size();
    page.browser.Execute("arguments[0].value = '';",
                         Json::array({Json{{"element-6066-11e4-a52e-4f735466cecf", box}}}));
    page.browser.SendKeys(box, "-3\xee\x80\x87");
    EXPECT_TRUE(page.browser.WaitFor(
        "return document.querySelector('#notice').textContent === 'The highest gain here is "
        "-6.0dB.';"));
    EXPECT_EQ(page.service.CallsTo("PATCH", kDev).size(), patches);
    // The browser's own line for the refused call is all it logged.
    const std::string errors = ConsoleErrors(page.browser);
    EXPECT_EQ(errors.find("Uncaught"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

// The looks of every state the page has - a processor online (each tab),
// the store dialog, offline, a panel lock, a machine lock the service cannot
// open, a room owner's view, several processors with none chosen yet, the
// token asked - at a phone's and a desktop's size, light and dark, in each
// language. Each picture is written for a person to look at; what a program
// can tell is checked in each: nothing wider than the screen, every text at
// WCAG AA contrast, every control's accessible name beginning with its text.
class WebLooks : public testing::TestWithParam<std::string> {};

TEST_P(WebLooks, EveryStateReadsAndNamesItsControlsAtBothSizesLightAndDark) {
    const std::string language = GetParam();
    const bool zh = language == "zh-CN";
    const std::filesystem::path dir =
        std::filesystem::path(ostrel::testpaths::BuildDir()) / "tests/web/screenshots";
    std::filesystem::create_directories(dir);
    Json names = {{"codePage", zh ? 936 : 1252}, {"presetBytes", 14}};
    FakeDevice hall = DefaultDevice("Main hall");
    hall.settings["out.1.name"] = "Sub L";
    hall.settings["out.2.name"] = "Sub R";
    hall.settings["out.2.mute"] = "on";
    hall.settings["in.A.name"] = zh ? "主持人" : "Mic 1";
    hall.settings["in.A.gain"] = "-4.5dB";
    hall.settings["out.3.polarity"] = "Inverse";
    hall.settings["out.4.source"] = "sum";
    hall.preset = 2;
    hall.access = FullAccess(true);
    (*hall.access)["names"] = names;
    FakeDevice lobby = hall;
    lobby.name = "Lobby";
    lobby.online = false;
    lobby.access = FullAccess(false);
    FakeDevice studio = hall;
    studio.name = "Studio";
    studio.panelLock = true;
    studio.access = PanelAccess();
    FakeDevice vault = hall;
    vault.name = "Vault";
    vault.online = false;
    vault.machineLock = true;
    vault.access = FullAccess(false);
    (*vault.access)["why"] = "locked";
    FakeDevice bar = hall;
    bar.name = "Bar";
    Json owner = FullAccess(true);
    owner["role"] = "owner";
    owner["presets"] = Json::array({1, 2});
    owner["channels"] = Json::array(
        {{{"channel", "out.1"}, {"name", zh ? "吧台" : "Bar"}, {"gainMax", "-6.0dB"}},
         {{"channel", "out.2"}, {"name", zh ? "露台" : "Patio"}, {"gainMax", "0.0dB"}}});
    owner["edit"] = Json::array({"out.1.gain", "out.1.mute", "out.1.polarity", "out.1.source",
                                 "out.2.gain", "out.2.mute", "out.2.polarity", "out.2.source"});
    bar.access = owner;
    FakeService rooms({hall, lobby, studio, vault, bar}, ostrel::testpaths::SourceDir() + "/web");
    FakeService asking({DefaultDevice("hall")}, ostrel::testpaths::SourceDir() + "/web",
                       "Abcdefghijklmnop_0123-xyz");
    BrowserOptions options;
    options.language = language;
    Browser browser(options);
    ASSERT_EQ(browser.StartError(), "");

    Json levels = Json::array();
    int k = 0;
    for (const char* c : {"in.A", "in.B", "in.C", "in.D", "out.1", "out.2", "out.3", "out.4",
                          "out.5", "out.6", "out.7", "out.8"})
        levels.push_back(
            {{"channel", c}, {"db", -52.0 + 5 * k++}, {"clip", k == 12}, {"limit", false}});
    const auto open = [&](const std::string& device, const std::string& tab) {
        std::string hash = device;
        if (const auto blank = hash.find(' '); blank != std::string::npos)
            hash.replace(blank, 1, "%20");
        browser.Navigate(rooms.Url() + "#" + hash);
        ASSERT_TRUE(browser.WaitFor(
            "return document.body.dataset.ready === 'true' && "
            "document.querySelector('#device-name').textContent === arguments[0] && "
            "!!document.querySelector('.strip');",
            std::chrono::seconds(10), Json::array({device})));
        ShowTab(browser, tab);
        if (rooms.Device(device).online && (tab == "inputs" || tab == "outputs")) {
            rooms.Push(device, {{"type", "levels"}, {"levels", levels}});
            ASSERT_TRUE(
                browser.WaitFor("return document.querySelectorAll('.strip:not([hidden]) "
                                ".meter[data-db]').length > 0;"));
        }
    };
    // The store dialog with a name typed in.
    const auto storeAs = [&](const std::string& name) {
        // A dialog still open from the state before goes first: the same
        // address again loads nothing anew.
        browser.Execute(
            "const d = document.querySelector('#store-dialog'); if (d.open) d.close();");
        open("Main hall", "presets");
        browser.Click(*browser.Find("#store-open"));
        browser.Execute("document.querySelector('#store-name').value = '';");
        browser.SendKeys(*browser.Find("#store-name"), name);
        ASSERT_TRUE(browser.WaitFor("return document.querySelector('#store-dialog').open;"));
    };
    // The console's errors since the last look, but the browser's own lines
    // that hold `expected` (a refused call, a service away).
    const auto errorsBut = [&](const std::vector<std::string>& expected) {
        std::string errors;
        std::istringstream lines(ConsoleErrors(browser));
        for (std::string line; std::getline(lines, line);)
            if (std::none_of(expected.begin(), expected.end(), [&](const std::string& e) {
                    return line.find(e) != std::string::npos;
                }))
                errors += line + "\n";
        return errors;
    };
    const auto enabledControls = [&] {
        return browser.Execute(
            "return [...document.querySelectorAll('#device .control, #store-open')]"
            ".filter(c => !c.disabled).length;");
    };
    struct State {
        std::string name;
        std::function<void()> show;
        std::function<void()> leave = [] {};
    };
    const std::vector<State> states = {
        {"presets", [&] { open("Main hall", "presets"); }},
        {"inputs", [&] { open("Main hall", "inputs"); }},
        {"outputs", [&] { open("Main hall", "outputs"); }},
        {"curve",
         [&] {
             open("Main hall", "curve");
             ASSERT_TRUE(browser.WaitFor(
                 "return document.querySelector('#curve').dataset.drawn === 'out.1';"));
         }},
        {"store", [&] { storeAs(zh ? "周六婚礼晚宴音" : "Wedding dinner"); }},
        // A name of a script the code page of names does not hold: the
        // counter names the character, and Store is not offered.
        {"store-foreign",
         [&] {
             storeAs(zh ? "שלום" : "周六婚礼晚宴音乐");
             EXPECT_EQ(
                 browser.Execute("return document.querySelector('#store-count').textContent;"),
                 zh ? "字符\"ש\"(U+05E9)无法保存到设备(代码页936) !!"
                    : "The character \"周\" (U+5468) cannot be stored on the processor "
                      "(code page 1252) !!");
             EXPECT_TRUE(PropertyOf(browser, "#store-ok", "disabled").get<bool>());
         }},
        {"offline", [&] { open("Lobby", "outputs"); }},
        {"offline-curve", [&] { open("Lobby", "curve"); }},
        {"panel-lock", [&] { open("Studio", "inputs"); }},
        {"machine-lock", [&] { open("Vault", "presets"); }},
        {"machine-lock-curve", [&] { open("Vault", "curve"); }},
        // An owner's step that a link group would carry to a channel the
        // profile does not show: refused, in the page's own words.
        {"owner",
         [&] {
             open("Bar", "outputs");
             rooms.Refuse("Bar", 422,
                          {{"error", "past a limit"},
                           {"detail", "the owner's profile does not allow this; nothing was sent"},
                           {"names", {{"out.3.gain", "the edit would move it (a link group)"}}},
                           {"linked", {"out.3.gain"}}});
             browser.Click(*browser.Find(StripControl("out.1", ".step.down")));
             EXPECT_TRUE(browser.WaitFor(
                 "return document.querySelector('#notice').textContent === arguments[0];",
                 std::chrono::seconds(10),
                 Json::array({zh ? "未完成：Out3 与 吧台 联动，此处不能更改 Out3。"
                                 : "Not done: Out3 is linked to Bar (a link group) and may not "
                                   "be changed here."})))
                 << browser.Execute("return document.querySelector('#notice').textContent;");
         },
         [&] {
             rooms.Refuse("Bar", 0);
             EXPECT_EQ(errorsBut({"status of 422"}), "");
         }},
        // The service stopped answering: the page is offline, nothing offered.
        {"service-away",
         [&] {
             open("Main hall", "outputs");
             rooms.SetAnswering(false);
             ASSERT_TRUE(browser.WaitFor(
                 "return document.querySelector('#why').textContent === arguments[0];",
                 std::chrono::seconds(10),
                 Json::array({zh ? "服务没有响应，正在重试。"
                                 : "The service does not answer; trying again."})));
             EXPECT_EQ(TextOf(browser, "#online"), zh ? "离线" : "OffLine");
             EXPECT_EQ(enabledControls(), 0);
         },
         [&] {
             rooms.SetAnswering(true);
             EXPECT_EQ(errorsBut({"net::ERR_", "WebSocket connection"}), "");
         }},
        {"pick",
         [&] {
             browser.Navigate(rooms.Url());
             ASSERT_TRUE(browser.WaitFor("return document.body.dataset.ready === 'true';"));
         }},
        {"token",
         [&] {
             browser.Navigate(asking.Url());
             ASSERT_TRUE(browser.WaitFor("return document.querySelector('#token-dialog').open;"));
         }},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        browser.SetViewport(360, 740, true);
        browser.SetColourScheme("light");
        state.show();
        if (HasFatalFailure()) return;
        EXPECT_EQ(NameFailures(browser), "");
        for (const std::string scheme : {"light", "dark"}) {
            browser.SetColourScheme(scheme);
            EXPECT_EQ(ContrastFailures(browser), "") << scheme;
            // axe's every rule once, its colours in both schemes.
            EXPECT_EQ(scheme == "light" ? AxeViolations(browser)
                                        : AxeViolations(browser, {"color-contrast"}),
                      "")
                << scheme;
            for (const auto& [w, h] : {std::pair{360, 740}, std::pair{1280, 800}}) {
                browser.SetViewport(w, h, w < 600);
                browser.Execute("window.scrollTo(0, 0);");
                const std::string name = "web-" + language.substr(0, 2) + "-" + state.name + "-" +
                                         scheme + "-" + std::to_string(w) + "x" +
                                         std::to_string(h) + ".png";
                // The canvases drawn for this size and scheme.
                browser.Execute(
                    "return new Promise(r => requestAnimationFrame(() => "
                    "requestAnimationFrame(r)));");
                browser.Screenshot((dir / name).string());
                EXPECT_LE(
                    browser.Execute("return document.documentElement.scrollWidth;").get<int>(), w)
                    << name;
                EXPECT_EQ(
                    browser.Execute(
                        "return [...document.querySelectorAll('.strip *, .card *')].filter(e => "
                        "e.getClientRects().length && !e.closest('.meter-track') && "
                        "e.getBoundingClientRect().right > innerWidth + 0.5).map(e => "
                        "e.className);"),
                    Json::array())
                    << name;
                // Nor wider than its strip.
                EXPECT_EQ(browser.Execute(
                              "return [...document.querySelectorAll('.strip *')].filter(e => "
                              "e.getClientRects().length && e.getBoundingClientRect().right > "
                              "e.closest('.strip').getBoundingClientRect().right + 0.5).map(e => "
                              "e.className);"),
                          Json::array())
                    << name;
            }
        }
        state.leave();
    }
    EXPECT_EQ(errorsBut({"status of 401"}), "");  // the browser's own line for the token refused
}

INSTANTIATE_TEST_SUITE_P(Languages, WebLooks, testing::Values("en-US", "zh-CN"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param.substr(0, 2);
                         });

}  // namespace

}  // namespace web_page_test
