#pragma once
// What the web remote's tests share: a browser on a served page, and the
// page's controls found as a person finds them (by channel and role).

#include <string>

#include "WebDriver.h"

namespace webtest {

// The page has built itself and shown the processor (its strips, all of
// them built, hold values).
inline constexpr const char* kPageReady =
    "return document.body.dataset.ready === 'true' && document.body.dataset.strips === 'built' && "
    "!!document.querySelector('.strip .gain-value') && "
    "document.querySelector('.strip .gain-value').value !== '';";

// Console entries at the level of an error (a failed load, a refused script
// or style, an exception), as text; empty when none.
inline std::string ConsoleErrors(Browser& browser) {
    std::string errors;
    for (const Json& e : browser.ConsoleEntries())
        if (e.value("level", "") == "SEVERE") errors += e.value("message", "") + "\n";
    return errors;
}

// The text, or a property, of the first element a CSS selector finds.
inline std::string TextOf(Browser& browser, const std::string& css) {
    return browser.Execute("return document.querySelector(arguments[0]).textContent;",
                           Json::array({css}));
}
inline Json PropertyOf(Browser& browser, const std::string& css, const std::string& name) {
    return browser.Execute("return document.querySelector(arguments[0])[arguments[1]];",
                           Json::array({css, name}));
}

// A CSS selector for a channel's control: ".strip[data-channel='out.3'] .fader".
inline std::string StripControl(const std::string& channel, const std::string& control) {
    return ".strip[data-channel='" + channel + "'] " + control;
}

// Shows a tab of the page: "presets", "inputs", "outputs" or "curve".
inline void ShowTab(Browser& browser, const std::string& tab) {
    browser.Click(*browser.Find("#tab-" + tab));
}

// Shows the tab that holds a channel's strip.
inline void ShowChannel(Browser& browser, const std::string& channel) {
    ShowTab(browser, channel.rfind("in.", 0) == 0 ? "inputs" : "outputs");
}

// Counts the page's calls of the API from its start (the next page loaded):
// `window.apiCalls` lists "METHOD PATH" of each (fetch and WebSocket alike).
inline void CountApiCalls(Browser& browser) {
    browser.Cdp("Page.addScriptToEvaluateOnNewDocument",
                {{"source",
                  "window.apiCalls = [];"
                  "const fetchOf = window.fetch.bind(window);"
                  "window.fetch = (url, init) => {"
                  "  if (String(url).includes('/api/')) window.apiCalls.push("
                  "    ((init && init.method) || 'GET') + ' ' + url);"
                  "  return fetchOf(url, init);"
                  "};"
                  "const Socket = window.WebSocket;"
                  "window.WebSocket = function (url, protocols) {"
                  "  window.apiCalls.push('WS ' + url);"
                  "  return new Socket(url, protocols);"
                  "};"
                  "window.WebSocket.OPEN = Socket.OPEN;"}});
}

// The page's words in another language from now on (what the browser
// tells of its languages), for the next page loaded.
inline void SetLanguage(Browser& browser, const std::string& language) {
    const Json version = browser.Cdp("Browser.getVersion");
    browser.Cdp("Emulation.setUserAgentOverride",
                {{"userAgent", version.value("userAgent", "")}, {"acceptLanguage", language}});
}

// Drags a range input by the pointer (a mouse, or a finger with "touch")
// from one fraction of its width to another in `steps` moves, then lets go.
inline void DragFader(Browser& browser, const std::string& fader, double from, double to, int steps,
                      const std::string& pointer = "mouse") {
    const Json rect = browser.Rect(fader);
    const double w = rect["width"].get<double>();
    const double h = rect["height"].get<double>();
    // Pointer moves are relative to the element's centre.
    auto x = [&](double fraction) { return static_cast<int>((fraction - 0.5) * (w - 16)); };
    Json moves = Json::array();
    moves.push_back({{"type", "pointerMove"},
                     {"duration", 0},
                     {"origin", {{"element-6066-11e4-a52e-4f735466cecf", fader}}},
                     {"x", x(from)},
                     {"y", 0}});
    moves.push_back({{"type", "pointerDown"}, {"button", 0}});
    for (int k = 1; k <= steps; ++k) {
        const double f = from + (to - from) * k / steps;
        moves.push_back({{"type", "pointerMove"},
                         {"duration", 16},
                         {"origin", {{"element-6066-11e4-a52e-4f735466cecf", fader}}},
                         {"x", x(f)},
                         {"y", 0}});
    }
    moves.push_back({{"type", "pointerUp"}, {"button", 0}});
    (void)h;
    browser.Actions(Json::array({{{"type", "pointer"},
                                  {"id", pointer == "touch" ? "finger" : "mouse"},
                                  {"parameters", {{"pointerType", pointer}}},
                                  {"actions", moves}}}));
}

}  // namespace webtest
