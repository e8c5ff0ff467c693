/*
 * Turns one parsed request into a Decision without touching a socket. A copy of the request's
 * facts goes through CheckRequest first. An API request then has its Origin judged for CORS, and
 * an OPTIONS from an allowed origin is answered as a preflight. Only after that is the caller
 * identified by its token, because a browser's preflight carries none. What is left is sorted into
 * an event-stream upgrade, an API call or a web file. Each refusal returns at once as an Answer
 * decision, so later steps only see requests that passed the earlier ones.
 */
#include "LHttpDispatch.h"

#include <boost/beast/websocket/rfc6455.hpp>

namespace ostrel::service {

namespace http = boost::beast::http;

namespace {

// The token a request carries: "Authorization: Bearer TOKEN", or for a
// WebSocket upgrade the offered subprotocol "bearer.TOKEN".
std::string GivenToken(const HttpRequest& req, bool upgrade) {
    // The header form is looked at before any subprotocol. "Bearer " with nothing after it is no
    // token here, since the header must be longer than the prefix. "Bearer abc" gives "abc".
    const std::string_view auth = req[http::field::authorization];
    constexpr std::string_view bearer = "Bearer ";
    if (auth.size() > bearer.size() && auth.substr(0, bearer.size()) == bearer)
        return std::string(auth.substr(bearer.size()));
    if (!upgrade) return {};
    for (const std::string& p : OfferedProtocols(req))
        if (p.rfind("bearer.", 0) == 0) return p.substr(7);
    return {};
}

Decision Answered(ApiResult result) {
    Decision d;
    d.answer = std::move(result);
    return d;
}

// A browser's question before a call from a page of an origin of
// --allow-origin: what it may send. No token: a browser sends none with it.
ApiResult Preflight() {
    ApiResult r;
    r.status = 204;
    r.contentType.clear();
    r.headers = {{"Access-Control-Allow-Methods", "GET, PATCH, PUT, POST"},
                 {"Access-Control-Allow-Headers", "Authorization, Content-Type"},
                 {"Access-Control-Max-Age", "600"}};
    return r;
}

}  // namespace

std::vector<std::string> OfferedProtocols(const HttpRequest& req) {
    std::vector<std::string> out;
    std::string_view list = req[http::field::sec_websocket_protocol];
    while (!list.empty()) {
        // When there is no comma, find gives npos and min clamps it to the list's size, so the
        // last item is the whole rest. The second min keeps remove_prefix within the list. "a, b"
        // yields "a" and then "b" once the space is trimmed; "a,,b" keeps an empty middle item.
        const auto comma = std::min(list.find(','), list.size());
        std::string_view item = list.substr(0, comma);
        list.remove_prefix(std::min(comma + 1, list.size()));
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        out.emplace_back(item);
    }
    return out;
}

Decision Decide(const HttpRequest& req, const RequestGate& gate, const ProcessorList& processors,
                const std::string& localAddress) {
    const std::string target(req.target());
    const auto q = target.find('?');
    const std::string path = target.substr(0, q);
    // Only the first '?' splits: "/x?a?b" gives path "/x" and query "a?b".
    const std::string query = q == std::string::npos ? "" : target.substr(q + 1);
    const std::string prefix = kApiPrefix;
    // "/api/v1" itself and anything under "/api/v1/" count as API; "/api/v1x" does not, and is
    // asked for as a file.
    const bool api = path == prefix || path.rfind(prefix + "/", 0) == 0;
    const bool upgrade = boost::beast::websocket::is_upgrade(req);

    RequestFacts facts;
    facts.method = req.method_string();
    facts.target = target;
    for (const auto& field : req) facts.fields.emplace_back(field.name_string(), field.value());
    facts.body = req.body();
    facts.upgrade = upgrade;
    facts.localAddress = localAddress;
    // The api flag goes in, so CheckRequest may hold API requests to different rules. A refusal
    // here carries no CORS origin, since none has been judged yet.
    if (auto refused = CheckRequest(facts, gate.trust, api))
        return Answered(ErrorResult(refused->status, refused->error, refused->detail));

    std::string corsOrigin;
    if (api) {
        int count = 0;
        const auto origin = FieldValue(facts, "Origin", count);
        const std::string_view host = req[http::field::host];
        if (origin && JudgeOrigin(*origin, host, gate.trust) == OriginKind::Allowed)
            corsOrigin = std::string(*origin);
        // A preflight is answered only for an allowed origin; an OPTIONS from any other page falls
        // through to the token check below.
        if (req.method() == http::verb::options && !corsOrigin.empty()) {
            Decision d = Answered(Preflight());
            d.corsOrigin = corsOrigin;
            return d;
        }
    }
    // File requests skip the token lookup and take a default-constructed Caller.
    const Caller caller =
        api ? IdentifyCaller(gate.token, processors, GivenToken(req, upgrade)) : Caller{};
    if (!caller.known) {
        Decision d = Answered(
            ErrorResult(401, "unauthorized", "give the token: Authorization: Bearer TOKEN"));
        d.corsOrigin = corsOrigin;
        return d;
    }
    if (api && upgrade) {
        // /api/v1/devices/{dev}/events
        const std::string rest = path.substr(prefix.size());
        const std::string head = "/devices/";
        const std::string tail = "/events";
        // The path must start with "/devices/", end with "/events" and be longer than both
        // together, so the name is never empty. For "/devices/p1/events": size 18, head 9, tail 7,
        // so the name is substr(9, 2), "p1".
        if (rest.rfind(head, 0) == 0 && rest.size() > head.size() + tail.size() &&
            rest.compare(rest.size() - tail.size(), tail.size(), tail) == 0) {
            const std::string dev =
                rest.substr(head.size(), rest.size() - head.size() - tail.size());
            bool shown = false;
            if (auto p = FindProcessor(processors, dev)) {
                // An owner's stream tells of the profile alone; a processor
                // not the owner's is not there.
                auto owner = ProfileFor(*p, caller, shown);
                if (shown) {
                    Decision d;
                    d.kind = Decision::Kind::Events;
                    d.caller = caller;
                    d.processor = std::move(p);
                    d.owner = std::move(owner);
                    return d;
                }
            }
            // The same 404 answers a name that does not exist and a processor this owner may not
            // see, so an owner cannot tell the two apart.
            return Answered(
                ErrorResult(404, "unknown processor", "no processor is called '" + dev + "'"));
        }
        // An upgrade on any other API path ends here, so an upgrade never reaches the API routes.
        return Answered(ErrorResult(404, "not found", "no event stream at " + path));
    }
    Decision d;
    d.corsOrigin = std::move(corsOrigin);
    if (api) {
        d.kind = Decision::Kind::Api;
        d.caller = caller;
        d.api.method = std::string(req.method_string());
        // The route path drops the prefix: "/api/v1/devices" gives "/devices", and "/api/v1" gives
        // "".
        d.api.path = path.substr(prefix.size());
        d.api.query = query;
        d.api.body = req.body();
        return d;
    }
    // Every non-API request lands here, a non-API upgrade included.
    d.kind = Decision::Kind::File;
    d.path = path;
    return d;
}

}  // namespace ostrel::service
