/*
 * Runs a W3C WebDriver client for tests over loopback HTTP. The constructor forks chromedriver
 * into its own process group, polls its status endpoint until it is ready, then opens a headless
 * chromium session with a fresh temporary profile. Every later call goes from a public method
 * through Command, which needs a session, to Http, which sends JSON and turns any non-200 answer
 * into a WebDriverError. DevTools commands take the same path through chromedriver's CDP endpoint.
 * The destructor ends the session, stops the whole process group and removes the profile folder.
 */
#include "WebDriver.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/beast/core/detail/base64.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "HttpExchange.h"

namespace webtest {

namespace {

namespace beast = boost::beast;

// The key under which the W3C protocol wraps an element reference in JSON; Find unwraps it.
constexpr const char* kElementKey = "element-6066-11e4-a52e-4f735466cecf";

std::string FromEnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// The browser itself, not Debian's wrapper script, which reads the machine's
// /etc/chromium.d and may add flags of its own.
std::string ChromiumPath() {
    // An explicit browser path is taken only when the variable is set and not empty.
    if (const char* v = std::getenv("OSTREL_CHROMIUM"); v && *v) return v;
    return std::filesystem::exists("/usr/lib/chromium/chromium") ? "/usr/lib/chromium/chromium"
                                                                 : "/usr/bin/chromium";
}

// Binding to port 0 lets the kernel choose a free loopback port, which getsockname reports. The
// socket is closed before chromedriver binds the port itself. If bind or getsockname fails, the
// result is 0.
unsigned short FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    unsigned short port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

std::string MakeProfile() {
    std::string t = (std::filesystem::temp_directory_path() / "ostrel-browser-XXXXXX").string();
    // mkdtemp fills in the X's of the buffer in place. On failure the empty result is what the
    // constructor treats as "no profile".
    return ::mkdtemp(t.data()) ? t : std::string();
}

}  // namespace

// Each early return leaves session_ empty and startError_ set. Command then throws with that
// reason rather than talking to a half-started driver.
Browser::Browser(const BrowserOptions& options) {
    profile_ = MakeProfile();
    if (profile_.empty()) {
        startError_ = "no temporary folder for the browser's profile";
        return;
    }
    port_ = FreeLoopbackPort();
    const std::string driver = FromEnvOr("OSTREL_CHROMEDRIVER", "/usr/bin/chromedriver");
    const std::string portArg = "--port=" + std::to_string(port_);
    const std::string logArg = "--log-path=" + profile_ + "/chromedriver.log";
    driver_ = ::fork();
    // The child process runs from here. It takes a group of its own, so that kill(-driver_) later
    // also reaches the chromium processes the driver starts. Its standard streams go to /dev/null,
    // and 127 reports a failed exec.
    if (driver_ == 0) {
        ::setpgid(0, 0);
        // The driver ends with the test, however the test ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(driver.c_str(), driver.c_str(), portArg.c_str(), logArg.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (driver_ < 0) {
        startError_ = "fork failed";
        return;
    }
    ::setpgid(driver_, driver_);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls every 50 ms for up to 30 s. Connection errors while the driver is not yet listening
    // are swallowed. waitpid separates a driver that died, reported with its raw wait status, from
    // one that is only slow.
    for (;;) {
        try {
            const Json status = Http("GET", "/status", nullptr);
            if (status["value"].value("ready", false)) break;
        } catch (const std::exception&) {
        }
        int st = 0;
        if (::waitpid(driver_, &st, WNOHANG) == driver_) {
            driver_ = -1;
            startError_ = driver + " ended at its start (status " + std::to_string(st) + ")";
            return;
        }
        if (std::chrono::steady_clock::now() > until) {
            startError_ = "chromedriver did not come up";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // --no-sandbox: the tests run as root in CI, where chromium refuses its
    // sandbox, and as a user inside a user namespace, where it cannot make
    // one; the page is the project's own, on loopback.
    Json args = Json::array(
        {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--disable-default-apps", "--disable-extensions", "--hide-scrollbars",
         "--force-device-scale-factor=1", "--user-data-dir=" + profile_ + "/profile",
         "--lang=" + options.language,
         "--window-size=" + std::to_string(options.width) + "," + std::to_string(options.height)});
    // An implicit wait of 0 makes Find answer at once instead of waiting for elements to appear.
    // The script and page-load timeouts are 60 s and 90 s. The logging preference is what lets
    // ConsoleEntries read the console.
    Json caps = {{"browserName", "chrome"},
                 {"timeouts", {{"script", 60000}, {"pageLoad", 90000}, {"implicit", 0}}},
                 {"goog:loggingPrefs", {{"browser", "ALL"}}},
                 {"goog:chromeOptions",
                  {{"binary", ChromiumPath()},
                   {"args", args},
                   {"prefs", {{"intl.accept_languages", options.language}}}}}};
    try {
        const Json answer =
            Http("POST", "/session", Json{{"capabilities", {{"alwaysMatch", caps}}}});
        session_ = answer["value"].value("sessionId", "");
        if (session_.empty()) startError_ = "no session: " + answer.dump();
    } catch (const std::exception& e) {
        startError_ = std::string("no session: ") + e.what();
    }
    // The last line of chromedriver's log usually names why the session failed, so it is appended
    // to the error.
    if (session_.empty()) {
        std::ifstream log(profile_ + "/chromedriver.log");
        std::string line, tail;
        while (std::getline(log, line)) tail = line;
        startError_ += " (chromedriver: " + tail + ")";
        return;
    }
    // The viewport is set through DevTools so that the page sees exactly width×height CSS pixels,
    // not a window size minus the browser's chrome.
    SetViewport(options.width, options.height, false);
}

Browser::~Browser() {
    // The session is deleted while the driver still runs, so chromedriver can close the browser
    // itself first.
    if (!session_.empty()) {
        try {
            Http("DELETE", "/session/" + session_, nullptr);
        } catch (const std::exception&) {
        }
    }
    // Sends SIGTERM to the group, then polls every 20 ms for up to 5 s before forcing SIGKILL and
    // reaping the driver.
    if (driver_ > 0) {
        ::kill(-driver_, SIGTERM);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int st = 0;
        while (::waitpid(driver_, &st, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(-driver_, SIGKILL);
                ::waitpid(driver_, &st, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Whatever of the browser is left in the group.
        ::kill(-driver_, SIGKILL);
    }
    std::error_code ec;
    if (!profile_.empty()) std::filesystem::remove_all(profile_, ec);
}

// A null body is sent as an empty body. An empty reply parses as {}, while malformed JSON makes
// Json::parse throw.
Json Browser::Http(const std::string& method, const std::string& target, const Json& body) {
    testhttp::Request request{method,
                              target,
                              body.is_null() ? std::string() : body.dump(),
                              {{"Content-Type", "application/json; charset=utf-8"}}};
    const testhttp::Answer reply = testhttp::Exchange(port_, request);
    // Exchange reports status 0 when no HTTP answer came at all.
    if (reply.status == 0) throw WebDriverError(method + " " + target + ": no answer");
    const std::string& text = reply.body;
    Json answer = text.empty() ? Json::object() : Json::parse(text);
    if (reply.status != 200) {
        const Json value = answer.value("value", Json::object());
        throw WebDriverError(method + " " + target + ": " + value.value("error", "?") + ": " +
                             value.value("message", text).substr(0, 600));
    }
    return answer;
}

std::string Browser::Session(const std::string& path) const {
    return "/session/" + session_ + path;
}

// Every session command returns only the "value" member of the answer.
Json Browser::Command(const std::string& method, const std::string& path, const Json& body) {
    if (session_.empty()) throw WebDriverError("no browser: " + startError_);
    return Http(method, Session(path), body)["value"];
}

void Browser::Navigate(const std::string& url) {
    Command("POST", "/url", {{"url", url}});
}

Json Browser::Execute(const std::string& script, const Json& args) {
    return Command("POST", "/execute/sync", {{"script", script}, {"args", args}});
}

std::size_t Browser::RequestsSinceLastLook() {
    const Json n = Execute(
        "const n = performance.getEntriesByType('resource').length;"
        "performance.clearResourceTimings();"
        "return n;");
    // Anything other than an unsigned number counts as 0 requests.
    return n.is_number_unsigned() ? n.get<std::size_t>() : 0;
}

bool Browser::WaitFor(const std::string& script, std::chrono::milliseconds limit,
                      const Json& args) {
    // Clearing the counter first means only requests finished during the wait count as progress.
    RequestsSinceLastLook();  // what the page asked before the wait is no progress of it
    for (int round = 0; round < kWaitRounds; ++round) {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const Json v = Execute(script, args);
            // A boolean counts as itself. Any other non-null value counts as true, including 0 and
            // an empty string.
            if (v.is_boolean() ? v.get<bool>() : !v.is_null()) return true;
            if (std::chrono::steady_clock::now() > until) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        // Another round starts only if the page finished a request during the last one. With the
        // 10 s default and 6 rounds, a page that keeps loading may be waited on for up to 60 s.
        if (RequestsSinceLastLook() == 0) return false;
    }
    return false;
}

std::optional<std::string> Browser::Find(const std::string& css) {
    const Json found = Command("POST", "/elements", {{"using", "css selector"}, {"value", css}});
    // The query returns every match; only the first reference is kept.
    if (found.empty()) return std::nullopt;
    return found[0][kElementKey].get<std::string>();
}

void Browser::Click(const std::string& element) {
    Command("POST", "/element/" + element + "/click", Json::object());
}

void Browser::SendKeys(const std::string& element, const std::string& text) {
    Command("POST", "/element/" + element + "/value", {{"text", text}});
}

void Browser::Actions(const Json& sources) {
    Command("POST", "/actions", {{"actions", sources}});
    // Releasing the input state lifts any button or key the sequence left pressed before the next
    // test action.
    Command("DELETE", "/actions");
}

Json Browser::Rect(const std::string& element) {
    return Command("GET", "/element/" + element + "/rect");
}

std::vector<Json> Browser::ConsoleEntries() {
    const Json entries = Command("POST", "/se/log", {{"type", "browser"}});
    return std::vector<Json>(entries.begin(), entries.end());
}

Json Browser::Cdp(const std::string& command, const Json& params) {
    return Command("POST", "/goog/cdp/execute", {{"cmd", command}, {"params", params}});
}

void Browser::SetViewport(int width, int height, bool mobile) {
    Cdp("Emulation.setDeviceMetricsOverride",
        {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", mobile}});
    if (mobile)
        Cdp("Emulation.setTouchEmulationEnabled", {{"enabled", true}, {"maxTouchPoints", 5}});
}

void Browser::SetColourScheme(const std::string& scheme) {
    Cdp("Emulation.setEmulatedMedia",
        {{"features", Json::array({{{"name", "prefers-color-scheme"}, {"value", scheme}}})}});
}

void Browser::Screenshot(const std::string& path) {
    const std::string data = Command("GET", "/screenshot").get<std::string>();
    // decoded_size gives an upper bound, so the string is shrunk to the bytes actually decoded.
    std::string png(beast::detail::base64::decoded_size(data.size()), '\0');
    const auto used = beast::detail::base64::decode(png.data(), data.data(), data.size());
    png.resize(used.first);
    std::ofstream(path, std::ios::binary) << png;
}

std::string Browser::NewTab() {
    const Json tab = Command("POST", "/window/new", {{"type", "tab"}});
    // If the answer has no handle, the empty string is passed on to SwitchTo.
    const std::string handle = tab.value("handle", "");
    SwitchTo(handle);
    return handle;
}

std::string Browser::CurrentTab() {
    return Command("GET", "/window").get<std::string>();
}

void Browser::SwitchTo(const std::string& handle) {
    Command("POST", "/window", {{"handle", handle}});
}

}  // namespace webtest
