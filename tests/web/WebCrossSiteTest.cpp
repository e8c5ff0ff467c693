// Another web site open in the same browser as the web remote: a page served
// from another origin (a loopback port of its own) tries what a page can do
// against `ostreld` - fetch, simple and not, forms posted, a WebSocket - and
// nothing reaches the processor, with or without a token (the page knowing
// it, even). The same page from an origin given with --allow-origin does
// reach it, which shows the refusals are the service's and not the browser's
// or the test's.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "CliRig.h"
#include "LCmd.h"
#include "ServiceProcess.h"
#include "WebDriver.h"
#include "WebPageRig.h"

namespace web_cross_site_test {

using clitest::Medium;
using clitest::Sim;
using webtest::Browser;
using Json = nlohmann::json;

constexpr const char* kToken = "Zq3_x9-kLm0PqRsTuV12";

// The other site's page: the ostreld port (and a token) in its query; each
// try's outcome in window.results once all are done.
constexpr const char* kPage = R"html(<!doctype html>
<meta charset="utf-8"><title>elsewhere</title>
<iframe name="one"></iframe><iframe name="two"></iframe>
<form id="plain" method="post" enctype="text/plain" target="one">
  <input name='{"name":"Owned","x":"' value='"}'></form>
<form id="encoded" method="post" target="two"><input name="x" value="1"></form>
<script>
const q = new URLSearchParams(location.search);
const port = q.get('port');
const token = q.get('token') || '';
const dev = 'http://127.0.0.1:' + port + '/api/v1/devices/0';
const results = {};
window.tried = results;  // what is done so far, for a test that waits too long
// Each try has 20 s: one that hangs is told, not waited for.
async function attempt(name, fn) {
  const limit = new Promise((resolve) => setTimeout(() => resolve('no end in 20 s'), 20000));
  try { results[name] = await Promise.race([fn(), limit]); } catch (e) { results[name] = 'error ' + e.name; }
}
function post(form, action) {
  return new Promise((resolve) => {
    const frame = document.querySelector('iframe[name="' + form.target + '"]');
    frame.onload = () => resolve('sent');
    form.action = action;
    form.submit();
    setTimeout(() => resolve('no load'), 20000);
  });
}
(async () => {
  const json = { 'Content-Type': 'application/json' };
  if (token) json.Authorization = 'Bearer ' + token;
  // Simple requests: sent without asking first, their answers opaque.
  await attempt('simple recall', () => fetch(dev + '/presets/3/recall',
      { method: 'POST', mode: 'no-cors' }).then((r) => r.type));
  await attempt('simple text store', () => fetch(dev + '/presets/4/store',
      { method: 'POST', mode: 'no-cors', headers: { 'Content-Type': 'text/plain' },
        body: JSON.stringify({ name: 'Owned' }) }).then((r) => r.type));
  // Not simple: the browser asks first, and sends nothing unless allowed.
  await attempt('patch', () => fetch(dev + '/settings', { method: 'PATCH', headers: json,
      body: JSON.stringify({ 'out.1.mute': 'on' }) }).then((r) => 'status ' + r.status));
  await attempt('json store', () => fetch(dev + '/presets/4/store', { method: 'POST',
      headers: json, body: JSON.stringify({ name: 'Owned' }) }).then((r) => 'status ' + r.status));
  // Forms, posted into frames.
  await attempt('text form', () => post(document.getElementById('plain'), dev + '/presets/4/store'));
  await attempt('encoded form', () => post(document.getElementById('encoded'), dev + '/presets/3/recall'));
  // The event stream, which could set the level rate.
  await attempt('websocket', () => new Promise((resolve) => {
    const protocols = ['ostrel.v1'];
    if (token) protocols.push('bearer.' + token);
    const ws = new WebSocket('ws://127.0.0.1:' + port + '/api/v1/devices/0/events', protocols);
    ws.onopen = () => { ws.send(JSON.stringify({ levels: 20 })); resolve('open'); };
    ws.onerror = () => resolve('refused');
  }));
  window.results = results;
})();
</script>
)html";

// A web site of another origin: the page above at / of a loopback port of
// its own, each request on a connection of its own.
class OtherSite {
  public:
    OtherSite() {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listen_, 16) != 0 ||
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~OtherSite() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (std::thread& t : answering_) t.join();
        ::close(listen_);
    }
    unsigned short Port() const { return port_; }

  private:
    void Serve() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            // A connection the browser opens ahead and leaves idle keeps
            // no other waiting.
            answering_.emplace_back([this, fd] { Answer(fd); });
        }
    }

    // Answers the request once it is whole. A connection the browser opened
    // ahead and left idle is waited on for as long as the site stands, and
    // closed unanswered: an answer to no request would be taken as the
    // answer to the next one the browser sends on it (a page that never
    // ran, on a loaded machine that starts the next service slowly).
    void Answer(int fd) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && !stop_) {
            pollfd r{fd, POLLIN, 0};
            if (::poll(&r, 1, 100) <= 0) continue;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        if (request.find("\r\n\r\n") == std::string::npos) {
            ::close(fd);
            return;
        }
        const bool page = request.rfind("GET / ", 0) == 0 || request.rfind("GET /?", 0) == 0;
        const std::string body = page ? kPage : "not here";
        const std::string answer =
            std::string(page ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
            "Content-Type: " + (page ? "text/html; charset=utf-8" : "text/plain") +
            "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
            body;
        ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(fd);
    }

    int listen_ = -1;
    std::vector<std::thread> answering_;
    unsigned short port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class WebCrossSite : public testing::Test {
  protected:
    void SetUp() override {
        if (webtest::OstreldPath().empty()) GTEST_SKIP() << "no ostreld in this build";
        ASSERT_NE(site.Port(), 0);
        ASSERT_EQ(browser.StartError(), "");
    }
    // The other site's page against the daemon, until it has tried all.
    Json Attack(const webtest::ServiceProcess& daemon, const std::string& token = "") {
        browser.Navigate("http://127.0.0.1:" + std::to_string(site.Port()) + "/?port=" +
                         std::to_string(daemon.Port()) + (token.empty() ? "" : "&token=" + token));
        if (!browser.WaitFor("return !!window.results;", std::chrono::seconds(90))) {
            ADD_FAILURE()
                << "the page did not end its tries; done so far: "
                << browser.Execute("return [location.href, window.tried || null];").dump();
            return Json::object();
        }
        return browser.Execute("return window.results;");
    }
    std::vector<std::string> Origin() const {
        return {"--allow-origin", "http://127.0.0.1:" + std::to_string(site.Port())};
    }

    OtherSite site;
    Browser browser;
};

TEST_F(WebCrossSite, NothingReachesTheProcessorTokenOrNot) {
    clitest::TempDir dir;
    clitest::WriteText(dir.Path("token"), std::string(kToken) + "\n");
    ::chmod(dir.Path("token").c_str(), 0600);
    Sim open(Medium::Net), tokened(Medium::Net);
    // No looks at an idle processor: whatever reaches it is the page's.
    webtest::ServiceProcess plain({open.Link(), "--look-every", "0"});
    webtest::ServiceProcess guarded(
        {tokened.Link(), "--token-file", dir.Path("token"), "--look-every", "0"});
    ASSERT_TRUE(plain.AwaitOnline("0")) << plain.Err();
    ASSERT_TRUE(guarded.AwaitOnline("0", kToken)) << guarded.Err();
    struct Case {
        Sim& sim;
        webtest::ServiceProcess& daemon;
        std::string token;  // the page knows it
    } cases[] = {{open, plain, ""}, {tokened, guarded, kToken}};
    for (const Case& c : cases) {
        const auto before = c.sim.Journal();
        const Json results = Attack(c.daemon, c.token);
        // Each try went out: the simple ones and the forms were answered
        // (opaquely to the page), the others stopped at the browser's question.
        EXPECT_EQ(results.value("simple recall", ""), "opaque") << results.dump();
        EXPECT_EQ(results.value("simple text store", ""), "opaque") << results.dump();
        EXPECT_EQ(results.value("patch", ""), "error TypeError") << results.dump();
        EXPECT_EQ(results.value("json store", ""), "error TypeError") << results.dump();
        EXPECT_EQ(results.value("text form", ""), "sent") << results.dump();
        EXPECT_EQ(results.value("encoded form", ""), "sent") << results.dump();
        EXPECT_EQ(results.value("websocket", ""), "refused") << results.dump();
        // And none of it reached the processor.
        EXPECT_EQ(c.sim.Journal(), before) << c.token;
        EXPECT_EQ(c.sim.Count(mcs::RecallPreset), 0);
        EXPECT_EQ(c.sim.Count(mcs::StorePreset), 0);
    }

    // The same page from an origin the service was told to take: what it
    // sends as JSON goes (a form's body, unasked, still does not).
    Sim allowed(Medium::Net);
    std::vector<std::string> args{allowed.Link()};
    for (const std::string& a : Origin()) args.push_back(a);
    webtest::ServiceProcess taking(args);
    ASSERT_TRUE(taking.AwaitOnline("0")) << taking.Err();
    const Json results = Attack(taking);
    EXPECT_EQ(results.value("patch", ""), "status 200") << results.dump();
    EXPECT_EQ(results.value("json store", ""), "status 200") << results.dump();
    EXPECT_EQ(results.value("websocket", ""), "open") << results.dump();
    EXPECT_EQ(allowed.Count(mcs::StorePreset), 1);
    // The recall without a body is the allowed page's; the form's was refused.
    EXPECT_EQ(allowed.Count(mcs::RecallPreset), 1);
}

}  // namespace web_cross_site_test
