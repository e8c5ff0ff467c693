/*
 * Checks each HTTP answer of the daemon against the OpenAPI document it serves. A static
 * initializer installs an answer check in the HTTP client. For each answer, the check gets the
 * served document text, either remembered or fetched once, and AnswerBreaksDocument hands it to
 * one shared Checker. The Checker parses the text again only when it changes, rewrites `nullable`
 * as an anyOf with null, and matches the request path to a path template. It then picks the schema
 * by method, status and content type, and validates the body with valijson, caching each compiled
 * schema. A mutex in Checker and one in ServedDocument serialize concurrent calls.
 */
#include "ApiSchema.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <tuple>
#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>
#include <vector>

#include "DaemonRig.h"
#include "LApi.h"

namespace servicetest {

namespace {

using Doc = nlohmann::json;

constexpr const char* kBase = "/api/v1";

// OpenAPI 3.0's `nullable: true` in JSON Schema's words.
void ReadNullable(Doc& node) {
    // Arrays are walked item by item so that schemas inside allOf, anyOf and similar lists are
    // rewritten too.
    if (node.is_array()) {
        for (Doc& item : node) ReadNullable(item);
        return;
    }
    if (!node.is_object()) return;
    // Children go first, so the copy of this node wrapped below already has its inner `nullable`
    // keys rewritten.
    for (auto& [key, item] : node.items()) ReadNullable(item);
    const auto nullable = node.find("nullable");
    if (nullable == node.end()) return;
    // `nullable: false`, or a value that is not boolean, is dropped without widening the type.
    const bool takesNull = nullable->is_boolean() && nullable->get<bool>();
    node.erase("nullable");
    if (!takesNull) return;
    // Null, or the schema whole (its format and the like are no rules for null).
    Doc either = Doc::object();
    // The node keeps its own type and format; e.g. {"type":"string","nullable":true} becomes
    // {"anyOf":[{"type":"null"},{"type":"string"}]}.
    either["anyOf"] = Doc::array({Doc{{"type", "null"}}, node});
    node = std::move(either);
}

// Empty parts are dropped, so "/devices/ab/" gives ["devices","ab"] and leading, trailing or
// doubled slashes change nothing.
std::vector<std::string> Segments(const std::string& path) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(path);
    while (std::getline(in, part, '/'))
        if (!part.empty()) out.push_back(part);
    return out;
}

// The document's path template that a request's path fits; empty for none.
std::string TemplateOf(const Doc& paths, const std::string& path) {
    const std::vector<std::string> given = Segments(path);
    // Templates are tried in the order nlohmann::json keeps object keys, and the first that fits
    // wins.
    for (const auto& [name, item] : paths.items()) {
        const std::vector<std::string> wanted = Segments(name);
        if (wanted.size() != given.size()) continue;
        bool fits = true;
        for (std::size_t k = 0; k < wanted.size() && fits; ++k)
            fits = (wanted[k].front() == '{' && wanted[k].back() == '}') || wanted[k] == given[k];
        if (fits) return name;
    }
    return {};
}

// A `$ref` of the document ("#/components/responses/Error") followed.
const Doc& Followed(const Doc& root, const Doc& node) {
    // Anything that is not an object holding `$ref` comes back unchanged.
    if (!node.is_object() || !node.contains("$ref")) return node;
    const std::string ref = node["$ref"].get<std::string>();
    // Cutting the leading '#' leaves a JSON pointer; at() throws if the pointer names nothing in
    // the document.
    return root.at(Doc::json_pointer(ref.substr(1)));
}

struct Compiled {
    Doc root;  // the document, kept alive for the schema built from it
    valijson::Schema schema;
};

// The document read once per text; the schemas built once per answer.
class Checker {
  public:
    // Returns nothing when the answer fits, lies outside the API's base path, or has no documented
    // JSON schema. Otherwise it returns a message that starts with method, target and status.
    std::optional<std::string> Check(const std::string& text, const std::string& method,
                                     const std::string& target, int status,
                                     const std::string& contentType, const std::string& body) {
        std::lock_guard<std::mutex> hold(mutex_);
        // New text drops the parsed document and every compiled schema, since the cached schemas
        // were built from the old text.
        if (text != text_) {
            text_ = text;
            // Parsed without exceptions: bad text leaves a discarded value, which the object test
            // below reports.
            doc_ = Doc::parse(text, nullptr, false);
            ReadNullable(doc_);
            compiled_.clear();
        }
        if (!doc_.is_object()) return "the document is no JSON object";
        std::string path = target.substr(0, target.find('?'));
        // rfind from position 0 is a prefix test, so only targets under /api/v1 are checked.
        if (path.rfind(kBase, 0) != 0) return std::nullopt;  // the web remote's files
        // e.g. "/api/v1/devices/ab?x=1" leaves "/devices/ab" for matching.
        path.erase(0, std::string(kBase).size());
        const std::string code = std::to_string(status);
        const std::string where = method + " " + target + " -> " + code;
        const Doc& paths = doc_["paths"];
        const std::string route = TemplateOf(paths, path);
        const Doc* schema = nullptr;
        std::string pointer;
        // Methods are keys in lower case in the document, so "GET" is looked up as "get".
        if (route.empty() || !paths[route].contains(Lower(method))) {
            // No such route or method: an error as every error is.
            if (status < 400) return where + ": no route of the document answers it";
            pointer = "/components/schemas/Error";
            schema = &doc_.at(Doc::json_pointer(pointer));
        } else {
            const Doc& responses = paths[route][Lower(method)]["responses"];
            // Only the exact status string is looked up, so keys such as "default" are not
            // consulted.
            if (!responses.contains(code))
                return where + ": the document gives " + route + " no answer " + code;
            const Doc& answer = Followed(doc_, responses[code]);
            // An answer documented with no content accepts any body.
            if (!answer.contains("content")) return std::nullopt;
            const Doc& content = answer["content"];
            // Parameters such as "; charset=utf-8" are cut off before the lookup, while the
            // message quotes the whole header.
            const std::string type = contentType.substr(0, contentType.find(';'));
            if (!content.contains(type))
                return where + ": the document gives no body of type '" + contentType + "'";
            // Only JSON bodies with a schema are validated; a documented body of another type
            // passes as it is.
            if (type != "application/json" || !content[type].contains("schema"))
                return std::nullopt;
            schema = &content[type]["schema"];
            // Key for the schema cache, e.g. "/devices/{id} GET 200"; the Error fallback is keyed
            // by its pointer.
            pointer = route + " " + method + " " + code;
        }
        const Doc value = Doc::parse(body, nullptr, false);
        // A body that is not JSON is reported with its first 200 characters.
        if (value.is_discarded()) return where + ": the body is no JSON: " + body.substr(0, 200);
        Compiled& compiled = Compile(pointer, *schema);
        valijson::Validator validator;
        valijson::ValidationResults results;
        valijson::adapters::NlohmannJsonAdapter adapted(value);
        if (validator.validate(compiled.schema, adapted, &results)) return std::nullopt;
        std::string why = where + ": the body breaks its schema:";
        valijson::ValidationResults::Error error;
        // Each error's context is the chain of steps down to the failing part of the body.
        while (results.popError(error)) {
            why += "\n  at";
            for (const std::string& step : error.context) why += " " + step;
            why += ": " + error.description;
        }
        return why + "\n  body: " + body.substr(0, 400);
    }

  private:
    static std::string Lower(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    // The schema with the document as its root, so that its $refs reach
    // the components.
    Compiled& Compile(const std::string& key, const Doc& schema) {
        // operator[] makes an empty slot on first use, which is then filled below.
        auto& slot = compiled_[key];
        if (slot) return *slot;
        slot = std::make_unique<Compiled>();
        // The whole document is copied in so that "#/components/..." references inside the schema
        // resolve. Putting the schema under allOf makes validating the root mean validating that
        // schema.
        slot->root = doc_;
        slot->root["allOf"] = Doc::array({schema});
        // The rewritten schemas, with null as a type, are read as draft 4.
        valijson::SchemaParser parser(valijson::SchemaParser::kDraft4);
        valijson::adapters::NlohmannJsonAdapter adapted(slot->root);
        parser.populateSchema(adapted, slot->schema);
        return *slot;
    }

    std::mutex mutex_;
    std::string text_;
    Doc doc_;
    // unique_ptr keeps each Compiled at one address, so references returned by Compile stay valid
    // as the map grows.
    std::map<std::string, std::unique_ptr<Compiled>> compiled_;
};

constexpr const char* kDocumentTarget = "/api/v1/openapi.json";

// The document the daemon serves, as it last answered for it (fetched with
// the call's headers, which carry a token where one is needed); the one
// built into the service until one came.
std::string ServedDocument(std::uint16_t port, const Headers& headers, const std::string& target,
                           const HttpReply& reply) {
    // Shared by every call and guarded by the mutex: the body of the last 200 answer for the
    // document.
    static std::mutex mutex;
    static std::string served;
    const bool itself = target == kDocumentTarget;
    if (itself && reply.status == 200) {
        std::lock_guard<std::mutex> hold(mutex);
        served = reply.body;
    }
    // The lock is released before fetching, because the fetch comes back into this function for
    // its own answer and takes the same mutex.
    bool known;
    {
        std::lock_guard<std::mutex> hold(mutex);
        known = !served.empty();
    }
    // The fetch comes back through this check as the document's own answer.
    if (!known && !itself) Get(port, kDocumentTarget, headers);
    std::lock_guard<std::mutex> hold(mutex);
    // Until a fetch succeeds, the document built into the service is used instead.
    return served.empty() ? ostrel::service::OpenApiDocument() : served;
}

// Set before any test runs: every answer of Http() checked.
[[maybe_unused]] const bool kChecked = [] {
    SetAnswerCheck([](std::uint16_t port, const std::string& method, const std::string& target,
                      const Headers& headers, const HttpReply& reply) {
        const std::string document = ServedDocument(port, headers, target, reply);
        // ADD_FAILURE marks the running test as failed but lets it carry on.
        if (auto broken = AnswerBreaksDocument(document, method, target, reply.status,
                                               reply.Header("content-type"), reply.body))
            ADD_FAILURE() << *broken;
    });
    return true;
}();

}  // namespace

std::optional<std::string> AnswerBreaksDocument(const std::string& document,
                                                const std::string& method,
                                                const std::string& target, int status,
                                                const std::string& contentType,
                                                const std::string& body) {
    // One Checker for all callers, built on first use, so its parsed document and schema cache are
    // shared.
    static Checker checker;
    return checker.Check(document, method, target, status, contentType, body);
}

}  // namespace servicetest
