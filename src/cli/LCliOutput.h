#pragma once
// What `ostrel` prints: plain lines for people, or one JSON document for
// scripts. A command fills a Report; Print writes it in the chosen form.

#include <cstdio>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ostrel::cli {

// A JSON value: null, a bool, a number, a text, a list or an object (whose
// members keep their order).
struct Json {
    using List = std::vector<Json>;
    using Object = std::vector<std::pair<std::string, Json>>;
    std::variant<std::nullptr_t, bool, long long, std::string, List, Object> value;

    Json() : value(nullptr) {}
    Json(bool b) : value(b) {}
    Json(int n) : value(static_cast<long long>(n)) {}
    Json(long long n) : value(n) {}
    Json(const char* s) : value(std::string(s)) {}
    Json(std::string s) : value(std::move(s)) {}
    Json(List l) : value(std::move(l)) {}
    Json(Object o) : value(std::move(o)) {}

    // Adds a member to an object.
    Json& Set(std::string key, Json v);
    std::string Dump() const;
};

// A text as a JSON string, quotes included; bytes that are no UTF-8 become U+FFFD.
std::string JsonString(const std::string& text);

}  // namespace ostrel::cli
