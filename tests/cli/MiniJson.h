#pragma once
// Just enough JSON to read what `ostrel --json` prints: one document, whole,
// or nothing. Numbers are kept as doubles, strings with their escapes
// undone (\uXXXX of the basic plane as UTF-8).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clitest {

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    // A member of an object; null when there is none.
    const JsonValue* Get(const std::string& key) const {
        auto it = members.find(key);
        return kind == Kind::Object && it != members.end() ? &it->second : nullptr;
    }
    bool IsString(const std::string& key, const std::string& value) const {
        const JsonValue* v = Get(key);
        return v != nullptr && v->kind == Kind::String && v->text == value;
    }
    bool IsBool(const std::string& key, bool value) const {
        const JsonValue* v = Get(key);
        return v != nullptr && v->kind == Kind::Bool && v->boolean == value;
    }
    bool IsNumber(const std::string& key, double value) const {
        const JsonValue* v = Get(key);
        return v != nullptr && v->kind == Kind::Number && v->number == value;
    }
};

// The one document of the text (white space around it allowed); nothing
// when the text is no JSON or holds more than one document.
std::optional<JsonValue> ParseJson(std::string_view text);

}  // namespace clitest
