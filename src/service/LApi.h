#pragma once
// The routes of the HTTP API under /api/v1, apart from the transport: a
// request in, one answer out through the callback it brought (from the
// processor's thread, when a processor answers it). JSON is read and written
// by nlohmann-json. No Qt, no Beast here.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LOwnerProfile.h"
#include "LProcessor.h"

class LUnitControl;
namespace ostrel::settings {
struct Assignment;
}

namespace ostrel::service {

inline constexpr const char* kJsonType = "application/json; charset=utf-8";
inline constexpr const char* kTextType = "text/plain; charset=utf-8";

struct ApiResult {
    unsigned status = 200;
    std::string contentType = kJsonType;
    std::string body;
    std::string allow;  // a 405's Allow header
    // More header fields of the answer (a 503's Retry-After, ...).
    std::vector<std::pair<std::string, std::string>> headers;
};

// A last look at an edit's assignments once they are judged, on the
// processor's thread with the live model, before anything is sent: an
// answer refuses them whole (the owner's limits, LOwnerApi.h).
using EditGuard = std::function<std::optional<ApiResult>(
    LUnitControl& live, std::vector<settings::Assignment>& assignments)>;

struct ApiRequest {
    std::string method;  // "GET", "PATCH", ...
    std::string path;    // below /api/v1, from its '/': "/devices/0/settings"
    std::string query;   // after '?', raw
    std::string body;
    EditGuard guard;  // none: the installer's edit
    // Who asks, as the edits it makes are told ("api"; "mqtt": the broker's
    // commands, LMqttBridge.h, which take the same routes).
    std::string source = "api";
};

using Answer = std::function<void(ApiResult)>;
using ProcessorList = std::vector<std::shared_ptr<LProcessor>>;

// A JSON answer.
ApiResult JsonResult(const Json& doc, unsigned status = 200);

// {"error": ..., "detail": ...} with the status, and more members.
ApiResult ErrorResult(unsigned status, std::string_view error, std::string_view detail,
                      Json extra = Json::object());

// Constant-time comparison of a token given against the one configured.
bool TokenMatches(std::string_view given, std::string_view expected);

// The processor a {dev} names: its name, or its index from 0.
std::shared_ptr<LProcessor> FindProcessor(const ProcessorList& list, std::string_view dev);

// The values of a query's `key` (repeated keys give several), percent-decoded;
// false for a query that is not well encoded.
bool QueryValues(std::string_view query, std::string_view key, std::vector<std::string>& out);

// 500, the answer to a request whose handler failed: what failed is logged,
// not told.
ApiResult InternalError();

// 503 with Retry-After: the processor has kMaxJobs edits waiting already.
ApiResult Busy(std::string_view name);

// The answer of one request, given once whoever calls it: a second call is
// dropped, and when the last copy is let go of unanswered (its handler failed
// on the processor's thread, whose guard logged why) it answers 500.
Answer AnswerOnce(Answer answer);

// Answers every route but the event stream's upgrade (the server takes that).
// `tokenSet`: the daemon has a token (the caller has checked it already);
// an owner's call is held to the owner's profile (LOwnerApi.h).
// Every handler runs under a guard: an exception, on the API's thread or on
// the processor's, is logged and answered 500, and `answer` is called once
// whatever happens (500 too when a handler lets go of it unanswered).
void HandleApi(const ProcessorList& processors, bool tokenSet, const Caller& caller,
               const ApiRequest& request, Answer answer);

// The OpenAPI 3 document of the API.
const std::string& OpenApiDocument();

}  // namespace ostrel::service
