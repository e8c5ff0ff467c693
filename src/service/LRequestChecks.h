#pragma once
// Who may ask `ostreld` what: the checks every request passes before anything
// reads it further, written once. Any web page the user opens may have the
// user's browser send requests here, token or not; what keeps such a page
// from driving a processor:
// - the Host must be a name of this service: a site whose name was made to
//   resolve to this address (DNS rebinding) sends its own name, and is
//   answered 421;
// - a request that changes anything (any method but GET, HEAD and OPTIONS,
//   and the WebSocket upgrade) and carries an Origin must come from the
//   service's own page or an origin given with --allow-origin: 403;
// - a body comes with a type that no browser sends to another site without
//   asking it first: the three a form can send (text/plain,
//   application/x-www-form-urlencoded, multipart/form-data) and a body with
//   no type are 415, so no "simple" request from another site changes
//   anything, even from a browser that leaves its Origin out.
// Before those, nothing that is no UTF-8 (in the target, a header or the
// body) goes further: 400. Plain functions of the request's text; no Beast,
// no Qt.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::service {

// The body types of the text routes besides application/octet-stream:
// NAME=VALUE lines (PUT show) and a measurement program's filter text (PUT peq).
inline constexpr std::string_view kSettingsTextType = "text/x-ostrel-settings";
inline constexpr std::string_view kFilterTextType = "text/x-ostrel-filters";

struct TrustOptions {
    std::string listenHost = "127.0.0.1";   // --listen's address
    std::vector<std::string> allowHosts;    // --allow-host, as ParseAllowedHosts gives them
    std::vector<std::string> allowOrigins;  // --allow-origin, as ParseAllowedOrigins gives them
};

struct Refusal {
    unsigned status = 400;
    std::string error;
    std::string detail;
};

// What the checks read of a request.
struct RequestFacts {
    std::string_view method;
    std::string_view target;
    std::vector<std::pair<std::string_view, std::string_view>> fields;  // every header field
    std::string_view body;
    bool upgrade = false;
    // The address the connection came in on: the name a client that reached
    // it by address uses (the listen address, unless that is 0.0.0.0 or ::).
    std::string localAddress;
};

// The checks in their order: UTF-8 (400), the Host (400 when none or more
// than one, 421 when not ours), then for the API (`api`: the target lies
// under /api/v1) the Origin (403) and the body's type (415).
std::optional<Refusal> CheckRequest(const RequestFacts& request, const TrustOptions& trust,
                                    bool api);

// The parts, for the server's own use.
std::optional<Refusal> CheckUtf8(const RequestFacts& request);
// The value of the one field of that name (case-insensitive); nullopt when
// there is none, and `count` the number there are.
std::optional<std::string_view> FieldValue(const RequestFacts& request, std::string_view name,
                                           int& count);

// A Host header's name, canonical: lower case, an IP address as the system
// writes it (IPv6 in brackets), a final dot gone; nullopt when it is no
// host[:port].
std::optional<std::string> HostName(std::string_view host);
bool HostAllowed(std::string_view host, const TrustOptions& trust, std::string_view localAddress);

enum class OriginKind {
    Own,      // the service's own page: scheme http or https, the Host's name and port
    Allowed,  // one of --allow-origin
    Foreign,  // any other, "null" too
};
OriginKind JudgeOrigin(std::string_view origin, std::string_view host, const TrustOptions& trust);

// The parts of a path between its slashes, empty ones left out.
std::vector<std::string_view> PathSegments(std::string_view path);

// Every method but GET, HEAD and OPTIONS, and the WebSocket upgrade.
bool ChangesSomething(std::string_view method, bool upgrade);

// A request that changes something: its body's type against what the route
// takes (`apiPath`: the path below /api/v1). A type given must be one the
// route takes; a body needs one.
std::optional<Refusal> CheckContentType(std::string_view apiPath,
                                        std::optional<std::string_view> contentType,
                                        std::size_t bodySize);

// --allow-host: comma-separated names or addresses (no port), as HostName
// gives them; --allow-origin: comma-separated http:// or https://
// origins, host[:port] and no path, canonical. Nothing, and why, otherwise.
std::optional<std::vector<std::string>> ParseAllowedHosts(std::string_view list,
                                                          std::string& error);
std::optional<std::vector<std::string>> ParseAllowedOrigins(std::string_view list,
                                                            std::string& error);

}  // namespace ostrel::service
