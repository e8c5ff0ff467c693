#pragma once
// What one HTTP request asks of `ostreld`, decided apart from its connection:
// the trust checks first (LRequestChecks.h: UTF-8, Host, Origin, body type),
// then the token (the installer's, or a room owner's: LOwnerProfile.h), then the API, the event
// stream's upgrade or a web file. The server (LHttpServer) acts on the decision; the fuzzer
// (fuzz/service) drives it with request bytes alone. Beast's message types,
// no socket, no Qt.

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LApi.h"
#include "LRequestChecks.h"

namespace ostrel::service {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;

inline constexpr const char* kApiPrefix = "/api/v1";

// Who may call: the token (when the daemon has one) and the trust options.
struct RequestGate {
    std::optional<std::string> token;
    TrustOptions trust;
};

struct Decision {
    enum class Kind {
        Answer,  // answered at once (a refusal, a preflight)
        Api,     // a route of the API: HandleApi(api)
        Events,  // the event stream of `processor`: the upgrade is taken
        File,    // a file of the web folder: `path`
    };
    Kind kind = Kind::Answer;
    ApiResult answer;
    ApiRequest api;
    // Who calls (Api, Events): the installer, or a room's owner.
    Caller caller;
    std::shared_ptr<LProcessor> processor;
    // Events: the owner's profile the stream is held to; null: the installer.
    std::shared_ptr<const OwnerProfile> owner;
    std::string path;
    // An origin of --allow-origin: the answer carries it in
    // Access-Control-Allow-Origin, so that its page may read it.
    std::string corsOrigin;
};

// `localAddress`: the address the connection came in on.
Decision Decide(const HttpRequest& req, const RequestGate& gate, const ProcessorList& processors,
                const std::string& localAddress);

// The subprotocols a WebSocket upgrade offers, in order.
std::vector<std::string> OfferedProtocols(const HttpRequest& req);

}  // namespace ostrel::service
