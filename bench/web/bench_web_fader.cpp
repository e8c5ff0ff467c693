// The web remote's fader, as a person moves it: the time from the pointer's
// last move on the page to the processor's acknowledgement of that value
// (the answer to the page's last PATCH, which `ostreld` gives once the
// processor has acknowledged it), in headless chromium against the real
// service and the simulator on loopback. Goal: under 50 ms.
//
// Usage: bench_web_fader --ostreld PATH --web DIR
// Prints "goal|<what>|<measured>|<goal>|<ratio>".

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

constexpr int kDrags = 12;

}  // namespace

int main(int argc, char** argv) {
    const auto options = bench::TakeOptions(argc, argv, "bench_web_fader",
                                            {{"--ostreld", "PATH"}, {"--web", "DIR"}});
    if (!options) return 2;
    const std::string &ostreld = (*options)[0], &web = (*options)[1];
    bench::SimulatedUnit unit;
    if (!unit.Start("bench_web_fader")) return 1;
    const unsigned short port = bench::FreeLoopbackPort();
    auto daemon = bench::Spawn({ostreld, "--net", unit.Address(), "--name", "hall", "--listen",
                                "127.0.0.1:" + std::to_string(port), "--web", web});
    if (!daemon) return 1;
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (bench::HttpGet(port, "/api/v1/devices/hall").find("\"online\":true") ==
           std::string::npos) {
        if (std::chrono::steady_clock::now() > until) {
            std::fprintf(stderr, "bench_web_fader: ostreld did not come online\n");
            ::kill(daemon->pid, SIGKILL);
            return 1;
        }
        std::this_thread::sleep_for(50ms);
    }
    std::vector<double> times;
    {
        webtest::Browser browser;
        if (!browser.StartError().empty()) {
            std::fprintf(stderr, "bench_web_fader: %s\n", browser.StartError().c_str());
            return 1;
        }
        browser.Navigate("http://127.0.0.1:" + std::to_string(port) + "/");
        if (!browser.WaitFor(webtest::kPageReady, 30s)) return 1;
        // The faders are on the Output tab.
        webtest::ShowChannel(browser, "out.3");
        const std::string css = webtest::StripControl("out.3", ".fader");
        // The page's own clock: the fader's last input event, and the
        // answer to the last PATCH of the settings. The input is taken as
        // the event sets out (capture), before the page's own handler sends.
        browser.Execute(
            "const fader = arguments[0];"
            "document.addEventListener('input', (e) => { if (e.target.matches(fader)) "
            "window.lastInput = performance.now(); }, true);"
            "performance.setResourceTimingBufferSize(10000);",
            Json::array({css}));
        const std::string measure =
            "const e = performance.getEntriesByType('resource').filter(r => "
            "r.initiatorType === 'fetch' && r.name.endsWith('/settings'));"
            "if (!e.length || window.lastInput === undefined) return null;"
            "const last = e[e.length - 1];"
            "return [e.length, last.startTime - window.lastInput, last.responseEnd - "
            "window.lastInput];";
        const std::string fader = *browser.Find(css);
        for (int k = 0; k < kDrags; ++k) {
            const bool down = k % 2 == 0;
            webtest::DragFader(browser, fader, down ? 0.8 : 0.3, down ? 0.3 : 0.8, 8);
            // Settled: no new request for half a second.
            Json seen, now;
            for (int quiet = 0; quiet < 5;) {
                std::this_thread::sleep_for(100ms);
                now = browser.Execute(measure);
                quiet = now == seen ? quiet + 1 : 0;
                seen = now;
            }
            // The last request went after the last move (one sent before it
            // and answered late would say nothing of the move).
            if (now.is_array() && now[1].get<double>() >= 0) times.push_back(now[2].get<double>());
        }
    }
    ::kill(daemon->pid, SIGTERM);
    bench::WaitEnded(*daemon, 10s);
    const double ms = bench::Median(times);
    std::printf(
        "goal|web remote: a fader's last move to the processor's acknowledgement (median of %zu "
        "drags)|%.1f ms|<= 50 ms|%.3g\n",
        times.size(), ms, ms);
    return times.empty() ? 1 : 0;
}
