#pragma once
// A small WebDriver client for the web remote's tests: it starts Debian's
// chromedriver as a child (in a process group of its own, so that nothing of
// the browser outlives the test), opens a session of headless chromium with a
// fresh profile, and speaks the W3C protocol over loopback HTTP (Boost.Beast,
// JSON by nlohmann-json). What the W3C protocol lacks (the system's colour
// scheme, the viewport of a phone, a screenshot of the whole page) goes to the
// browser's DevTools protocol through chromedriver's own command for it.

#include <sys/types.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace webtest {

using Json = nlohmann::json;

struct BrowserOptions {
    // Accept-Language and the browser's own language: "en-US", "zh-CN".
    std::string language = "en-US";
    int width = 1280;
    int height = 800;
};

// A WebDriver error, with the command that met it.
struct WebDriverError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Browser {
  public:
    explicit Browser(const BrowserOptions& options = {});
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // Empty when the browser came up; else why not.
    const std::string& StartError() const { return startError_; }

    void Navigate(const std::string& url);
    // Runs the script's body (`return ...;`) with `arguments`, returns its value.
    Json Execute(const std::string& script, const Json& args = Json::array());
    // Polls the script until it returns true (or a truthy value), and ends as
    // soon as it does. False once a whole `limit` passed in which no request
    // of the page to its server finished: a browser on a loaded machine loads
    // slowly, not never, so a wait goes on while the page still gets answers,
    // up to kWaitRounds limits (a page that keeps asking is given up on then).
    static constexpr int kWaitRounds = 6;
    bool WaitFor(const std::string& script,
                 std::chrono::milliseconds limit = std::chrono::seconds(10),
                 const Json& args = Json::array());

    // The element reference of the first match of a CSS selector; nullopt if none.
    std::optional<std::string> Find(const std::string& css);
    void Click(const std::string& element);
    void SendKeys(const std::string& element, const std::string& text);
    // W3C actions (a list of input sources); then releases them.
    void Actions(const Json& sources);
    // The element's box in CSS pixels: x, y, width, height.
    Json Rect(const std::string& element);

    // The console's entries since the last call: {level, message} objects.
    std::vector<Json> ConsoleEntries();
    // A DevTools command (Emulation.setEmulatedMedia, ...).
    Json Cdp(const std::string& command, const Json& params = Json::object());
    // The viewport's size in CSS pixels as a phone or a desktop has it.
    void SetViewport(int width, int height, bool mobile);
    void SetColourScheme(const std::string& scheme);  // "light" or "dark"
    // A PNG of the viewport, written to the file.
    void Screenshot(const std::string& path);

    // Opens a new tab and makes it the current one, so that the page's tab is
    // hidden; SwitchTo goes back.
    std::string NewTab();
    std::string CurrentTab();
    void SwitchTo(const std::string& handle);

  private:
    // How many requests the page has finished since the last call. The
    // browser's resource timings are cleared at each call, so that their
    // buffer never fills and stops counting.
    std::size_t RequestsSinceLastLook();
    Json Command(const std::string& method, const std::string& path, const Json& body = nullptr);
    Json Http(const std::string& method, const std::string& target, const Json& body);
    std::string Session(const std::string& path) const;

    pid_t driver_ = -1;
    unsigned short port_ = 0;
    std::string profile_;
    std::string session_;
    std::string startError_;
};

}  // namespace webtest
