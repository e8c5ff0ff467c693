#pragma once
// Every answer of the API held against the OpenAPI document the daemon
// serves: the route and method it documents, the status among that
// operation's answers, and a JSON body valid under its schema (checked by
// valijson, Debian's JSON Schema validator, through its nlohmann-json
// adapter). The tests' HTTP client (DaemonRig.h's Http) runs it on every
// answer, a failure of the test that made the call when one breaks it.

#include <optional>
#include <string>

namespace servicetest {

// The document's schemas are OpenAPI 3.0's: `nullable` is read as a type
// that also takes null. `document` is the served text; `target` the
// request's (with its query); `contentType` the answer's header. Nothing
// when the answer is as documented, else why not.
std::optional<std::string> AnswerBreaksDocument(const std::string& document,
                                                const std::string& method,
                                                const std::string& target, int status,
                                                const std::string& contentType,
                                                const std::string& body);

}  // namespace servicetest
