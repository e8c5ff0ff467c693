// The service's trust boundary as plain functions, in process: the UTF-8,
// Host, Origin and body type checks every request passes, the option lists
// that widen them, and the share of connections each peer may hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LPeerSlots.h"
#include "LRequestChecks.h"

namespace l_request_checks_test {

using namespace ostrel::service;

namespace {

// A request as the checks see it, built to pass by default: a GET of the device list with one Host
// naming the loopback port, no body, no upgrade, reached on 127.0.0.1. Each case changes only what
// it is about.
struct Request {
    std::string method = "GET";
    std::string target = "/api/v1/devices";
    // Fields are kept as a list of pairs, not a map, so a name given twice stays twice and keeps
    // its case. The duplicate Host and Origin cases need this.
    std::vector<std::pair<std::string, std::string>> fields{{"Host", "127.0.0.1:9762"}};
    std::string body;
    bool upgrade = false;
    std::string local = "127.0.0.1";

    // Copies the request into the checks' own form. Fields keep their order, duplicates included.
    RequestFacts Facts() const {
        RequestFacts f;
        f.method = method;
        f.target = target;
        for (const auto& [name, value] : fields) f.fields.emplace_back(name, value);
        f.body = body;
        f.upgrade = upgrade;
        f.localAddress = local;
        return f;
    }
};

// The status CheckRequest refuses with, or 0 when every check passes. Whether the target is the
// API is a starts-with test on "/api/v1", so "/index.html" goes as a web file.
unsigned StatusOf(const Request& r, const TrustOptions& trust = {}) {
    const bool api = r.target.rfind("/api/v1", 0) == 0;
    const auto refused = CheckRequest(r.Facts(), trust, api);
    return refused ? refused->status : 0;
}

// Starts from the defaults and replaces the field list whole. With({}) therefore sends no Host at
// all. The upgrade flag and local address stay as defaulted.
Request With(std::string method, std::string target,
             std::vector<std::pair<std::string, std::string>> fields, std::string body = {}) {
    Request r;
    r.method = std::move(method);
    r.target = std::move(target);
    r.fields = std::move(fields);
    r.body = std::move(body);
    return r;
}

}  // namespace

// CheckUtf8 alone, on the path, query, header values and body. A percent escape counts as the byte
// it stands for, so "%ff" in the path is refused like the raw byte.
TEST(RequestChecks, TextThatIsNoUtf8IsRefusedWhereverItIs) {
    const std::string ff = "\xff";
    struct Case {
        Request request;
        unsigned status;
    } cases[] = {
        {With("GET", "/api/v1/devices/" + ff, {{"Host", "localhost"}}), 400},
        {With("GET", "/api/v1/" + ff, {{"Host", "localhost"}}), 400},
        {With("GET", "/api/v1/devices/%ff/settings", {{"Host", "localhost"}}), 400},
        {With("GET", "/api/v1/devices/0/settings?name=%C0%AF", {{"Host", "localhost"}}), 400},
        {With("GET", "/api/v1/devices/0/settings?name=" + ff, {{"Host", "localhost"}}), 400},
        {With("GET", "/index.html", {{"Host", "localhost"}, {"X-Note", "a" + ff}}), 400},
        {With("PATCH", "/api/v1/devices/0/settings",
              {{"Host", "localhost"}, {"Content-Type", "application/json"}},
              R"({"out.1.gain": ")" + ff + "\"}"),
         400},
        // A surrogate's bytes are no UTF-8 either.
        {With("PUT", "/api/v1/devices/0/show",
              {{"Host", "localhost"}, {"Content-Type", "text/x-ostrel-settings"}},
              "out.1.name=\xed\xa0\x80\n"),
         400},
        // Text of any script is text.
        {With("GET", "/api/v1/devices/0/settings?name=%E9%9F%B3", {{"Host", "localhost"}}), 0},
        {With("POST", "/api/v1/devices/0/presets/3/store",
              {{"Host", "localhost"}, {"Content-Type", "application/json"}},
              R"({"name": "音乐会"})"),
         0},
    };
    // A case's expected status of 0 means the request passes this check.
    for (const Case& c : cases) {
        const auto refused = CheckUtf8(c.request.Facts());
        EXPECT_EQ(refused ? refused->status : 0, c.status) << c.request.target;
        // The reason names where, never the bytes themselves.
        if (refused) {
            // The refusal's detail must not echo the offending byte back into a log or answer.
            EXPECT_EQ(refused->detail.find('\xff'), std::string::npos);
        }
    }
}

// HostAllowed against three sources: the listen address, the canonical --allow-host list and the
// connection's own address. Names compare without case, and a trailing dot is taken. A name must
// match whole, so "localhost.evil.example" is refused. A port must be a valid number, so an empty
// port, 99999 and two ports are all refused.
TEST(RequestChecks, TheHostNamesThisService) {
    TrustOptions trust;
    trust.listenHost = "192.168.1.5";
    std::string error;
    // The list comes back canonical, lower case with the IPv6 address bracketed. That is why
    // "Studio.Local" and "[fd00::5]" match.
    trust.allowHosts = *ParseAllowedHosts("studio.local, fd00::5", error);
    struct Case {
        std::string host;
        std::string local;  // the address the connection came to
        bool allowed;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1:9762", "127.0.0.1", true},
        {"localhost:9762", "127.0.0.1", true},
        {"LocalHost.:9762", "127.0.0.1", true},
        {"[::1]:9762", "::1", true},
        {"[0:0:0:0:0:0:0:1]", "::1", true},
        {"192.168.1.5:9762", "192.168.1.5", true},
        {"Studio.Local:9762", "192.168.1.5", true},
        {"[fd00::5]:9762", "192.168.1.5", true},
        {"evil.example", "127.0.0.1", false},
        {"evil.example:9762", "127.0.0.1", false},
        {"127.0.0.1.evil.example", "127.0.0.1", false},
        {"localhost.evil.example", "127.0.0.1", false},
        {"studio.local.evil.example", "192.168.1.5", false},
        {"127.0.0.2", "127.0.0.1", false},
        {"10.0.0.7", "10.0.0.7", true},  // the address a client reached it by
        {"", "127.0.0.1", false},
        {"127.0.0.1:", "127.0.0.1", false},
        {"127.0.0.1:99999", "127.0.0.1", false},
        {"127.0.0.1:80:80", "127.0.0.1", false},
        {"[::1", "::1", false},
        {"local host", "127.0.0.1", false},
    };
    for (const Case& c : cases) EXPECT_EQ(HostAllowed(c.host, trust, c.local), c.allowed) << c.host;
    // A wildcard listen address is no name: the connection's address is.
    trust.listenHost = "0.0.0.0";
    EXPECT_FALSE(HostAllowed("0.0.0.0", trust, "127.0.0.1"));
    // A Host equal to the address the connection reached is taken.
    EXPECT_TRUE(HostAllowed("192.168.1.9", trust, "192.168.1.9"));

    // In a request: none, or two, is no request; another name is 421.
    EXPECT_EQ(StatusOf(With("GET", "/api/v1/devices", {})), 400u);
    // "Host" and "host" count as two Host fields, since names compare without case (the "HOST"
    // case passes). Two Host fields make a bad request, not a 421.
    EXPECT_EQ(StatusOf(With("GET", "/api/v1/devices", {{"Host", "localhost"}, {"host", "a"}})),
              400u);
    // A foreign name is refused alike for the API and, below, for a web file.
    EXPECT_EQ(StatusOf(With("GET", "/api/v1/devices", {{"Host", "evil.example"}})), 421u);
    EXPECT_EQ(StatusOf(With("GET", "/", {{"Host", "evil.example"}})), 421u);
    EXPECT_EQ(StatusOf(With("GET", "/api/v1/devices", {{"HOST", "localhost"}})), 0u);
}

// JudgeOrigin: an origin is Own when its host and port equal the Host field, under http or https
// in any case. A missing or different port is Foreign, and so is "localhost" for 127.0.0.1. An
// allowed origin must match scheme and port exactly, though its host ignores case.
TEST(RequestChecks, AChangeFromAnotherSitesPageIsRefused) {
    TrustOptions trust;
    std::string error;
    // Parsed to the canonical lower-case form the judgement compares with.
    trust.allowOrigins = *ParseAllowedOrigins("http://panel.example:8080", error);
    const std::string host = "127.0.0.1:9762";
    struct Case {
        std::string origin;
        OriginKind kind;
    } cases[] = {
        {"http://127.0.0.1:9762", OriginKind::Own},
        {"HTTP://127.0.0.1:9762", OriginKind::Own},
        {"https://127.0.0.1:9762", OriginKind::Own},  // behind a proxy that keeps the Host
        {"http://127.0.0.1:9763", OriginKind::Foreign},
        {"http://127.0.0.1", OriginKind::Foreign},
        {"http://localhost:9762", OriginKind::Foreign},
        {"http://evil.example", OriginKind::Foreign},
        {"null", OriginKind::Foreign},
        {"", OriginKind::Foreign},
        {"file://", OriginKind::Foreign},
        {"chrome-extension://abc", OriginKind::Foreign},
        {"http://panel.example:8080", OriginKind::Allowed},
        {"http://Panel.Example:8080", OriginKind::Allowed},
        {"http://panel.example", OriginKind::Foreign},
        {"https://panel.example:8080", OriginKind::Foreign},
    };
    for (const Case& c : cases) EXPECT_EQ(JudgeOrigin(c.origin, host, trust), c.kind) << c.origin;

    // Only a change is held to it: a read from another page is answered, and
    // the browser keeps its answer from that page.
    struct Call {
        // The method decides whether Origin matters: GET and OPTIONS pass from anywhere, while
        // POST, PATCH and DELETE are held to it.
        std::string method;
        // An upgrade to the event stream is held to Origin even as a GET. A foreign page's
        // WebSocket is refused 403.
        bool upgrade;
        // Sent as an Origin field even when empty. An empty Origin is refused, unlike no Origin at
        // all.
        std::string origin;
        unsigned status;
    } calls[] = {
        {"GET", false, "http://evil.example", 0},
        {"OPTIONS", false, "http://evil.example", 0},
        {"POST", false, "http://evil.example", 403},
        {"POST", false, "null", 403},
        {"PATCH", false, "http://127.0.0.1:9763", 403},
        {"DELETE", false, "http://evil.example", 403},
        {"GET", true, "http://evil.example", 403},
        {"GET", true, "http://127.0.0.1:9762", 0},
        {"POST", false, "http://127.0.0.1:9762", 0},
        {"POST", false, "http://panel.example:8080", 0},
        {"POST", false, "", 403},
    };
    // A recall, and the history's undo and redo, change the processor alike.
    for (const char* target :
         {"/api/v1/devices/0/presets/3/recall", "/api/v1/devices/0/undo", "/api/v1/devices/0/redo"})
        for (const Call& c : calls) {
            // Only Host is set here; the upgrade flag and the Origin field are added after.
            Request r = With(c.method, target, {{"Host", host}});
            r.upgrade = c.upgrade;
            r.fields.emplace_back("Origin", c.origin);
            // Every target gets every call, so the three changing routes are judged alike.
            EXPECT_EQ(StatusOf(r, trust), c.status) << c.method << " " << target << " " << c.origin;
        }
    // The history is read from anywhere, as a GET.
    EXPECT_EQ(StatusOf(With("GET", "/api/v1/devices/0/history",
                            {{"Host", host}, {"Origin", "http://evil.example"}}),
                       trust),
              0u);
    // No Origin: curl, a control system; two: no request.
    EXPECT_EQ(StatusOf(With("POST", "/api/v1/devices/0/presets/3/recall", {{"Host", host}})), 0u);
    // Two Origin fields make a bad request (400) before any judgement of their value.
    EXPECT_EQ(StatusOf(With("POST", "/api/v1/devices/0/presets/3/recall",
                            {{"Host", host}, {"Origin", host}, {"Origin", host}})),
              400u);
    // The web files are read alike from anywhere.
    EXPECT_EQ(StatusOf(With("POST", "/index.html", {{"Host", host}, {"Origin", "null"}})), 0u);
}

// CheckContentType takes the path without "/api/v1", the type if any, and the body's length.
// Settings take JSON, with no charset or UTF-8 only. The show and PEQ routes take their own text
// type or octet-stream. Recall, undo and redo take no body: any byte is refused, and so is any
// form type even when empty.
TEST(RequestChecks, ABodyComesWithATypeNoFormSends) {
    const std::string settings = "/devices/0/settings";
    const std::string show = "/devices/0/show";
    const std::string peq = "/devices/0/peq/out.3";
    const std::string recall = "/devices/0/presets/3/recall";
    const std::string undo = "/devices/0/undo";
    const std::string redo = "/devices/0/redo";
    struct Case {
        std::string path;
        std::optional<std::string> type;
        // Only the length is checked here. A bodiless route refuses from one byte on.
        std::size_t body;
        bool taken;
    } cases[] = {
        {settings, "application/json", 10, true},
        {settings, "Application/JSON; charset=UTF-8", 10, true},
        {settings, "application/json; charset=\"utf-8\"", 10, true},
        {settings, "application/json; charset=iso-8859-1", 10, false},
        {settings, "text/plain", 10, false},
        {settings, "text/plain;charset=UTF-8", 10, false},
        {settings, "application/x-www-form-urlencoded", 10, false},
        {settings, "multipart/form-data; boundary=x", 10, false},
        {settings, std::nullopt, 10, false},
        {settings, "", 10, false},
        {settings, "application/merge-patch+json", 10, false},
        {show, "text/x-ostrel-settings", 10, true},
        {show, "application/octet-stream", 10, true},
        {show, "application/json", 10, false},
        {show, "text/plain", 10, false},
        {peq, "text/x-ostrel-filters", 10, true},
        {peq, "application/octet-stream", 10, true},
        {peq, "text/x-ostrel-settings", 10, false},
        {recall, std::nullopt, 0, true},
        {recall, "application/json", 0, true},
        {recall, "text/plain", 0, false},  // a form with no field
        {recall, "application/x-www-form-urlencoded", 0, false},
        {recall, std::nullopt, 1, false},
        {undo, std::nullopt, 0, true},
        {undo, "application/json", 0, true},
        {undo, "text/plain", 0, false},
        {redo, "multipart/form-data; boundary=x", 0, false},
        {redo, std::nullopt, 1, false},
    };
    for (const Case& c : cases) {
        // nullopt stands for no Content-Type field. An empty value is a field that is present, and
        // is refused for settings all the same.
        const auto refused = CheckContentType(
            c.path, c.type ? std::optional<std::string_view>(*c.type) : std::nullopt, c.body);
        EXPECT_EQ(!refused, c.taken) << c.path << " " << c.type.value_or("(none)");
        if (refused) {
            // Every type refusal is 415.
            EXPECT_EQ(refused->status, 415u);
        }
    }
    // Reads carry no body to check.
    EXPECT_EQ(StatusOf(With("GET", "/api/v1/devices", {{"Host", "localhost"}}, "x")), 0u);
    // The field is found through CheckRequest whatever the case of its name. A form type on a
    // recall is refused even with no body.
    EXPECT_EQ(StatusOf(With("POST", "/api/v1/devices/0/presets/3/recall",
                            {{"Host", "localhost"}, {"content-type", "text/plain"}})),
              415u);
}

// A list is split on commas with spaces trimmed and put in lower case. Repeats are dropped, so
// "Studio.Local,studio.local" gives one entry, and a bare IPv6 host is bracketed. Origins keep
// scheme, host and port, in lower case.
TEST(RequestChecks, TheOptionListsAreCheckedAndCanonical) {
    std::string error;
    EXPECT_EQ(*ParseAllowedHosts("Studio.Local,studio.local, 10.0.0.5,[::1],fe80::1", error),
              (std::vector<std::string>{"studio.local", "10.0.0.5", "[::1]", "[fe80::1]"}));
    EXPECT_EQ(*ParseAllowedOrigins("HTTP://Panel.Example:8080,https://[::1]", error),
              (std::vector<std::string>{"http://panel.example:8080", "https://[::1]"}));
    using Parse = std::optional<std::vector<std::string>> (*)(std::string_view, std::string&);
    // Pairs each parser with the option its error must name. Each list after it must be refused.
    struct Bad {
        Parse parse;
        const char* option;
        std::vector<const char*> lists;
    } bad[] = {
        {ParseAllowedHosts,
         "--allow-host",
         {"", "a,,b", "host:80", "http://host", "a b", "[::1]:80"}},
        {ParseAllowedOrigins,
         "--allow-origin",
         {"", "panel.example", "ftp://x", "http://x/path", "null", "http://"}},
    };
    for (const Bad& b : bad)
        for (const char* list : b.lists) {
            // The error string is shared across calls. It is cleared so the find sees only this
            // call's message.
            error.clear();
            EXPECT_FALSE(b.parse(list, error)) << list;
            EXPECT_NE(error.find(b.option), std::string::npos) << list;
        }
}

// From the trace below: LPeerSlots(2, 3) lets a peer hold 2 slots and all peers 3 together. A
// refusal sets `why`.
TEST(PeerSlots, EachPeerHoldsItsShareAndAllTogetherTheLimit) {
    LPeerSlots slots(2, 3);
    LPeerSlots::Refused why = LPeerSlots::Refused::None;
    auto a1 = slots.Take("127.0.0.2", why);
    auto a2 = slots.Take("127.0.0.2", why);
    ASSERT_TRUE(a1 && a2);
    EXPECT_FALSE(slots.Take("127.0.0.2", why));
    EXPECT_EQ(why, LPeerSlots::Refused::Peer);
    auto b1 = slots.Take("127.0.0.3", why);
    ASSERT_TRUE(b1);
    // Three slots are held (two by .2, one by .3). A new peer under its own share is refused for
    // the total.
    EXPECT_FALSE(slots.Take("127.0.0.4", why));
    EXPECT_EQ(why, LPeerSlots::Refused::All);
    // A slot goes with its connection (moved to a WebSocket), and comes back
    // when that ends.
    LPeerSlots::Slot moved = std::move(*a1);
    // Resetting the emptied optional gives nothing back. The slot moved out still holds it.
    a1.reset();
    EXPECT_EQ(slots.Held("127.0.0.2"), 2);
    { LPeerSlots::Slot gone = std::move(moved); }
    EXPECT_EQ(slots.Held("127.0.0.2"), 1);
    EXPECT_EQ(slots.Total(), 2);
    // The slot returned is a temporary destroyed at the end of the statement. The total is back to
    // 2 at once.
    EXPECT_TRUE(slots.Take("127.0.0.4", why));  // taken and given back at once
    b1.reset();
    a2.reset();
    // With every slot gone, both counts return to zero.
    EXPECT_EQ(slots.Total(), 0);
    EXPECT_EQ(slots.Held("127.0.0.2"), 0);
}

}  // namespace l_request_checks_test
