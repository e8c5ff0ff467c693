#pragma once
// The command line and the configuration file of `ostreld`: the processors it
// holds (each a link as `ostrel` takes it, with a name), where it listens,
// its token, its web folder and the forwarded port. No Qt.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "LConnection.h"

namespace ostrel::service {

struct ProcessorSpec {
    std::string name;  // how the API names it besides its index
    device::LinkTarget link;
    int deviceId = 1;
    std::optional<std::string> passwordFile;  // a locked processor's password
    // While the link is idle, a part of the processor's settings is looked at
    // every this many ms (LConnection::KeepCurrent); 0: never.
    int lookEveryMs = 30;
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
// `usb =` / `usb = PATH`, and `password-file = FILE`. Blank lines and lines
// that begin with # or ; are skipped. Nothing, and why, when it cannot be
// read or says something else.
std::optional<std::vector<ProcessorSpec>> ReadDaemonConfig(const std::string& path,
                                                           std::string& error);
// The same, from the text itself; `shown` names it in the reasons.
std::optional<std::vector<ProcessorSpec>> ParseDaemonConfig(const std::string& text,
                                                            const std::string& shown,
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

std::string DaemonHelp();

}  // namespace ostrel::service
