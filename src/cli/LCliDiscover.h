#pragma once
// `ostrel discover`: the editor's discovery probes (the framed request 0x16
// to the multicast group, the text probe to each local network's broadcast
// address), repeated every 500 ms for about 2 s, and the addresses that
// answer from the device's UDP port.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "LNetDiscovery.h"

namespace ostrel::cli {

// An address the probes go to in place of the local networks (--to).
struct ProbeTarget {
    std::string address;  // a.b.c.d
    std::uint16_t port = netd::kDeviceUdpPort;
};

struct DiscoverOptions {
    // Both probes to each of these instead, in the same window of time.
    std::vector<ProbeTarget> targets;
    std::chrono::milliseconds duration{2000};
};

struct DiscoveredProcessor {
    std::string address;                        // a.b.c.d
    std::uint16_t port = netd::kDeviceUdpPort;  // the UDP port it answered from
    // Its answer's bytes as they are, but the zero bytes and blanks that end
    // it: whoever shows it escapes what needs escaping.
    std::string identity;
};

// The processors that answered, one for each address and port, in the order
// they did; an error when no probe could be sent at all.
std::vector<DiscoveredProcessor> DiscoverProcessors(const DiscoverOptions& options,
                                                    std::string& error);

}  // namespace ostrel::cli
