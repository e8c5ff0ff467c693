#pragma once
// `ostrel discover`: the editor's discovery probes (the framed request 0x16
// to the multicast group, the text probe to each local network's broadcast
// address), repeated every 500 ms for about 2 s, and the addresses that
// answer from the device's UDP port.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LNetDiscovery.h"

namespace ostrel::cli {

struct DiscoverOptions {
    // --to: both probes to this one address and port instead.
    std::optional<std::string> toAddress;
    std::uint16_t toPort = netd::kDeviceUdpPort;
    std::chrono::milliseconds duration{2000};
};

struct DiscoveredProcessor {
    std::string address;   // a.b.c.d
    std::string identity;  // the printable text of its answer
};

// ADDR[:PORT], ADDR an IPv4 address.
bool ParseProbeTarget(const std::string& text, DiscoverOptions& options, std::string& error);

// The processors that answered, in the order they did; an error when no
// probe could be sent at all.
std::vector<DiscoveredProcessor> DiscoverProcessors(const DiscoverOptions& options,
                                                    std::string& error);

}  // namespace ostrel::cli
