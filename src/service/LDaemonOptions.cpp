/*
 * Turns the daemon's command line and its configuration file into checked settings: the processors
 * to hold, with their links, device IDs, names and owner profiles, where the API and the forwarded
 * port listen, and the MQTT broker. ParseDaemonArguments walks the arguments; a link option opens
 * a new ProcessorSpec, and the per-link options that follow apply to the last one.
 * ReadDaemonConfig reads the file, and ParseDaemonConfig does the same work for each [NAME]
 * section. Both hand broker keys to SetMqttKey and finish with CheckNames. ReadSecretFile and
 * ReadTokenFile load one-line secrets and refuse files that others may read.
 */
#include "LDaemonOptions.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "LBstm.h"
#include "LDeviceFiles.h"
#include "LDeviceText.h"
#include "LOwnerProfile.h"
#include "LPresetFile.h"
#include "LRequestChecks.h"
#include "LText.h"

namespace ostrel::service {

namespace {

// The largest configuration file ReadDaemonConfig accepts: 1 MiB.
constexpr std::size_t kConfigMax = 1 << 20;
// The most bytes a secret file may hold; ReadSecretFile reads one byte more than this to tell a
// longer file apart.
constexpr std::size_t kTokenFileMax = 4096;
// The port a net link takes when its HOST has none, on the command line and in the configuration
// file alike.
constexpr std::uint16_t kDeviceTcpPort = 9761;

// HOST[:PORT]; IPv4 or a name, the port 1..65535.
bool HostPort(const std::string& what, const std::string& text, std::string& host,
              std::uint16_t& port, std::string& error) {
    // More than one ':' or any bracket means an IPv6 literal, which this form does not take.
    if (std::count(text.begin(), text.end(), ':') > 1 ||
        text.find_first_of("[]") != std::string::npos) {
        error = what + " takes HOST[:PORT] over IPv4, not '" + text + "'";
        return false;
    }
    const auto colon = text.rfind(':');
    host = text.substr(0, colon);
    if (colon != std::string::npos) {
        // Port 0 passes here; a caller that needs a real port refuses it itself.
        const auto n = device::ParseNumber(std::string_view(text).substr(colon + 1), 0, 65535);
        if (!n) {
            error = what + ": '" + text.substr(colon + 1) + "' is no port (0..65535)";
            return false;
        }
        port = static_cast<std::uint16_t>(*n);
    }
    // ":80" leaves the host empty and is refused.
    if (host.empty()) {
        error = what + ": no host in '" + text + "'";
        return false;
    }
    return true;
}

// ADDR:PORT where the API listens: IPv4 (or localhost) as HostPort reads
// it, or an IPv6 address in brackets, [::1]:9762.
bool ListenAddress(const std::string& text, std::string& host, std::uint16_t& port,
                   std::string& error) {
    const std::string form =
        "--listen takes ADDR:PORT, or [ADDR]:PORT for IPv6, not '" + text + "'";
    if (text.empty() || text.front() != '[') {
        if (text.find(':') == std::string::npos || std::count(text.begin(), text.end(), ':') > 1) {
            error = form;
            return false;
        }
        return HostPort("--listen", text, host, port, error);
    }
    const auto close = text.find(']');
    in6_addr a{};
    // For "[::1]:9762", close is 4; the text between the brackets must parse as IPv6, and a ':'
    // must follow the ']'.
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':' ||
        ::inet_pton(AF_INET6, text.substr(1, close - 1).c_str(), &a) != 1) {
        error = form;
        return false;
    }
    const auto n = device::ParseNumber(std::string_view(text).substr(close + 2), 0, 65535);
    if (!n) {
        error = "--listen: '" + text.substr(close + 2) + "' is no port (0..65535)";
        return false;
    }
    // The host is stored without its brackets; EndpointText puts them back when it shows the
    // address.
    host = text.substr(1, close - 1);
    port = static_cast<std::uint16_t>(*n);
    return true;
}

bool GoodName(const std::string& name) {
    // A name stands in a URL path: letters, digits, - _ . and not all digits
    // (a number names a processor by its index).
    if (name.empty() || name.size() > 64) return false;
    // "42" is refused while "dsp42" passes.
    if (std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // Dots alone are refused even though every character in them is allowed.
    if (name == "." || name == "..") return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == '.';
    });
}

bool CheckNames(const std::vector<ProcessorSpec>& specs, std::string& error) {
    // Names are checked in order, each against all the names before it, so the first bad or
    // repeated name is the one reported.
    for (std::size_t i = 0; i < specs.size(); ++i) {
        if (!GoodName(specs[i].name)) {
            error = "the processor name '" + specs[i].name +
                    "' is not a name: letters, digits, '-', '_' and '.', not a number alone";
            return false;
        }
        for (std::size_t j = 0; j < i; ++j)
            if (specs[j].name == specs[i].name) {
                error = "two processors are called '" + specs[i].name + "'";
                return false;
            }
    }
    return true;
}

// mqtt://HOST[:PORT] or mqtts://HOST[:PORT]; HOST a name, IPv4, or IPv6 in
// brackets; nothing after the port but an optional '/'.
bool MqttUrl(const std::string& text, MqttOptions& mqtt, std::string& error) {
    const std::string form =
        "the broker is mqtt://HOST[:PORT] or mqtts://HOST[:PORT], not '" + text + "'";
    std::string rest;
    bool tls = false;
    // rfind at position 0 only tests the prefix.
    if (text.rfind("mqtt://", 0) == 0) {
        rest = text.substr(7);
    } else if (text.rfind("mqtts://", 0) == 0) {
        rest = text.substr(8);
        tls = true;
    } else {
        error = form;
        return false;
    }
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    std::string host;
    std::string port;
    if (!rest.empty() && rest.front() == '[') {
        const auto close = rest.find(']');
        in6_addr a{};
        // A bracketed host must be an IPv6 address, and only ':' and a port may follow its ']'.
        if (close == std::string::npos ||
            ::inet_pton(AF_INET6, rest.substr(1, close - 1).c_str(), &a) != 1 ||
            (close + 1 < rest.size() && rest[close + 1] != ':')) {
            error = form;
            return false;
        }
        host = rest.substr(1, close - 1);
        if (close + 1 < rest.size()) port = rest.substr(close + 2);
    } else {
        // Without brackets, the first ':' ends the host, so the host holds no ':' on this path.
        const auto colon = rest.find(':');
        host = rest.substr(0, colon);
        if (colon != std::string::npos) port = rest.substr(colon + 1);
    }
    // ':' is allowed in the host for the IPv6 addresses taken from brackets; 253 is the longest
    // DNS name.
    const bool hostOk =
        !host.empty() && host.size() <= 253 && std::all_of(host.begin(), host.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '.' || c == ':';
        });
    const auto n =
        port.empty() ? std::optional<int>(tls ? 8883 : 1883) : device::ParseNumber(port, 1, 65535);
    if (!hostOk || !n) {
        error = form;
        return false;
    }
    // The fields are written only once everything is checked, so a refused URL leaves mqtt as it
    // was.
    mqtt.url = text;
    mqtt.host = host;
    mqtt.port = static_cast<std::uint16_t>(*n);
    mqtt.tls = tls;
    return true;
}

// A topic prefix: printable, no wildcard, ending in '/' (added when left out).
bool TopicPrefix(const std::string& key, const std::string& value, std::string& into,
                 std::string& error) {
    // '+' and '#' are MQTT's wildcards; characters up to and including space, and from 127 up, are
    // refused.
    const bool ok = !value.empty() && value.size() <= 128 && value.front() != '/' &&
                    std::all_of(value.begin(), value.end(),
                                [](char c) { return c > ' ' && c < 127 && c != '+' && c != '#'; });
    if (!ok) {
        error = key +
                " is a topic prefix of printable characters without '+', '#' or a "
                "leading '/', not '" +
                value + "'";
        return false;
    }
    // "ostrel" becomes "ostrel/", while "ostrel/" is kept as it is.
    into = value.back() == '/' ? value : value + "/";
    return true;
}

}  // namespace

// Shared by the --mqtt-* options and the [mqtt] section, keyed by the text after "--mqtt-"; each
// call sets one field and leaves the others untouched.
bool SetMqttKey(MqttOptions& mqtt, const std::string& key, const std::string& value,
                std::string& error) {
    if (key == "url") return MqttUrl(value, mqtt, error);
    if (key == "prefix") return TopicPrefix(key, value, mqtt.prefix, error);
    if (key == "discovery-prefix") return TopicPrefix(key, value, mqtt.discoveryPrefix, error);
    if (key == "client-id") {
        // What the broker knows the daemon by, and the first part of its processors' IDs.
        const bool ok = !value.empty() && value.size() <= 64 &&
                        std::all_of(value.begin(), value.end(), [](char c) {
                            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                   (c >= '0' && c <= '9') || c == '-' || c == '_';
                        });
        if (!ok) {
            error = "client-id takes 1..64 of A-Z, a-z, 0-9, '-' and '_', not '" + value + "'";
            return false;
        }
        mqtt.clientId = value;
        return true;
    }
    // The username and the two file paths are stored as given; nothing here opens the files.
    if (key == "username") {
        mqtt.username = value;
        return true;
    }
    if (key == "password-file") {
        mqtt.passwordFile = value;
        return true;
    }
    if (key == "ca-file") {
        mqtt.caFile = value;
        return true;
    }
    if (key == "level-rate") {
        const auto n = device::ParseNumber(value, 0, 20);
        if (!n) {
            error = "level-rate takes level messages a second, 0..20, not '" + value + "'";
            return false;
        }
        mqtt.levelRate = *n;
        return true;
    }
    // ParseDaemonArguments recognizes this message by its "unknown key" start and rewrites it as
    // an unknown option, so its wording matters.
    error = "unknown key of the broker '" + key + "'";
    return false;
}

std::string LinkText(const ProcessorSpec& spec) {
    switch (spec.link.kind) {
        case LinkKind::Net:
            return "net:" + spec.link.host + ":" + std::to_string(spec.link.port);
        case LinkKind::Serial:
            return "serial:" + spec.link.device;
        case LinkKind::Usb:
            return spec.link.device.empty() ? "usb" : "usb:" + spec.link.device;
    }
    // Reached only for a kind outside the three cases.
    return "";
}

std::string EndpointText(const std::string& host, std::uint16_t port) {
    const bool six = host.find(':') != std::string::npos;
    return (six ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool IsLoopback(const std::string& host) {
    // Only these two names match as text; an IPv4 address counts when its first octet is 127, as
    // in 127.0.1.1.
    if (host == "localhost" || host == "::1") return true;
    in_addr a{};
    if (::inet_pton(AF_INET, host.c_str(), &a) != 1) return false;
    // ntohl puts the address in host order, so the top byte is the first octet.
    return (ntohl(a.s_addr) >> 24) == 127;
}

std::optional<DaemonOptions> ParseDaemonArguments(std::span<const std::string> args,
                                                  std::string& error) {
    DaemonOptions o;
    // Set by --id and cleared by each new link, so that one link takes at most one --id.
    bool lastHasId = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        std::optional<std::string> inlineValue;
        if (a.rfind("--", 0) == 0)
            if (const auto eq = a.find('='); eq != std::string::npos) {
                inlineValue = a.substr(eq + 1);
                a = a.substr(0, eq);
            }
        // An inline value wins; otherwise the next argument is consumed, and i moves past it.
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) return inlineValue;
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return std::nullopt;
            }
            return args[++i];
        };
        // The option's value, a number lo..hi (`takes` says so in the error).
        auto number = [&](int lo, int hi, const std::string& takes) -> std::optional<int> {
            auto v = value();
            if (!v) return std::nullopt;
            const auto n = device::ParseNumber(*v, lo, hi);
            // For a number out of range, the message names the option and the accepted range; a
            // missing value keeps the message value() set.
            if (!n) error = a + " takes " + takes + ", not '" + *v + "'";
            return n;
        };
        // Options after a link bind to the last link given, so in --net a --name x --net b, x
        // names a.
        auto needLink = [&]() -> ProcessorSpec* {
            if (o.processors.empty()) {
                error = a + " belongs to a link: give --net, --serial or --usb before it";
                return nullptr;
            }
            return &o.processors.back();
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--net" || a == "--serial") {
            auto v = value();
            if (!v) return std::nullopt;
            ProcessorSpec p;
            if (a == "--net") {
                p.link.kind = LinkKind::Net;
                p.link.port = kDeviceTcpPort;
                // HostPort replaces the default port only when the value names one.
                if (!HostPort("--net", *v, p.link.host, p.link.port, error)) return std::nullopt;
                // A device link needs a real port, so 0, which HostPort lets through, is refused.
                if (p.link.port == 0) {
                    error = "--net: the port is 1..65535";
                    return std::nullopt;
                }
            } else {
                p.link.kind = LinkKind::Serial;
                p.link.device = *v;
            }
            o.processors.push_back(std::move(p));
            lastHasId = false;
        } else if (a == "--usb") {
            ProcessorSpec p;
            p.link.kind = LinkKind::Usb;
            // The path is optional: the next argument is taken only when it does not start with
            // "--", so --usb --name x leaves the path empty and names the link x.
            if (inlineValue)
                p.link.device = *inlineValue;
            else if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0)
                p.link.device = args[++i];
            o.processors.push_back(std::move(p));
            lastHasId = false;
        } else if (a == "--id") {
            auto v = value();
            if (!v) return std::nullopt;
            ProcessorSpec* p = needLink();
            if (!p) return std::nullopt;
            const auto n = device::ParseNumber(*v, 1, 254);
            if (!n) {
                error = "--id takes a device ID 1..254, not '" + *v + "'";
                return std::nullopt;
            }
            // Checked after the value is parsed, so a bad number is reported before a repeated
            // --id.
            if (lastHasId) {
                error = "one --id a link: give the link again for another device ID";
                return std::nullopt;
            }
            p->deviceId = *n;
            lastHasId = true;
        } else if (a == "--name") {
            auto v = value();
            if (!v) return std::nullopt;
            ProcessorSpec* p = needLink();
            if (!p) return std::nullopt;
            p->name = *v;
        } else if (a == "--password-file") {
            auto v = value();
            if (!v) return std::nullopt;
            ProcessorSpec* p = needLink();
            if (!p) return std::nullopt;
            p->passwordFile = *v;
        } else if (a == "--config") {
            auto v = value();
            if (!v) return std::nullopt;
            o.configFile = *v;
            o.configGiven = true;
        } else if (a == "--listen") {
            auto v = value();
            if (!v) return std::nullopt;
            if (!ListenAddress(*v, o.listenHost, o.listenPort, error)) return std::nullopt;
        } else if (a == "--token-file") {
            auto v = value();
            if (!v) return std::nullopt;
            o.tokenFile = *v;
        } else if (a == "--forward") {
            auto v = value();
            if (!v) return std::nullopt;
            // --forward and --no-forward override each other in order, and the last one wins;
            // forwardGiven stays set once --forward has appeared.
            o.forward = o.forwardGiven = true;
            if (!HostPort("--forward", *v, o.forwardHost, o.forwardPort, error))
                return std::nullopt;
        } else if (a == "--no-forward") {
            o.forward = false;
        } else if (a == "--forward-allow") {
            auto v = value();
            if (!v) return std::nullopt;
            // Repeats append with commas: --forward-allow A --forward-allow B gives "A,B".
            o.forwardAllow += (o.forwardAllow.empty() ? "" : ",") + *v;
        } else if (a == "--allow-host" || a == "--allow-origin") {
            auto v = value();
            if (!v) return std::nullopt;
            const bool hosts = a == "--allow-host";
            auto list = hosts ? ParseAllowedHosts(*v, error) : ParseAllowedOrigins(*v, error);
            if (!list) return std::nullopt;
            auto& into = hosts ? o.allowHosts : o.allowOrigins;
            // New entries are appended in order, skipping any already in the list.
            for (std::string& item : *list)
                if (std::find(into.begin(), into.end(), item) == into.end())
                    into.push_back(std::move(item));
        } else if (a == "--connections-per-peer") {
            const auto n = number(1, 512, "1..512");
            if (!n) return std::nullopt;
            o.connectionsPerPeer = *n;
        } else if (a == "--look-every") {
            const auto n = number(0, 1000, "milliseconds 0..1000 (0: no looks)");
            if (!n) return std::nullopt;
            o.lookEveryMs = *n;
        } else if (a == "--mqtt" || a.rfind("--mqtt-", 0) == 0) {
            auto v = value();
            if (!v) return std::nullopt;
            // --mqtt sets the url; for --mqtt-prefix the key is the text after the seven
            // characters of "--mqtt-", here "prefix".
            const std::string key = a == "--mqtt" ? "url" : a.substr(7);
            if (!SetMqttKey(o.mqtt, key, *v, error)) {
                if (error.rfind("unknown key", 0) == 0)
                    error = "unknown option '" + a + "' (ostreld --help lists them)";
                else
                    error = a + ": " + error;
                return std::nullopt;
            }
            // The keys and values given are kept in order, alongside the parsed settings.
            o.mqttGiven.emplace_back(key, *v);
        } else if (a == "--web") {
            auto v = value();
            if (!v) return std::nullopt;
            o.webDir = *v;
        } else {
            // args[i] is the argument as typed, with any '=value' still on it.
            error = "unknown option '" + args[i] + "' (ostreld --help lists them)";
            return std::nullopt;
        }
    }
    for (std::size_t i = 0; i < o.processors.size(); ++i)
        if (o.processors[i].name.empty()) o.processors[i].name = "dsp" + std::to_string(i);
    if (!CheckNames(o.processors, error)) return std::nullopt;
    return o;
}

std::optional<std::vector<ProcessorSpec>> ParseDaemonConfig(const std::string& text,
                                                            const std::string& shown,
                                                            std::string& error, MqttOptions* mqtt) {
    std::vector<ProcessorSpec> out;
    std::vector<bool> hasLink;
    // Broker keys build up here and are copied to *mqtt only after the whole file passes, so a
    // refused file leaves the caller's settings as they were.
    MqttOptions broker;
    bool inBroker = false;
    std::size_t at = 0;
    // `number` counts every line, blank and comment lines too, so the messages point at the right
    // line of the file.
    for (int number = 1; at < text.size(); ++number) {
        // A last line without a newline ends at the end of the text; `at` then passes the size,
        // and the loop ends.
        const auto end = std::min(text.find('\n', at), text.size());
        const std::string line = Trim(std::string_view(text).substr(at, end - at));
        at = end + 1;
        const std::string where = "line " + std::to_string(number) + " of " + shown;
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[') {
            if (line.back() != ']') {
                error = where + ": a section is [NAME]";
                return std::nullopt;
            }
            ProcessorSpec p;
            // The name is trimmed inside the brackets: [ living ] names living, and [] gives an
            // empty name, which CheckNames refuses.
            p.name = Trim(std::string_view(line).substr(1, line.size() - 2));
            // [mqtt] is the broker's section, no processor's.
            inBroker = p.name == "mqtt";
            // The broker state lasts until the next section header, so every key under [mqtt] goes
            // to SetMqttKey, and no processor can be named mqtt.
            if (inBroker) continue;
            out.push_back(std::move(p));
            hasLink.push_back(false);
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            error = where + ": '" + line + "' is no KEY = VALUE";
            return std::nullopt;
        }
        const std::string key = Trim(std::string_view(line).substr(0, eq));
        const std::string value = Trim(std::string_view(line).substr(eq + 1));
        if (inBroker) {
            if (!SetMqttKey(broker, key, value, error)) {
                error = where + ": " + error;
                return std::nullopt;
            }
            continue;
        }
        // Keys before the first section, other than under [mqtt], have no processor to go to.
        if (out.empty()) {
            error = where + ": a processor's keys follow its section [NAME]";
            return std::nullopt;
        }
        ProcessorSpec& p = out.back();
        // hasLink runs parallel to out and allows one of net, serial or usb per section.
        const bool link = key == "net" || key == "serial" || key == "usb";
        if (link && hasLink.back()) {
            error = where + ": one link a processor";
            return std::nullopt;
        }
        if (key == "net") {
            p.link.kind = LinkKind::Net;
            // As with --net, the default port is set first, and HostPort replaces it only when the
            // value has one.
            p.link.port = kDeviceTcpPort;
            if (!HostPort(where + ": net", value, p.link.host, p.link.port, error))
                return std::nullopt;
        } else if (key == "serial") {
            p.link.kind = LinkKind::Serial;
            p.link.device = value;
            if (value.empty()) {
                error = where + ": serial names the terminal device";
                return std::nullopt;
            }
        } else if (key == "usb") {
            p.link.kind = LinkKind::Usb;
            p.link.device = value;
        } else if (key == "id") {
            const auto n = device::ParseNumber(value, 1, 254);
            if (!n) {
                error = where + ": id takes a device ID 1..254";
                return std::nullopt;
            }
            p.deviceId = *n;
        } else if (key == "password-file") {
            p.passwordFile = value;
        } else if (IsOwnerKey(key)) {
            // Keys that IsOwnerKey accepts go to the processor's owner profile through
            // TakeOwnerKey.
            if (!TakeOwnerKey(p.owner, key, value, error)) {
                error = where + ": " + error;
                return std::nullopt;
            }
        } else {
            error = where + ": unknown key '" + key + "'";
            return std::nullopt;
        }
        // Marked only after the key is taken, so a refused link line never counts.
        if (link) hasLink.back() = true;
    }
    // Checked after the whole file, since a section's link may come after its other keys.
    for (std::size_t i = 0; i < out.size(); ++i)
        if (!hasLink[i]) {
            error =
                shown + ": the processor [" + out[i].name + "] has no link (net, serial or usb)";
            return std::nullopt;
        }
    for (ProcessorSpec& p : out)
        if (p.owner && !FinishOwnerProfile(*p.owner, p.name, error)) {
            error = shown + ": " + error;
            return std::nullopt;
        }
    // Unlike the command line, sections get no default names.
    if (!CheckNames(out, error)) return std::nullopt;
    if (mqtt) *mqtt = std::move(broker);
    return out;
}

std::optional<std::vector<ProcessorSpec>> ReadDaemonConfig(const std::string& path,
                                                           std::string& error, MqttOptions* mqtt) {
    BSTM bytes;
    int e = 0;
    // Reads at most kConfigMax bytes; the error reports WrongSize as a file over 1 MiB, and any
    // other failure by its errno reason.
    const FileReadStatus status = ReadRegularFile(path, 0, kConfigMax, bytes, &e);
    if (status != FileReadStatus::Ok) {
        error = "cannot read " + path + ": " +
                (status == FileReadStatus::WrongSize ? std::string("it is longer than 1 MiB")
                                                     : FileReadReason(e));
        return std::nullopt;
    }
    auto specs = ParseDaemonConfig(std::string(bytes.begin(), bytes.end()), path, error, mqtt);
    // Owner tokens are read only after the whole file has parsed, and a failure there drops the
    // result.
    if (specs && !ReadOwnerTokens(*specs, error)) return std::nullopt;
    return specs;
}

std::optional<std::string> ReadSecretFile(const std::string& path, const std::string& what,
                                          std::string& error) {
    // O_NOFOLLOW refuses a symbolic link as the last part of the path, and the checks that follow
    // use fstat on this descriptor, so they judge the very file that is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = "cannot read the " + what + " " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "the " + what + " " + path + " is not a regular file";
        return std::nullopt;
    }
    // Any group or other permission bit refuses the file: 0600 and 0400 pass, 0640 does not.
    if ((st.st_mode & 077) != 0) {
        ::close(fd);
        error = "the " + what + " " + path +
                " may be read by others than its owner: chmod 600 it (or 400)";
        return std::nullopt;
    }
    // One byte more than allowed, so a file of 4097 bytes or more shows up as too long.
    std::string text(kTokenFileMax + 1, '\0');
    const ssize_t n = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (n < 0 || static_cast<std::size_t>(n) > kTokenFileMax) {
        error = "the " + what + " " + path + " is no " + what;
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(n));
    // Only the first line is kept: "abc\r\n" gives abc; an empty file gives an empty string, which
    // the caller has to judge.
    text.resize(std::min(text.find_first_of("\r\n"), text.size()));
    return text;
}

std::optional<std::string> ReadTokenFile(const std::string& path, std::string& error) {
    auto text = ReadSecretFile(path, "token file", error);
    if (!text) return std::nullopt;
    // A first line shorter than 16 characters, or an empty one, is refused here.
    const bool ok = text->size() >= 16 && text->size() <= 128 &&
                    std::all_of(text->begin(), text->end(), [](char c) {
                        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                               (c >= '0' && c <= '9') || c == '-' || c == '_';
                    });
    if (!ok) {
        error = "the token in " + path +
                " is not 16..128 characters of A-Z, a-z, 0-9, '-' and '_' on its first line";
        return std::nullopt;
    }
    return text;
}

// The defaults and ranges it states match the parser's: 9761 is kDeviceTcpPort, --id takes 1..254,
// and the per-peer and look options take 1..512 and 0..1000.
std::string DaemonHelp() {
    return "Usage: ostreld [LINK [--id N] [--name NAME] [--password-file FILE]]... [OPTIONS]\n"
           "Holds one or more processors and serves them over HTTP and WebSocket.\n"
           "\n"
           "Links (each may be given several times; without any, the configuration file):\n"
           "  --net HOST[:PORT]     the network over IPv4, TCP port 9761 unless given\n"
           "  --serial DEVICE       RS-232 at 115200 baud 8N1 (--id N: its device ID, 1 unless "
           "given)\n"
           "  --usb [PATH]          USB: the first processor found, or the hidraw node PATH\n"
           "  --name NAME           the name of the link before it (dsp0, dsp1, ... unless given)\n"
           "  --password-file FILE  a locked processor's password, on the file's first line\n"
           "\n"
           "Options:\n"
           "  --config FILE         the processors, one section each (default "
           "/etc/ostrel/ostreld.conf)\n"
           "  --listen ADDR:PORT    where the API listens (default 127.0.0.1:9762; [ADDR]:PORT\n"
           "                        for IPv6); an address that is not loopback needs --token-file\n"
           "  --token-file FILE     the bearer token every call must carry (mode 600)\n"
           "  --allow-host LIST     other names the API is called by (comma-separated); the Host\n"
           "                        of a call must be one, loopback or the address it came to\n"
           "  --allow-origin LIST   pages of other origins that may call the API "
           "(http://HOST[:PORT],\n"
           "                        comma-separated); changes from any other page are refused\n"
           "  --connections-per-peer N\n"
           "                        connections one address may hold (1..512, default 32)\n"
           "  --look-every MS       while a link is idle, look at a part of its processor's\n"
           "                        settings every MS ms, so that a change at its front shows\n"
           "                        within a second (default 30; 0: no looks)\n"
           "  --web DIR             the web remote's files (default /usr/share/ostrel/web)\n"
           "  --forward ADDR:PORT   where the first processor's own protocol is forwarded, for\n"
           "                        the editor and ostrel --net (default 127.0.0.1:9761)\n"
           "  --no-forward          no forwarded port\n"
           "  --forward-allow LIST  the peers the forwarded port takes: addresses and\n"
           "                        ADDR/BITS networks, comma-separated (default: loopback)\n"
           "  --mqtt URL            an MQTT broker, mqtt://HOST[:PORT] or mqtts://HOST[:PORT],\n"
           "                        on which the processors' state and commands are published,\n"
           "                        with Home Assistant's discovery\n"
           "  --mqtt-prefix P, --mqtt-discovery-prefix P, --mqtt-client-id ID,\n"
           "  --mqtt-username NAME, --mqtt-password-file FILE, --mqtt-ca-file FILE,\n"
           "  --mqtt-level-rate N   the broker's other settings, as the configuration's [mqtt]\n"
           "                        section names them (ostreld(8))\n"
           "  --help, --version\n";
}

}  // namespace ostrel::service
