/*
 * Parses one JSON value from a string_view by recursive descent, with a single cursor `at_` shared
 * by every method. Document parses one value and then accepts only trailing white space, so text
 * after the value gives no result. Value skips white space and picks a parser by the first
 * character; Object and Array call Value again one level deeper. Each parser moves `at_` past what
 * it read and returns false on any mismatch, and that false makes Document return nullopt.
 */
#include "MiniJson.h"

#include <cstdlib>

namespace clitest {

namespace {

class Parser {
  public:
    explicit Parser(std::string_view text) : s_(text) {}

    std::optional<JsonValue> Document() {
        JsonValue v;
        if (!Value(v, 0)) return std::nullopt;
        Space();
        if (at_ != s_.size()) return std::nullopt;
        return v;
    }

  private:
    void Space() {
        while (at_ < s_.size() &&
               (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t'))
            ++at_;
    }
    bool Eat(char c) {
        Space();
        if (at_ < s_.size() && s_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // Compares at the cursor without skipping white space, because Value has already skipped it.
    // substr stops at the end of the text, so a shorter tail such as "tr" fails the comparison.
    bool Word(std::string_view w) {
        if (s_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }
    // Depth counts the enclosing arrays and objects: a value at depth 65 is refused. Eleven nested
    // arrays reach depth 10 in their innermost one.
    bool Value(JsonValue& v, int depth) {
        if (depth > 64) return false;
        Space();
        if (at_ >= s_.size()) return false;
        const char c = s_[at_];
        if (c == '{') return Object(v, depth);
        if (c == '[') return Array(v, depth);
        if (c == '"') {
            v.kind = JsonValue::Kind::String;
            return String(v.text);
        }
        // Word has already moved `at_` past the word, so the boolean's value is taken from the
        // first character `c` read before the match.
        if (Word("true") || Word("false")) {
            v.kind = JsonValue::Kind::Bool;
            v.boolean = c == 't';
            return true;
        }
        // A fresh JsonValue already has kind Null, so nothing needs to be set.
        if (Word("null")) return true;
        return Number(v);
    }
    bool Object(JsonValue& v, int depth) {
        v.kind = JsonValue::Kind::Object;
        // Value saw '{' at the cursor; this steps over it.
        ++at_;
        if (Eat('}')) return true;
        do {
            Space();
            std::string key;
            // Space must run before the quote test, because String assumes the cursor is on the
            // opening quote.
            if (at_ >= s_.size() || s_[at_] != '"' || !String(key) || !Eat(':')) return false;
            JsonValue member;
            if (!Value(member, depth + 1)) return false;
            // A duplicate key keeps only its last value.
            v.members[key] = std::move(member);
        } while (Eat(','));
        return Eat('}');
    }
    bool Array(JsonValue& v, int depth) {
        v.kind = JsonValue::Kind::Array;
        ++at_;
        if (Eat(']')) return true;
        do {
            JsonValue item;
            if (!Value(item, depth + 1)) return false;
            v.items.push_back(std::move(item));
        } while (Eat(','));
        return Eat(']');
    }
    // Takes the longest run of number characters and requires strtod to use all of it. "1.5e3"
    // gives 1500, while "1-2" fails because strtod stops at the '-'.
    bool Number(JsonValue& v) {
        const std::size_t start = at_;
        while (at_ < s_.size() &&
               std::string_view("+-0123456789.eE").find(s_[at_]) != std::string_view::npos)
            ++at_;
        if (at_ == start) return false;
        const std::string digits(s_.substr(start, at_ - start));
        char* end = nullptr;
        v.kind = JsonValue::Kind::Number;
        v.number = std::strtod(digits.c_str(), &end);
        return end == digits.c_str() + digits.size();
    }
    bool String(std::string& out) {
        ++at_;  // the opening quote
        while (at_ < s_.size()) {
            const char c = s_[at_++];
            if (c == '"') return true;
            // Raw control characters below 0x20 end the parse with a failure.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= s_.size()) return false;
            const char e = s_[at_++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    if (at_ + 4 > s_.size()) return false;
                    const std::string hex(s_.substr(at_, 4));
                    char* end = nullptr;
                    const unsigned long u = std::strtoul(hex.c_str(), &end, 16);
                    if (end != hex.c_str() + 4) return false;
                    at_ += 4;
                    if (u < 0x80) {
                        out += static_cast<char>(u);
                    } else if (u < 0x800) {
                        out += static_cast<char>(0xC0 | (u >> 6));
                        out += static_cast<char>(0x80 | (u & 0x3F));
                    } else {
                        out += static_cast<char>(0xE0 | (u >> 12));
                        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                        out += static_cast<char>(0x80 | (u & 0x3F));
                    }
                    break;
                }
                default:
                    return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    std::string_view s_;
    std::size_t at_ = 0;
};

}  // namespace

// Each call builds a new Parser, so no cursor is carried over from one call to the next.
std::optional<JsonValue> ParseJson(std::string_view text) {
    return Parser(text).Document();
}

}  // namespace clitest
