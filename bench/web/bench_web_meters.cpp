// The web remote on a phone's budget, as a page-quality audit's mobile mode
// measures it (no such tool is in Debian: the same measures are taken
// through chromium's DevTools protocol): the CPU slowed 4x and the network a
// slow 4G link's, the page loaded from the real `ostreld` against the
// simulator, whose levels move all the time, and the levels streamed at 15 a
// second to the output meters.
//  - the main thread's busy time a second while the levels stream, beyond
//    what a bare page that only takes the same levels costs the browser,
//    measured in the same run (goal: under 50 ms a second; the bare page's
//    own figure, and the page's whole, are printed beside it);
//  - the total blocking time (each long task's time past 50 ms), from the
//    first paint through 15 s of levels (goal: under 100 ms), of the page's
//    own tasks: the taps that show the output meters are the user's, and
//    their tasks are counted as the audit counts an interaction, by the time
//    from the tap to the next paint (the median of kTaps taps, each after a
//    tap on the presets; goal: at most 200 ms, the audit's "good");
//  - the audit's performance score estimated from what it weighs (first
//    paint, largest paint, blocking time, layout shift, with the speed index
//    taken as the largest paint) on its mobile scoring curves (goal: 95).
//
// Usage: bench_web_meters --ostreld PATH --web DIR
// Prints "goal|<what>|<measured>|<goal>|<ratio>" lines.

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BenchChild.h"
#include "BenchSim.h"
#include "BenchWeb.h"
#include "WebDriver.h"
#include "WebPageRig.h"

namespace {

using namespace std::chrono_literals;
using webtest::Json;

constexpr auto kSteady = 3s;    // the levels streaming before a measure
constexpr auto kMeasure = 12s;  // a measure
constexpr int kTaps = 5;        // taps on the meters' tab

// What the page does, counted from its start: its long tasks, its layout
// shifts, its largest paint and the messages it got.
constexpr const char* kAudit = R"js(
window.audit = { longTasks: [], taps: [], cls: 0, lcp: 0, messages: 0 };
new PerformanceObserver((l) => { for (const e of l.getEntries()) audit.longTasks.push([e.startTime, e.duration]); })
  .observe({ type: 'longtask', buffered: true });
new PerformanceObserver((l) => { for (const e of l.getEntries()) if (!e.hadRecentInput) audit.cls += e.value; })
  .observe({ type: 'layout-shift', buffered: true });
new PerformanceObserver((l) => { for (const e of l.getEntries()) audit.lcp = e.startTime; })
  .observe({ type: 'largest-contentful-paint', buffered: true });
new PerformanceObserver((l) => { for (const e of l.getEntries()) if (e.interactionId) audit.taps.push([e.startTime, e.duration, e.interactionId, e.target ? e.target.id : '']); })
  .observe({ type: 'event', durationThreshold: 16, buffered: true });
const Socket = window.WebSocket;
window.WebSocket = function (url, protocols) {
  const s = new Socket(url, protocols);
  s.addEventListener('message', () => { audit.messages += 1; });
  return s;
};
window.WebSocket.OPEN = Socket.OPEN;
)js";

// A page that only takes the levels: what the browser spends on the stream
// itself, whatever a page does with it.
constexpr const char* kFloorHtml =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
    "<script type=\"module\" src=\"floor.js\"></script></head><body>levels</body></html>";
constexpr const char* kFloorJs = R"js(
const ws = new WebSocket(`ws://${location.host}/api/v1/devices/hall/events`, ['ostrel.v1']);
let channels = 0;
ws.onopen = () => ws.send(JSON.stringify({ levels: 15 }));
ws.onmessage = (m) => { const e = JSON.parse(m.data); if (e.type === 'levels') channels += e.levels.length; };
document.body.dataset.ready = 'true';
)js";

double TaskSeconds(webtest::Browser& browser) {
    const Json metrics = browser.Cdp("Performance.getMetrics");
    double task = 0;
    std::string parts;
    for (const Json& m : metrics["metrics"]) {
        const std::string name = m["name"];
        if (name == "TaskDuration") task = m["value"].get<double>();
        if (name.ends_with("Duration") || name.ends_with("Count"))
            parts += name + "=" + std::to_string(m["value"].get<double>()) + " ";
    }
    // OSTREL_BENCH_VERBOSE=1: where the time went, for a person to read.
    if (std::getenv("OSTREL_BENCH_VERBOSE")) std::fprintf(stderr, "%s\n", parts.c_str());
    return task;
}

// The audit's score of one measure: a log-normal curve through its 10th
// percentile and its median.
double CurveScore(double value, double p10, double median) {
    if (value <= 0) return 1;
    const double standardized =
        std::log(value / median) * 0.9061938024368232 / -std::log(p10 / median);
    return (1 - std::erf(standardized)) / 2;
}

// The main thread's busy time a second (ms) over kMeasure, once the page
// at `path` is up and has taken the levels for kSteady; and the messages a
// second it got.
double Busy(webtest::Browser& browser, double& rate) {
    std::this_thread::sleep_for(kSteady);
    const double tasks0 = TaskSeconds(browser);
    const double messages0 = browser.Execute("return window.audit.messages;").get<double>();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(kMeasure);
    const double tasks1 = TaskSeconds(browser);
    const double messages1 = browser.Execute("return window.audit.messages;").get<double>();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    rate = (messages1 - messages0) / seconds;
    return (tasks1 - tasks0) * 1000 / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = bench::TakeOptions(argc, argv, "bench_web_meters",
                                            {{"--ostreld", "PATH"}, {"--web", "DIR"}});
    if (!options) return 2;
    const std::string &ostreld = (*options)[0], &web = (*options)[1];
    // The page's files and the bare page beside them.
    std::string dir = (std::filesystem::temp_directory_path() / "ostrel-web-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return 1;
    std::error_code ec;
    std::filesystem::copy(web, dir, std::filesystem::copy_options::recursive, ec);
    std::ofstream(dir + "/floor.html") << kFloorHtml;
    std::ofstream(dir + "/floor.js") << kFloorJs;
    bench::SimulatedUnit unit;
    if (ec || !unit.Start("bench_web_meters")) return 1;
    // Levels that move as music does: every meter a new figure each poll.
    std::atomic<bool> playing{true};
    std::thread music([&] {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> level(0.001f, 0.9f);
        while (playing) {
            unit.WithDevice([&](devsim::DeviceSim& d) {
                for (float& l : d.levels) l = level(random);
            });
            std::this_thread::sleep_for(20ms);
        }
    });
    const unsigned short port = bench::FreeLoopbackPort();
    auto daemon = bench::Spawn({ostreld, "--net", unit.Address(), "--name", "hall", "--listen",
                                "127.0.0.1:" + std::to_string(port), "--web", dir});
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    int status = 1;
    Json audit;
    double busy = -1, floor = -1, rate = 0, floorRate = 0, tbt = -1, fcp = -1, tap = -1,
           tapWorst = -1, tapFirst = -1;
    if (daemon) {
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (bench::HttpGet(port, "/api/v1/devices/hall").find("\"online\":true") ==
                   std::string::npos &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(50ms);
        webtest::BrowserOptions phone;
        phone.width = 360;
        phone.height = 740;
        webtest::Browser browser(phone);
        if (!browser.StartError().empty()) {
            std::fprintf(stderr, "bench_web_meters: %s\n", browser.StartError().c_str());
        } else {
            browser.SetViewport(360, 740, true);
            browser.Cdp("Emulation.setCPUThrottlingRate", {{"rate", 4}});
            browser.Cdp("Network.enable");
            // A slow 4G link: 150 ms there and back, 1.6 Mbit/s down, 750 kbit/s up.
            browser.Cdp("Network.emulateNetworkConditions", {{"offline", false},
                                                             {"latency", 150},
                                                             {"downloadThroughput", 1.6e6 / 8},
                                                             {"uploadThroughput", 750e3 / 8}});
            browser.Cdp("Page.addScriptToEvaluateOnNewDocument", {{"source", kAudit}});
            browser.Cdp("Performance.enable");
            browser.Navigate(url + "floor.html");
            if (browser.WaitFor("return document.body.dataset.ready === 'true';", 60s))
                floor = Busy(browser, floorRate);
            browser.Navigate(url);
            if (browser.WaitFor(webtest::kPageReady, 60s)) {
                const char* tabEnv = std::getenv("OSTREL_BENCH_TAB");
                const std::string tab = tabEnv ? tabEnv : "outputs";
                webtest::ShowTab(browser, tab);
                busy = Busy(browser, rate);
                for (int k = 1; k < kTaps; ++k) {
                    webtest::ShowTab(browser, "presets");
                    std::this_thread::sleep_for(500ms);
                    webtest::ShowTab(browser, tab);
                    std::this_thread::sleep_for(500ms);
                }
                audit = browser.Execute(
                    "const paint = performance.getEntriesByName('first-contentful-paint')[0];"
                    "return { fcp: paint ? paint.startTime : -1, lcp: audit.lcp, cls: audit.cls,"
                    "  tasks: audit.longTasks, taps: audit.taps };");
                fcp = audit["fcp"].get<double>();
                // Each tap: from its first event to the paint after its last.
                std::map<long long, std::pair<double, double>> taps;  // start, end
                std::set<long long> meterTaps;                        // those on the meters' tab
                for (const Json& t : audit["taps"]) {
                    const long long id = t[2].get<long long>();
                    const double start = t[0].get<double>(), end = start + t[1].get<double>();
                    const auto it = taps.try_emplace(id, start, end).first;
                    it->second.first = std::min(it->second.first, start);
                    it->second.second = std::max(it->second.second, end);
                    if (t[3].get<std::string>() == "tab-" + tab) meterTaps.insert(id);
                }
                std::vector<double> times;
                for (const auto& [id, span] : taps)
                    if (meterTaps.count(id)) times.push_back(span.second - span.first);
                if (!times.empty()) {
                    tapFirst = times.front();
                    tapWorst = *std::max_element(times.begin(), times.end());
                    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
                    tap = times[times.size() / 2];
                }
                tbt = 0;
                for (const Json& task : audit["tasks"]) {
                    const double start = task[0].get<double>();
                    bool ofTap = false;
                    for (const auto& [id, span] : taps)
                        ofTap = ofTap || (start >= span.first && start < span.second);
                    if (!ofTap && start >= fcp) tbt += std::max(0.0, task[1].get<double>() - 50);
                }
                status = busy >= 0 && floor >= 0 && fcp >= 0 && tap >= 0 ? 0 : 1;
                if (tap < 0) std::fprintf(stderr, "bench_web_meters: no tap was timed\n");
            } else {
                std::fprintf(stderr, "bench_web_meters: the page did not come up\n");
            }
        }
        ::kill(daemon->pid, SIGTERM);
        bench::WaitEnded(*daemon, 10s);
    }
    playing = false;
    music.join();
    std::filesystem::remove_all(dir, ec);
    if (status != 0) return status;
    if (std::getenv("OSTREL_BENCH_VERBOSE")) std::fprintf(stderr, "%s\n", audit.dump().c_str());
    const double lcp = std::max(fcp, audit["lcp"].get<double>());
    const double cls = audit["cls"].get<double>();
    // The audit's mobile weights and curves: first paint 10, speed index 10,
    // largest paint 25, blocking time 30, layout shift 25.
    const double score =
        100 * (0.10 * CurveScore(fcp, 1800, 3000) + 0.10 * CurveScore(lcp, 3387, 5800) +
               0.25 * CurveScore(lcp, 2500, 4000) + 0.30 * CurveScore(tbt, 200, 600) +
               0.25 * CurveScore(cls, 0.1, 0.25));
    const double own = std::max(0.0, busy - floor);
    std::printf(
        "goal|web remote, phone (CPU 4x slower), levels at %.1f/s: the page's main thread a "
        "second|%.1f ms/s (in all %.1f; a bare page taking the levels at %.1f/s %.1f)|<= 50 "
        "ms/s|%.3g\n",
        rate, own, busy, floorRate, floor, own);
    std::printf(
        "goal|web remote, phone (CPU 4x, slow 4G): blocking time, first paint to 15 s of "
        "levels|%.0f ms (first paint %.0f ms, largest %.0f ms, shift %.3f)|<= 100 ms|%.3g\n",
        tbt, fcp, lcp, cls, tbt);
    std::printf(
        "goal|web remote, phone (CPU 4x): a tap on the Output tab to the next paint, median of "
        "%d|%.0f ms (the first %.0f, the slowest %.0f)|<= 200 ms|%.3g\n",
        kTaps, tap, tapFirst, tapWorst, tap);
    std::printf(
        "goal|web remote, phone: the audit's performance score, estimated from its curves|%.0f|>= "
        "95|%.3g\n",
        score, score);
    return 0;
}
