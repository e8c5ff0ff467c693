#pragma once
// The command line and the configuration file of `ostreld`: the processors it
// holds (each a link as `ostrel` takes it, with a name), where it listens,
// its token, its web folder and the forwarded port. No Qt.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "LConnection.h"

namespace ostrel::service {

struct OwnerProfile;  // LOwnerProfile.h

struct ProcessorSpec {
    std::string name;  // how the API names it besides its index
    device::LinkTarget link;
    int deviceId = 1;
    std::optional<std::string> passwordFile;  // a locked processor's password
    std::shared_ptr<OwnerProfile> owner;      // the room owner's profile; none: no owner
    // While the link is idle, a part of the processor's settings is looked at
    // every this many ms (LConnection::KeepCurrent); 0: never.
    int lookEveryMs = 30;
};

// The bridge to an MQTT broker (LMqttBridge.h): none unless `url` is given.
struct MqttOptions {
    std::string url;  // mqtt://HOST[:PORT] or mqtts://HOST[:PORT], as given
    std::string host;
    std::uint16_t port = 1883;
    bool tls = false;
    std::string prefix = "ostrel/";                  // of the state and command topics
    std::string discoveryPrefix = "homeassistant/";  // of Home Assistant's discovery
    std::string clientId;                            // empty: "ostreld-" and the host's name
    std::string username;
    std::optional<std::string> passwordFile;  // readable by its owner alone
    std::optional<std::string> caFile;        // empty: the system's certificates
    int levelRate = 1;                        // level messages a second (0: none)
};

struct DaemonOptions {
    std::vector<ProcessorSpec> processors;
    std::string listenHost = "127.0.0.1";
    std::uint16_t listenPort = 9762;
    std::optional<std::string> tokenFile;
    // The processor's own protocol, forwarded (LForwarder.h): where, and the
    // peers admitted (comma-separated addresses and ADDR/BITS networks;
    // empty: loopback alone).
    bool forward = true;
    bool forwardGiven = false;  // --forward: a port that cannot be had is an error
    std::string forwardHost = "127.0.0.1";
    std::uint16_t forwardPort = 9761;
    std::string forwardAllow;
    std::string webDir = "/usr/share/ostrel/web";
    // Who may call the API besides its own page (LRequestChecks.h): the other
    // names of the service (--allow-host) and the origins of other pages
    // (--allow-origin), each checked and canonical; and how many connections
    // one peer address may hold (--connections-per-peer).
    std::vector<std::string> allowHosts;
    std::vector<std::string> allowOrigins;
    int connectionsPerPeer = 32;
    int lookEveryMs = 30;  // --look-every: every processor's (ProcessorSpec)
    MqttOptions mqtt;
    // The --mqtt... options given: they win over the configuration's [mqtt].
    std::vector<std::pair<std::string, std::string>> mqttGiven;
    std::string configFile = "/etc/ostrel/ostreld.conf";
    bool configGiven = false;  // --config: the file must be there
    bool help = false;
    bool version = false;
};

inline constexpr const char* kDefaultConfig = "/etc/ostrel/ostreld.conf";

// Parses the arguments (without the program name); nothing, and why, on a
// usage error. The processors of the configuration file are not read here.
std::optional<DaemonOptions> ParseDaemonArguments(std::span<const std::string> args,
                                                  std::string& error);

// The processors of a configuration file: one section a processor, its name
// in brackets, then `net = HOST[:PORT]`, `serial = DEVICE` with `id = N`, or
// `usb =` / `usb = PATH`, and `password-file = FILE`, and the keys of its
// owner's profile (LOwnerProfile.h: their tokens are read from their files
// too); the section [mqtt] is the broker's (SetMqttKey), put into `mqtt`
// when given. Blank lines and lines that begin with # or ; are skipped.
// Nothing, and why, when it cannot
// be read or says something else.
std::optional<std::vector<ProcessorSpec>> ReadDaemonConfig(const std::string& path,
                                                           std::string& error,
                                                           MqttOptions* mqtt = nullptr);
// The same, from the text itself; `shown` names it in the reasons.
std::optional<std::vector<ProcessorSpec>> ParseDaemonConfig(const std::string& text,
                                                            const std::string& shown,
                                                            std::string& error,
                                                            MqttOptions* mqtt = nullptr);

// One key of the broker's settings, as the [mqtt] section and the --mqtt...
// options name them: url, prefix, discovery-prefix, client-id, username,
// password-file, ca-file, level-rate. False, and why, for a key or value
// refused.
bool SetMqttKey(MqttOptions& mqtt, const std::string& key, const std::string& value,
                std::string& error);

// What the API calls a processor's link: "net:HOST:PORT", "serial:DEVICE",
// "usb" or "usb:PATH".
std::string LinkText(const ProcessorSpec& spec);

// An address is loopback (127.0.0.0/8, ::1, localhost).
bool IsLoopback(const std::string& host);

// An address and port as the log names them: "127.0.0.1:9762", "[::1]:9762".
std::string EndpointText(const std::string& host, std::uint16_t port);

// The bearer token of a file: its first line, of 16..128 characters
// [A-Za-z0-9_-]. The file must be a regular file its owner alone may read
// (no group or other permission bits). Nothing, and why, otherwise.
std::optional<std::string> ReadTokenFile(const std::string& path, std::string& error);

// The first line of a secret's file (`what` names it in the reasons): a
// regular file of up to 4 KiB that its owner alone may read, as the token's.
std::optional<std::string> ReadSecretFile(const std::string& path, const std::string& what,
                                          std::string& error);

std::string DaemonHelp();

}  // namespace ostrel::service
