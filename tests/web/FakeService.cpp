/*
 * Runs a small HTTP and WebSocket server for the web tests on a loopback port chosen by the
 * system. The constructor binds and starts an accept thread, and each accepted connection then
 * gets its own thread running Serve. Serve sends /api/ targets to Answer, which works on a model
 * of devices with settings, presets and curves, and serves other targets as files from the web
 * directory. WebSocket upgrades become event streams that empty a per-client outbox. One mutex
 * guards the devices, recorded calls, client messages, sockets and the stopping and silent flags.
 * Test-side setters change devices and queue events, and the destructor stops and joins every
 * thread.
 */
#include "FakeService.h"

#include <boost/asio/ip/address.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace webtest {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

const char* const kInputs[] = {"in.A", "in.B", "in.C", "in.D"};

// Returns in.A to in.D, then out.1 to out.8: twelve ids. FullAccess and DefaultDevice both loop
// over this list, so the access list and the settings keys name the same channels.
std::vector<std::string> ChannelIds() {
    std::vector<std::string> ids(std::begin(kInputs), std::end(kInputs));
    for (int n = 1; n <= 8; ++n) ids.push_back("out." + std::to_string(n));
    return ids;
}

// %XX of a path's segment; the test's own names only.
std::string Unescaped(const std::string& s) {
    std::string out;
    for (std::size_t k = 0; k < s.size(); ++k) {
        // Only a '%' with two characters after it is decoded; one nearer the end is copied as it
        // is. For "a%20b", k=1 reads "20" as 32 (a space), then k jumps past the pair to 'b'.
        if (s[k] == '%' && k + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(k + 1, 2), nullptr, 16));
            k += 2;
        } else {
            out += s[k];
        }
    }
    return out;
}

// Chooses by extension only; any other extension is sent as application/octet-stream.
std::string MimeOf(const std::filesystem::path& path) {
    const std::string ext = path.extension().string();
    if (ext == ".html") return "text/html; charset=utf-8";
    if (ext == ".js") return "text/javascript; charset=utf-8";
    if (ext == ".css") return "text/css; charset=utf-8";
    if (ext == ".json") return "application/json; charset=utf-8";
    if (ext == ".svg") return "image/svg+xml";
    return "application/octet-stream";
}

// An access set by the test wins. Otherwise FullAccess follows the online flag, so an offline
// device with no access set reports an empty edit list.
Json AccessOf(const FakeDevice& d) {
    return d.access ? *d.access : FullAccess(d.online);
}

// One device's snapshot, shared by the device list, the single-device GET and the WebSocket hello;
// index is its position in devices_. "preset" stays null when the current number has no stored
// entry, and "lastSeen" is null when empty.
Json DeviceJson(const FakeDevice& d, int index) {
    Json preset = nullptr;
    // If several stored entries carry the current number, the last one gives the name.
    for (const auto& [n, name] : d.presets)
        if (n == d.preset) preset = {{"number", n}, {"name", name}};
    return {{"index", index},
            {"name", d.name},
            {"link", "net:127.0.0.1:9761"},
            {"identity", "Ostrel V010 (fake)"},
            {"online", d.online},
            {"lastSeen", d.lastSeen.empty() ? Json(nullptr) : Json(d.lastSeen)},
            {"lock", {{"machine", d.machineLock}, {"panel", d.panelLock}}},
            {"preset", preset},
            {"access", AccessOf(d)}};
}

// Sets the caller's status through the reference and returns the error body for the caller to
// dump.
Json Error(int& status, int code, const std::string& error, const std::string& detail) {
    status = code;
    return {{"error", error}, {"detail", detail}};
}

// With no body given, a generic "refused" error goes out with the test's status; otherwise the
// test's body is sent unchanged with that status.
Json Refusal(const FakeDevice& d, int& status) {
    if (d.refusal.is_null()) return Error(status, d.refuse, "refused", "as the test asked");
    status = d.refuse;
    return d.refusal;
}

// "-3dB", "-3.5", "1dB" -> "-3.0dB", "+1.0dB" as the service prints them; empty if no gain.
std::string GainValue(const std::string& text) {
    double db = 0;
    char rest[8] = {};
    // Reads a number, then up to seven non-blank characters. No leading number gives empty. "3 dB"
    // also passes, because %7s skips the blank before "dB".
    if (std::sscanf(text.c_str(), "%lf%7s", &db, rest) < 1) return "";
    const std::string unit = rest;
    if (!unit.empty() && unit != "dB" && unit != "db") return "";
    // Only -60 to +12 dB inclusive is kept. "13dB" gives empty, which a PATCH reports as "not a
    // gain".
    if (db < -60 || db > 12) return "";
    char out[16];
    std::snprintf(out, sizeof out, "%+.1fdB", db);
    std::string s = out;
    // "%+.1f" prints a small negative value such as -0.02 as "-0.0dB". Mapping it to "+0.0dB"
    // makes it match the default gain.
    return s == "-0.0dB" ? "+0.0dB" : s;
}

}  // namespace

// The edit list gets four fields per channel (48 entries) only when online. Presets 1 to 30 and
// the channel list are always present; recall and store follow online.
Json FullAccess(bool online) {
    Json edit = Json::array(), presets = Json::array(), channels = Json::array();
    for (const std::string& c : ChannelIds()) {
        if (online)
            for (const char* f : {"gain", "mute", "polarity", "source"})
                edit.push_back(c + "." + f);
        channels.push_back({{"channel", c}, {"name", nullptr}, {"gainMax", nullptr}});
    }
    for (int n = 1; n <= 30; ++n) presets.push_back(n);
    return {{"role", "installer"},  {"why", online ? Json(nullptr) : Json("offline")},
            {"recall", online},     {"store", online},
            {"edit", edit},         {"presets", presets},
            {"channels", channels}, {"names", {{"codePage", 1252}, {"presetBytes", 14}}}};
}

// Settings keys are "<channel>.<field>". The PATCH route refuses any key not made here, so a new
// setting must be added here to be editable.
FakeDevice DefaultDevice(const std::string& name) {
    FakeDevice d;
    d.name = name;
    for (const std::string& c : ChannelIds()) {
        d.settings[c + ".name"] = "";
        d.settings[c + ".gain"] = "+0.0dB";
        d.settings[c + ".mute"] = "off";
        d.settings[c + ".polarity"] = "Normal";
        d.settings[c + ".source"] = "own";
    }
    d.presets = {{1, "Speech"}, {2, "Band night"}, {5, "Quiet"}};
    return d;
}

// One WebSocket client: the device its URL named, and the event texts waiting for it. Writers
// append under mutex_; the client's loop in Serve swaps the deque out and sends it.
struct FakeService::Socket {
    std::string device;
    std::deque<std::string> outbox;
};

// Port 0 lets the system pick a free port, read back below. acceptor_ uses io_, which is declared
// before it and so is built first.
FakeService::FakeService(std::vector<FakeDevice> devices, std::filesystem::path webDir,
                         std::string token)
    : web_(std::move(webDir)),
      token_(std::move(token)),
      acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
      devices_(std::move(devices)) {
    port_ = acceptor_.local_endpoint().port();
    // Started in the body, so every member, devices_ included, is built before Accept runs.
    acceptThread_ = std::thread([this] { Accept(); });
}

FakeService::~FakeService() {
    {
        std::lock_guard lock(mutex_);
        // Set under mutex_ because Accept and the stream loops read stopping_ under the same lock.
        stopping_ = true;
    }
    // A connect wakes the blocking accept, which then sees the stop (closing
    // the acceptor would not wake it).
    beast::error_code ec;
    {
        tcp::socket poke(io_);
        // The connection's error is ignored. Accept returns on seeing stopping_ without keeping
        // the accepted socket, and poke is closed when this scope ends after the join.
        poke.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ec);
        acceptThread_.join();
    }
    acceptor_.close(ec);
    {
        std::lock_guard lock(mutex_);
        // Shutting down each held connection makes the blocked reads in Serve fail, so those
        // threads return. The stream loops also see stopping_ on their next pass.
        for (auto& s : open_) s->shutdown(tcp::socket::shutdown_both, ec);
    }
    // Joined outside the lock, because the Serve threads take mutex_ on their way out.
    for (auto& t : sessions_) t.join();
}

std::string FakeService::Url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void FakeService::Accept() {
    for (;;) {
        auto socket = std::make_shared<tcp::socket>(io_);
        beast::error_code ec;
        acceptor_.accept(*socket, ec);
        // The lock covers both the stop check and registration, so a connection accepted after the
        // stop is never handed to a thread.
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        if (ec) continue;
        // While not answering, a new connection is closed before anything is read from it.
        if (silent_) {
            socket->close(ec);
            continue;
        }
        open_.push_back(socket);
        // One thread per connection. Sockets and threads are removed only by the destructor, so
        // they build up over a test.
        sessions_.emplace_back([this, socket] { Serve(socket); });
    }
}

void FakeService::Record(Call call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    changed_.notify_all();
}

// Returns a copy, so callers can go through it without holding mutex_.
std::vector<Call> FakeService::Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Moves matches out of the copy from Calls(). The prefix is compared with the whole target, query
// included.
std::vector<Call> FakeService::CallsTo(const std::string& method, const std::string& prefix) {
    std::vector<Call> picked;
    for (Call& c : Calls())
        if (c.method == method && c.target.starts_with(prefix)) picked.push_back(std::move(c));
    return picked;
}

std::vector<Json> FakeService::ClientMessages() {
    std::lock_guard lock(mutex_);
    return messages_;
}

// Polls every 10 ms without holding mutex_, so the condition may call Calls or Device, which lock.
// The condition is checked at least once, even with a zero limit.
bool FakeService::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Only clients connected now get the event, and nothing is kept for later ones. Each client's loop
// sends it on its next pass, within about 5 ms.
void FakeService::Push(const std::string& device, const Json& event) {
    std::lock_guard lock(mutex_);
    for (auto& s : sockets_)
        if (s->device == device) s->outbox.push_back(event.dump());
}

void FakeService::SetFromElsewhere(const std::string& device, const std::string& name,
                                   const std::string& value) {
    std::string before;
    {
        std::lock_guard lock(mutex_);
        for (auto& d : devices_)
            if (d.name == device) {
                // operator[] adds an unknown name, so such a name is stored with an empty
                // "before".
                before = d.settings[name];
                d.settings[name] = value;
            }
    }
    // Pushed after the lock is released, because Push locks mutex_ itself and std::mutex cannot be
    // locked twice by one thread.
    Push(device, {{"type", "setting"},
                  {"setting", name},
                  {"value", value},
                  {"before", before},
                  {"source", "forward"}});
}

// Returns a copy; an unknown name gives a default-built device with an empty name.
FakeDevice FakeService::Device(const std::string& name) {
    std::lock_guard lock(mutex_);
    for (auto& d : devices_)
        if (d.name == name) return d;
    return {};
}

void FakeService::SetAccess(const std::string& device, const Json& access) {
    {
        std::lock_guard lock(mutex_);
        for (auto& d : devices_)
            if (d.name == device) d.access = access;
    }
    // Pushed outside the lock for the same reason as in SetFromElsewhere.
    Push(device, {{"type", "access"}, {"access", access}});
}

// No event is sent. Only later PATCH and preset POST routes check refuse, and a status of 0 turns
// it off.
void FakeService::Refuse(const std::string& device, int status, const Json& body) {
    std::lock_guard lock(mutex_);
    for (auto& d : devices_)
        if (d.name == device) {
            d.refuse = status;
            d.refusal = body;
        }
}

void FakeService::SetAnswering(bool answering) {
    std::lock_guard lock(mutex_);
    // Answering again only clears the flag: connections already shut down stay closed, and clients
    // must connect anew.
    silent_ = !answering;
    if (!silent_) return;
    beast::error_code ec;
    for (auto& s : open_) s->shutdown(tcp::socket::shutdown_both, ec);
}

int FakeService::EventClients() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(sockets_.size());
}

std::string FakeService::Answer(const std::string& method, const std::string& target,
                                const std::string& body, int& status, std::string& type) {
    status = 200;
    type = "application/json; charset=utf-8";
    // The query is dropped before the path is split.
    const std::string path = target.substr(0, target.find('?'));
    std::vector<std::string> parts;
    // Starts at 1 to skip the leading slash. "/api/v1/devices/hall/settings" gives api, v1,
    // devices, hall, settings. "/api/v1/devices/" gives four parts, the last empty, which is
    // answered as an unknown processor.
    for (std::size_t at = 1; at <= path.size();) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        parts.push_back(Unescaped(path.substr(at, slash - at)));
        at = slash + 1;
    }
    // parts: api v1 devices {dev} ...
    std::lock_guard lock(mutex_);
    // Only the segment count and the third segment are compared; the first two are not checked.
    // "auth" tells whether a token is required.
    if (parts.size() == 3 && parts[2] == "auth") return Json{{"auth", !token_.empty()}}.dump();
    if (parts.size() == 3 && parts[2] == "devices") {
        Json list = Json::array();
        for (std::size_t k = 0; k < devices_.size(); ++k)
            list.push_back(DeviceJson(devices_[k], int(k)));
        return Json{{"devices", list}}.dump();
    }
    if (parts.size() < 4 || parts[2] != "devices")
        return Error(status, 404, "not found", "no such route").dump();
    FakeDevice* d = nullptr;
    int index = 0;
    for (std::size_t k = 0; k < devices_.size(); ++k)
        if (devices_[k].name == parts[3]) d = &devices_[k], index = int(k);
    if (!d) return Error(status, 404, "unknown processor", parts[3]).dump();
    const std::string what = parts.size() > 4 ? parts[4] : "";
    if (what.empty() && method == "GET") return DeviceJson(*d, index).dump();
    // An offline device still answers its snapshot and every presets route, recall and store
    // included; all other routes get 503.
    if (!d->online && what != "presets")
        return Error(status, 503, "offline", "the processor does not answer").dump();
    if (what == "settings" && method == "GET") return Json{{"settings", d->settings}}.dump();
    if (what == "settings" && method == "PATCH") {
        // Parsed without exceptions: invalid JSON gives a discarded value, which is not an object
        // and so gets 400.
        const Json edits = Json::parse(body, nullptr, false);
        if (!edits.is_object()) return Error(status, 400, "bad json", "not an object").dump();
        // The refusal comes after the JSON check but before any setting is checked.
        if (d->refuse) return Refusal(*d, status).dump();
        Json names = Json::object();
        std::map<std::string, std::string> values;
        // Every name is checked before any is applied, so one bad name or value refuses the whole
        // PATCH with 422 and changes nothing.
        for (const auto& [name, value] : edits.items()) {
            if (!d->settings.contains(name) || !value.is_string()) {
                names[name] = "no such setting";
                continue;
            }
            std::string v = value.get<std::string>();
            // Gains are normalised ("-3" becomes "-3.0dB"); other settings are kept as given.
            if (name.ends_with(".gain")) v = GainValue(v);
            if (v.empty()) names[name] = "not a gain";
            values[name] = v;
        }
        if (!names.empty()) {
            status = 422;
            return Json{{"error", "bad value"}, {"detail", "refused"}, {"names", names}}.dump();
        }
        // Applied in the map's sorted name order. Each change is pushed as a "setting" event with
        // source "api" and the old value, and the reply holds only the stored values.
        Json moved = Json::object();
        for (const auto& [name, v] : values) {
            const std::string before = d->settings[name];
            d->settings[name] = v;
            moved[name] = v;
            for (auto& s : sockets_)
                if (s->device == d->name)
                    s->outbox.push_back(Json{
                        {"type", "setting"},
                        {"setting", name},
                        {"value", v},
                        {"before", before},
                        {"source", "api"}}.dump());
        }
        return Json{{"settings", moved}}.dump();
    }
    // Always lists 30 slots; "stored" and the name come from the device's stored presets.
    if (what == "presets" && parts.size() == 5) {
        Json list = Json::array();
        for (int n = 1; n <= 30; ++n) {
            Json p = {{"number", n}, {"name", ""}, {"stored", false}};
            for (const auto& [m, name] : d->presets)
                if (m == n) p = {{"number", n}, {"name", name}, {"stored", true}};
            list.push_back(p);
        }
        return Json{{"current", d->preset}, {"presets", list}}.dump();
    }
    if (what == "presets" && parts.size() == 7 && method == "POST") {
        // A number that does not parse gives 0.
        const int n = std::atoi(parts[5].c_str());
        if (d->refuse) return Refusal(*d, status).dump();
        if (parts[6] == "recall") {
            // Recall makes any number current, even one with nothing stored, in which case its
            // name is empty. Recall pushes a "preset" event; store pushes none.
            d->preset = n;
            std::string name;
            for (const auto& [m, pn] : d->presets)
                if (m == n) name = pn;
            const Json preset = {{"number", n}, {"name", name}};
            for (auto& s : sockets_)
                if (s->device == d->name)
                    s->outbox.push_back(Json{{"type", "preset"}, {"preset", preset}}.dump());
            return Json{{"preset", preset}}.dump();
        }
        if (parts[6] == "store") {
            const Json b = Json::parse(body, nullptr, false);
            if (!b.is_object() || !b.contains("name") || !b["name"].is_string())
                return Error(status, 400, "bad request", "a name is needed").dump();
            const std::string name = b["name"].get<std::string>();
            // Drops any stored entry with that number, appends the new one and makes it current.
            std::erase_if(d->presets, [n](const auto& p) { return p.first == n; });
            d->presets.emplace_back(n, name);
            d->preset = n;
            return Json{{"preset", {{"number", n}, {"name", name}}}}.dump();
        }
    }
    if (what == "curves" && parts.size() == 6) {
        const auto gain = d->settings.find(parts[5] + ".gain");
        if (gain == d->settings.end())
            return Error(status, 404, "unknown channel", parts[5]).dump();
        // atof reads the leading number of the stored text, so "+1.0dB" gives 1.0.
        const double db = std::atof(gain->second.c_str());
        Json freq = Json::array(), mag = Json::array(), phase = Json::array();
        for (int k = 0; k < 200; ++k) {
            // 200 points spaced logarithmically: k=0 gives 20 Hz, and k=199 gives 20 * 1000 =
            // 20000 Hz.
            const double f = 20.0 * std::pow(1000.0, k / 199.0);
            freq.push_back(f);
            // A gentle low cut, so that the drawing has a shape.
            mag.push_back(db - 10 * std::log10(1 + std::pow(80.0 / f, 4)));
            phase.push_back(0.0);
        }
        return Json{{"channel", parts[5]}, {"freq", freq}, {"magnitude", mag}, {"phase", phase}}
            .dump();
    }
    return Error(status, 404, "not found", "no such route").dump();
}

void FakeService::Serve(std::shared_ptr<tcp::socket> socket) {
    // Kept across requests, so bytes already read past one request on a keep-alive connection
    // serve the next.
    beast::flat_buffer buffer;
    for (;;) {
        http::request<http::string_body> request;
        beast::error_code ec;
        http::read(*socket, buffer, request, ec);
        if (ec) return;
        const std::string target(request.target());
        const std::string authorization(request[http::field::authorization]);
        // With no token set, every request counts as authorised.
        const bool authorised = token_.empty() || authorization == "Bearer " + token_;

        if (websocket::is_upgrade(request)) {
            const std::string offered(request[http::field::sec_websocket_protocol]);
            Record({"WS", target, offered, authorization});
            // A WebSocket client proves its token through the offered subprotocols
            // ("bearer.<token>" somewhere in the header), not through Authorization. The record
            // keeps the offered text in its body field.
            const bool tokenOffered = offered.find("bearer." + token_) != std::string::npos;
            if (!token_.empty() && !tokenOffered) {
                http::response<http::string_body> refused{http::status::unauthorized, 11};
                refused.set(http::field::content_type, "application/json; charset=utf-8");
                refused.body() = R"({"error":"unauthorized","detail":"no token"})";
                refused.prepare_payload();
                http::write(*socket, refused, ec);
                return;
            }
            // /api/v1/devices/{dev}/events
            std::string device = target.substr(std::string("/api/v1/devices/").size());
            // The device is the first segment after the fixed prefix, unescaped, so "hall/events"
            // gives "hall".
            device = Unescaped(device.substr(0, device.find('/')));
            websocket::stream<tcp::socket&> ws(*socket);
            ws.set_option(websocket::stream_base::decorator([](websocket::response_type& r) {
                // The reply always names "ostrel.v1", whatever the client offered.
                r.set(http::field::sec_websocket_protocol, "ostrel.v1");
            }));
            ws.accept(request, ec);
            if (ec) return;
            auto me = std::make_shared<Socket>();
            me->device = device;
            {
                std::lock_guard lock(mutex_);
                // The hello is queued before the client is registered, so it is the first thing
                // sent. A client for an unknown device gets no hello but is still registered.
                for (std::size_t k = 0; k < devices_.size(); ++k)
                    if (devices_[k].name == device)
                        me->outbox.push_back(
                            Json{{"type", "hello"}, {"device", DeviceJson(devices_[k], int(k))}}
                                .dump());
                sockets_.push_back(me);
            }
            // Each pass takes the outbox under the lock and writes outside it, so Push and the
            // setters are never held up by a slow client.
            for (;;) {
                std::deque<std::string> out;
                {
                    std::lock_guard lock(mutex_);
                    if (stopping_ || silent_) break;
                    out.swap(me->outbox);
                }
                for (const std::string& text : out) {
                    ws.text(true);
                    ws.write(asio::buffer(text), ec);
                    if (ec) break;
                }
                if (ec) break;
                // A read is started only when bytes are waiting, so the loop keeps sending queued
                // events instead of blocking on a client that says nothing.
                if (socket->available(ec) > 0) {
                    beast::flat_buffer in;
                    ws.read(in, ec);
                    if (ec) break;
                    // A message that is not JSON is kept as a discarded value.
                    const Json m = Json::parse(beast::buffers_to_string(in.data()), nullptr, false);
                    std::lock_guard lock(mutex_);
                    messages_.push_back(m);
                    changed_.notify_all();
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
            std::lock_guard lock(mutex_);
            // After removal no more events are queued for this client, and the connection ends
            // with the return.
            std::erase(sockets_, me);
            return;
        }

        // Recorded before the token check, so refused calls are listed too.
        Record({std::string(request.method_string()), target, request.body(), authorization});
        http::response<http::string_body> response;
        response.version(11);
        response.keep_alive(request.keep_alive());
        response.set(http::field::cache_control, "no-store");
        response.set("X-Content-Type-Options", "nosniff");
        response.set("Referrer-Policy", "no-referrer");
        response.set("Content-Security-Policy",
                     "default-src 'self'; connect-src 'self'; img-src 'self' data:; style-src "
                     "'self'; script-src 'self'; object-src 'none'; base-uri 'none'; "
                     "frame-ancestors 'none'");
        if (target.starts_with("/api/")) {
            int status = 200;
            std::string type;
            std::string body;
            if (!authorised) {
                status = 401;
                type = "application/json; charset=utf-8";
                body = R"({"error":"unauthorized","detail":"a token is needed"})";
            } else {
                // Only authorised PATCH requests wait. The delay is read from an atomic, so a test
                // may change it while requests run without taking mutex_.
                if (request.method() == http::verb::patch && patchDelayMs_ > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(patchDelayMs_.load()));
                body = Answer(std::string(request.method_string()), target, request.body(), status,
                              type);
            }
            response.result(status);
            response.set(http::field::content_type, type);
            response.body() = body;
        } else {
            std::string path = target.substr(0, target.find('?'));
            if (path == "/") path = "/index.html";
            // substr(1) drops the leading slash, so the path is joined under web_ and does not
            // replace it.
            const std::filesystem::path file = web_ / path.substr(1);
            std::ifstream in(file, std::ios::binary);
            // Any ".." in the path is answered 404, even when the file opened.
            if (path.find("..") != std::string::npos || !in) {
                response.result(http::status::not_found);
                response.set(http::field::content_type, "text/plain");
                response.body() = "not found";
            } else {
                std::ostringstream text;
                text << in.rdbuf();
                response.result(http::status::ok);
                response.set(http::field::content_type, MimeOf(file));
                response.body() = text.str();
            }
        }
        response.prepare_payload();
        http::write(*socket, response, ec);
        // Ends the connection on a write error, or when the client did not ask to keep it open.
        if (ec || !request.keep_alive()) return;
    }
}

}  // namespace webtest
