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
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "BenchChild.h"
#include "DeviceSim.h"
#include "NetDevice.h"
#include "WebDriver.h"
#include "WebPageRig.h"

namespace {

using namespace std::chrono_literals;
using webtest::Json;

constexpr int kDrags = 12;

std::string Get(unsigned short port, const std::string& target) {
    namespace beast = boost::beast;
    namespace http = beast::http;
    boost::asio::io_context io;
    beast::tcp_stream stream(io);
    beast::error_code ec;
    stream.connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
    if (ec) return {};
    http::request<http::empty_body> request{http::verb::get, target, 11};
    request.set(http::field::host, "127.0.0.1");
    http::write(stream, request, ec);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response, ec);
    return ec ? std::string() : response.body();
}

unsigned short FreePort() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::string ostreld, web;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--ostreld") ostreld = argv[i + 1];
        if (a == "--web") web = argv[i + 1];
    }
    if (ostreld.empty() || web.empty()) {
        std::fprintf(stderr, "usage: bench_web_fader --ostreld PATH --web DIR\n");
        return 2;
    }
    devsim::DeviceSim device;
    devsim::NetDevice net(device);
    if (!net.Start()) return 1;
    const unsigned short port = FreePort();
    auto daemon =
        bench::Spawn({ostreld, "--net", "127.0.0.1:" + std::to_string(net.TcpPort()), "--name",
                      "hall", "--listen", "127.0.0.1:" + std::to_string(port), "--web", web});
    if (!daemon) return 1;
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (Get(port, "/api/v1/devices/hall").find("\"online\":true") == std::string::npos) {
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
    const double ms = Median(times);
    std::printf(
        "goal|web remote: a fader's last move to the processor's acknowledgement (median of %zu "
        "drags)|%.1f ms|<= 50 ms|%.3g\n",
        times.size(), ms, ms / 50);
    return times.empty() ? 1 : 0;
}
