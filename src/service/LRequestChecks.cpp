/*
 * Checks each request in a fixed order and refuses the first failure with a status, an error and a
 * detail. The target, every header field and the body must be UTF-8, and the target is checked
 * again with its %XX escapes undone. The Host must then name this service. For an API request that
 * changes something, the Origin and the body's Content-Type are judged as well. SplitAuthority and
 * CanonicalAddress serve the Host, the Origin and both option parsers, so every comparison is
 * between canonical forms: ASCII lower case and IP addresses as inet_ntop writes them. The
 * functions keep no state.
 */
#include "LRequestChecks.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>

#include "LServiceText.h"

namespace ostrel::service {

namespace {

// Folds only ASCII A-Z and leaves every other byte as it is, UTF-8 sequences included, so the
// result does not depend on the locale.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && Lower(a) == Lower(b);
}

// Strips only spaces and tabs, the whitespace a header value may carry around it; any other byte
// stays.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// An empty text is false, so "host:" with nothing after the colon fails as a port.
bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The -1 tells PercentDecoded that the '%' starts no escape, so it is kept as written.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The target with its %XX escapes undone (a '%' that starts none stays).
std::string PercentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The escape needs two characters after the '%'. For "a%41" (size 4) at i=1, 3<4 holds and
        // 'A' is added. A '%' among the last two bytes stays literal.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // Decoding can yield any byte, 0x80 and above too, which is why CheckUtf8 scans
                // the decoded target as well.
                out += static_cast<char>(hi * 16 + lo);
                // Steps over the two hex digits; the continue keeps the '%' itself out of the
                // result.
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

Refusal NotUtf8(std::string what, std::size_t at) {
    return {400, "bad request",
            what + " holds a byte that is no UTF-8 (at byte " + std::to_string(at) +
                "): the service takes text as UTF-8 alone"};
}

// An IP address as the system writes it; nullopt when it is none.
std::optional<std::string> CanonicalAddress(std::string_view text, bool six) {
    // Copies the view because inet_pton reads a NUL-terminated string. The 16 bytes hold an IPv6
    // address, of which IPv4 uses the first 4.
    const std::string copy(text);
    std::array<unsigned char, 16> bytes{};
    char out[64];
    const int family = six ? AF_INET6 : AF_INET;
    // A round trip through the binary form gives the canonical text, e.g. "::0001" becomes "::1",
    // so differently written forms of one address compare equal.
    if (::inet_pton(family, copy.c_str(), bytes.data()) != 1) return std::nullopt;
    if (::inet_ntop(family, bytes.data(), out, sizeof out) == nullptr) return std::nullopt;
    return std::string(out);
}

// host[:port] split; nullopt when it is no such thing. `name` is canonical.
struct Authority {
    std::string name;
    std::string port;  // digits, or empty
};

std::optional<Authority> SplitAuthority(std::string_view text) {
    Authority a;
    std::string_view name;
    std::string_view rest;
    // A bracketed IPv6 literal: its inside must parse as IPv6 and is re-bracketed canonical, e.g.
    // "[::0:1]:8080" gives name "[::1]" and rest ":8080".
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        const auto address = CanonicalAddress(text.substr(1, close - 1), true);
        if (!address) return std::nullopt;
        a.name = "[" + *address + "]";
        rest = text.substr(close + 1);
    } else {
        const auto colon = text.find(':');
        // A second colon outside brackets is refused, so an unbracketed IPv6 address such as "::1"
        // is no authority.
        if (colon != std::string_view::npos && text.find(':', colon + 1) != std::string_view::npos)
            return std::nullopt;
        name = text.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : text.substr(colon);
        // Drops one final dot before the length check: "Example.COM." becomes "example.com". A
        // second final dot stays and then fails at the first character check.
        if (!name.empty() && name.back() == '.') name.remove_suffix(1);
        if (name.empty() || name.size() > 253) return std::nullopt;
        // A name of letters, digits, '-', '_' and '.'; an IPv4 address is one too.
        for (const char c : name)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_' || c == '.'))
                return std::nullopt;
        // An IPv4 address is written canonical; any other name is lower-cased, so "LOCALHOST"
        // gives "localhost".
        const auto address = CanonicalAddress(name, false);
        a.name = address ? *address : Lower(name);
    }
    if (!rest.empty()) {
        if (rest.front() != ':') return std::nullopt;
        rest.remove_prefix(1);
        // At most five digits keep stoul from throwing, and the value must not pass 65535. The
        // port stays as written, so ":080" and ":80" differ when compared.
        if (!AllDigits(rest) || rest.size() > 5 || std::stoul(std::string(rest)) > 65535)
            return std::nullopt;
        a.port = std::string(rest);
    }
    return a;
}

// An address as a Host names it: IPv6 in brackets.
std::string AsHostName(std::string_view address) {
    // Without a colon the address goes through HostName, falling back to lower case if it does not
    // parse. With a colon it is IPv6 and gets brackets to match how a Host writes it.
    if (address.find(':') == std::string_view::npos) {
        const auto name = HostName(address);
        return name ? *name : Lower(address);
    }
    const auto canonical = CanonicalAddress(address, true);
    return "[" + (canonical ? *canonical : Lower(address)) + "]";
}

bool IsWildcard(std::string_view address) {
    // A wildcard listen address accepts on every interface and so names no host; the bracketed
    // "[::]" is caught too.
    return address == "0.0.0.0" || address == "::" || address == "[::]";
}

// The route's body: NAME=VALUE lines, filter text, or JSON.
enum class BodyKind { Json, SettingsText, FilterText };

BodyKind BodyOf(std::string_view apiPath) {
    const std::vector<std::string_view> seg = PathSegments(apiPath);
    // "/devices/2/show" splits into ["devices","2","show"], a settings text route; four segments
    // with "peq" third are the filter route; every other route takes JSON.
    if (seg.size() == 3 && seg[0] == "devices" && seg[2] == "show") return BodyKind::SettingsText;
    if (seg.size() == 4 && seg[0] == "devices" && seg[2] == "peq") return BodyKind::FilterText;
    return BodyKind::Json;
}

// Must list exactly what Takes accepts, as the text goes into the refusal details.
std::string TakenTypes(BodyKind kind) {
    switch (kind) {
        case BodyKind::SettingsText:
            return std::string(kSettingsTextType) + " or application/octet-stream";
        case BodyKind::FilterText:
            return std::string(kFilterTextType) + " or application/octet-stream";
        case BodyKind::Json:
            break;
    }
    return "application/json";
}

bool Takes(BodyKind kind, std::string_view essence) {
    switch (kind) {
        case BodyKind::SettingsText:
            return essence == kSettingsTextType || essence == "application/octet-stream";
        case BodyKind::FilterText:
            return essence == kFilterTextType || essence == "application/octet-stream";
        case BodyKind::Json:
            break;
    }
    return essence == "application/json";
}

// The charset a media type names, lower case and unquoted; empty when none.
std::string Charset(std::string_view type) {
    // Each turn drops everything up to and past the next ';' and reads the parameter up to the
    // following one. "application/json; Charset=\"UTF-8\"" gives "utf-8". A parameter without '='
    // is skipped, and the first charset found wins.
    for (auto semi = type.find(';'); semi != std::string_view::npos; semi = type.find(';')) {
        type.remove_prefix(semi + 1);
        const std::string_view param = Trimmed(type.substr(0, type.find(';')));
        const auto eq = param.find('=');
        if (eq == std::string_view::npos || !SameText(Trimmed(param.substr(0, eq)), "charset"))
            continue;
        std::string_view value = Trimmed(param.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return Lower(value);
    }
    return {};
}

template <typename Parse>
std::optional<std::vector<std::string>> ParseList(std::string_view list, Parse parse) {
    std::vector<std::string> out;
    while (true) {
        const auto comma = std::min(list.find(','), list.size());
        const std::string_view item = Trimmed(list.substr(0, comma));
        auto one = parse(item);
        if (!one) return std::nullopt;
        if (std::find(out.begin(), out.end(), *one) == out.end()) out.push_back(std::move(*one));
        if (comma == list.size()) break;
        list.remove_prefix(comma + 1);
    }
    return out;
}

// scheme://host[:port] canonical; nullopt when it is no origin.
std::optional<std::string> CanonicalOrigin(std::string_view origin) {
    const auto sep = origin.find("://");
    if (sep == std::string_view::npos) return std::nullopt;
    const std::string scheme = Lower(origin.substr(0, sep));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    const auto authority = SplitAuthority(origin.substr(sep + 3));
    if (!authority) return std::nullopt;
    return scheme + "://" + authority->name +
           (authority->port.empty() ? "" : ":" + authority->port);
}

}  // namespace

std::optional<std::string_view> FieldValue(const RequestFacts& request, std::string_view name,
                                           int& count) {
    std::optional<std::string_view> value;
    // Reset even when no field matches, so a caller may reuse one counter across calls.
    count = 0;
    for (const auto& [field, text] : request.fields)
        if (SameText(field, name)) {
            ++count;
            // Keeps the first value while still counting the later ones, which lets the caller
            // refuse duplicates.
            if (!value) value = text;
        }
    return value;
}

std::optional<Refusal> CheckUtf8(const RequestFacts& request) {
    // The raw target, its decoded form, each field name and value, then the body; the first bad
    // byte found is the one reported.
    if (const auto at = FirstNonUtf8(request.target); at != std::string_view::npos)
        return NotUtf8("the request's target", at);
    // Escaped bytes are read as text too (a name to look for, a pattern).
    if (const auto at = FirstNonUtf8(PercentDecoded(request.target)); at != std::string_view::npos)
        return NotUtf8("the request's target, its %XX escapes undone,", at);
    for (const auto& [field, value] : request.fields) {
        if (const auto at = FirstNonUtf8(field); at != std::string_view::npos)
            return NotUtf8("a header field's name", at);
        if (const auto at = FirstNonUtf8(value); at != std::string_view::npos)
            return NotUtf8("the header field " + std::string(field), at);
    }
    if (const auto at = FirstNonUtf8(request.body); at != std::string_view::npos)
        return NotUtf8("the body", at);
    return std::nullopt;
}

std::optional<std::string> HostName(std::string_view host) {
    // The port is parsed but dropped, so the Host is judged by its name alone, whatever port it
    // gives.
    const auto authority = SplitAuthority(Trimmed(host));
    if (!authority) return std::nullopt;
    return authority->name;
}

bool HostAllowed(std::string_view host, const TrustOptions& trust, std::string_view localAddress) {
    const auto name = HostName(host);
    if (!name) return false;
    // The loopback names always pass; "localhost." passes too, its dot gone.
    if (*name == "localhost" || *name == "127.0.0.1" || *name == "[::1]") return true;
    // The listen address counts only when it names one interface.
    if (!IsWildcard(trust.listenHost) && *name == AsHostName(trust.listenHost)) return true;
    if (!localAddress.empty() && *name == AsHostName(localAddress)) return true;
    // allowHosts holds canonical names from ParseAllowedHosts, so a plain string compare is
    // enough.
    return std::find(trust.allowHosts.begin(), trust.allowHosts.end(), *name) !=
           trust.allowHosts.end();
}

OriginKind JudgeOrigin(std::string_view origin, std::string_view host, const TrustOptions& trust) {
    const auto canonical = CanonicalOrigin(Trimmed(origin));
    // CanonicalOrigin refuses "null" and anything that is no http(s) origin, so these fall to
    // Foreign before the allow list is read.
    if (!canonical) return OriginKind::Foreign;  // "null", or no origin at all
    const auto own = SplitAuthority(Trimmed(host));
    // The find cannot miss, since CanonicalOrigin builds its result with "://".
    const auto authority = SplitAuthority(canonical->substr(canonical->find("://") + 3));
    if (own && authority && own->name == authority->name && own->port == authority->port)
        return OriginKind::Own;
    if (std::find(trust.allowOrigins.begin(), trust.allowOrigins.end(), *canonical) !=
        trust.allowOrigins.end())
        return OriginKind::Allowed;
    return OriginKind::Foreign;
}

std::vector<std::string_view> PathSegments(std::string_view path) {
    std::vector<std::string_view> out;
    // "//a//b/" gives ["a","b"]. The views point into `path`, which must outlive them.
    while (!path.empty()) {
        if (path.front() == '/') {
            path.remove_prefix(1);
            continue;
        }
        const auto slash = std::min(path.find('/'), path.size());
        out.push_back(path.substr(0, slash));
        path.remove_prefix(slash);
    }
    return out;
}

bool ChangesSomething(std::string_view method, bool upgrade) {
    // The method compares case-sensitively, so "get" counts as a change.
    return upgrade || !(method == "GET" || method == "HEAD" || method == "OPTIONS");
}

std::optional<Refusal> CheckContentType(std::string_view apiPath,
                                        std::optional<std::string_view> contentType,
                                        std::size_t bodySize) {
    const BodyKind kind = BodyOf(apiPath);
    const std::string takes = TakenTypes(kind);
    if (!contentType) {
        // With no Content-Type only an empty body passes.
        if (bodySize == 0) return std::nullopt;
        return Refusal{415, "unsupported media type",
                       "a body comes with its Content-Type: " + takes};
    }
    const std::string essence = Lower(Trimmed(contentType->substr(0, contentType->find(';'))));
    // The three form types get their own message before the route check, even where a route might
    // take them.
    if (essence == "text/plain" || essence == "application/x-www-form-urlencoded" ||
        essence == "multipart/form-data")
        return Refusal{415, "unsupported media type",
                       essence +
                           " is what any web page may send here unasked, and is refused; "
                           "send " +
                           takes};
    if (!Takes(kind, essence))
        return Refusal{415, "unsupported media type",
                       "this route takes " + takes + ", not '" + essence + "'"};
    // A missing charset is taken as UTF-8; any other named charset is refused.
    if (const std::string charset = Charset(*contentType); !charset.empty() && charset != "utf-8")
        return Refusal{415, "unsupported media type", "a body is UTF-8, not " + charset};
    return std::nullopt;
}

std::optional<Refusal> CheckRequest(const RequestFacts& request, const TrustOptions& trust,
                                    bool api) {
    // UTF-8 comes first, so the later checks and the details built from header text see only valid
    // text.
    if (auto bad = CheckUtf8(request)) return bad;
    int count = 0;
    const auto host = FieldValue(request, "Host", count);
    // Both a missing Host and a repeated one are refused.
    if (!host || count != 1) return Refusal{400, "bad request", "a request names its Host once"};
    if (!HostAllowed(*host, trust, request.localAddress))
        return Refusal{421, "misdirected request",
                       "the Host '" + std::string(*host) +
                           "' is no name of this service (a site whose name was made to point "
                           "here is refused); a name it also goes by is given with --allow-host"};
    // Non-API targets and reading methods are done once the Host passes.
    if (!api || !ChangesSomething(request.method, request.upgrade)) return std::nullopt;
    const auto origin = FieldValue(request, "Origin", count);
    if (count > 1) return Refusal{400, "bad request", "a request names its Origin once"};
    // A missing Origin passes here, and the Content-Type check below still holds for it.
    if (origin && JudgeOrigin(*origin, *host, trust) == OriginKind::Foreign)
        return Refusal{403, "forbidden",
                       "the request comes from the page of another site (Origin '" +
                           std::string(*origin) +
                           "'): changes come from this service's own page, or from an origin "
                           "given with --allow-origin"};
    // An upgrade carries no body to type, so it stops after the Origin.
    if (request.upgrade) return std::nullopt;
    const auto type = FieldValue(request, "Content-Type", count);
    if (count > 1) return Refusal{400, "bad request", "a request names its Content-Type once"};
    std::string_view path = request.target.substr(0, request.target.find('?'));
    // The routes lie below /api/v1.
    path.remove_prefix(std::min(path.size(), std::string_view("/api/v1").size()));
    return CheckContentType(path, type, request.body.size());
}

std::optional<std::vector<std::string>> ParseAllowedHosts(std::string_view list,
                                                          std::string& error) {
    return ParseList(list, [&error](std::string_view item) -> std::optional<std::string> {
        std::string text(item);
        // An IPv6 address may come without its brackets.
        if (text.find(':') != std::string::npos && text.front() != '[') text = "[" + text + "]";
        const auto authority = SplitAuthority(text);
        // A port is refused because HostAllowed compares names only.
        if (!authority || !authority->port.empty()) {
            error =
                "--allow-host takes names or addresses without a port, not '" + LogSafe(item) + "'";
            return std::nullopt;
        }
        return authority->name;
    });
}

std::optional<std::vector<std::string>> ParseAllowedOrigins(std::string_view list,
                                                            std::string& error) {
    return ParseList(list, [&error](std::string_view item) -> std::optional<std::string> {
        // The item comes already trimmed by ParseList and is stored in the canonical form
        // JudgeOrigin compares against.
        auto origin = CanonicalOrigin(item);
        if (!origin) {
            error =
                "--allow-origin takes origins as a browser sends them (http://HOST[:PORT] or "
                "https://HOST[:PORT], no path), not '" +
                LogSafe(item) + "'";
            return std::nullopt;
        }
        return origin;
    });
}

}  // namespace ostrel::service
