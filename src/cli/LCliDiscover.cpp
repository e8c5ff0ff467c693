/*
 * Finds processors on the network by sending discovery probes over one UDP socket for a fixed
 * window and keeping the peers that answer. DiscoverProcessors first picks its destinations. With
 * --to targets, each target gets both the framed request and the text probe. Without targets, the
 * request goes to the discovery group and the text probe goes to every broadcast address
 * BroadcastTargets finds. It then loops until the window ends or the event loop reports an
 * interruption, resending every 500 ms and polling for answers in between. An answer counts only
 * from an expected port, and each address and port pair is kept once, trimmed by Identity.
 */
#include "LCliDiscover.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "LEventLoop.h"
#include "LNetDiscovery.h"

namespace ostrel::cli {

namespace {

constexpr auto kProbeEvery = std::chrono::milliseconds(500);

// The four bytes of the Ipv4 are copied into s_addr as they are, so they are taken in network
// order; only the port goes through htons.
sockaddr_in Endpoint(const netd::Ipv4& a, std::uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    std::memcpy(&to.sin_addr.s_addr, a.data(), 4);
    return to;
}

// The broadcast address of every IPv4 network of this host that is up, but
// loopback: the targets of the text probe.
std::vector<netd::Ipv4> BroadcastTargets() {
    std::vector<netd::Ipv4> out;
    ifaddrs* list = nullptr;
    // When the interface list cannot be read, the result is empty, and the caller then reports
    // that only loopback is available.
    if (::getifaddrs(&list) != 0) return out;
    for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
        if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        netd::Ipv4 a{};
        // The broadcast address the interface reports is preferred; an interface without one gets
        // it derived from its own address by netd::BroadcastOf.
        if ((i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr != nullptr) {
            std::memcpy(a.data(), &reinterpret_cast<sockaddr_in*>(i->ifa_broadaddr)->sin_addr, 4);
        } else {
            netd::Ipv4 own{};
            std::memcpy(own.data(), &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, 4);
            a = netd::BroadcastOf(own);
        }
        // Several interfaces on one network yield the same broadcast address; it is kept once, so
        // each round sends one probe there.
        if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
    }
    ::freeifaddrs(list);
    return out;
}

// The answer as a text: the zero bytes and blanks that pad its end go.
std::string Identity(const std::uint8_t* bytes, std::size_t n) {
    // Only the end is trimmed: zero bytes or blanks inside the answer stay, so "AB\0 C \0" becomes
    // "AB\0 C".
    std::string text(reinterpret_cast<const char*>(bytes), n);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

}  // namespace

std::vector<DiscoveredProcessor> DiscoverProcessors(const DiscoverOptions& options,
                                                    std::string& error) {
    std::vector<DiscoveredProcessor> found;
    // Local networks are looked up only when no --to target is given; with targets the broadcast
    // list stays empty.
    const std::vector<netd::Ipv4> broadcasts =
        options.targets.empty() ? BroadcastTargets() : std::vector<netd::Ipv4>();
    if (options.targets.empty() && broadcasts.empty()) {
        // Nothing but this machine would hear the probes.
        error =
            "this machine's only network is loopback: give the processor's address with --to "
            "ADDR";
        return found;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("cannot open a UDP socket: ") + std::strerror(errno);
        return found;
    }
    // SO_BROADCAST lets sendto reach a broadcast address; binding to the zero address and port
    // leaves both to the system.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    ::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any);

    const BSTM request = netd::DiscoveryRequest();
    const BSTM probe = netd::DiscoveryProbe();
    // One datagram of a round: where it goes and which of the two probes it carries; the pointer
    // refers to request or probe, which live until the function returns.
    struct Send {
        sockaddr_in to;
        const BSTM* bytes;
    };
    std::vector<Send> sends;
    // A processor answers from the port it was probed at.
    std::vector<std::uint16_t> answerPorts;
    for (const ProbeTarget& t : options.targets) {
        const auto address = netd::ParseIp(t.address);
        // A target whose address does not parse is skipped; if all of them fail, nothing is ever
        // sent, and the run ends with the no-network error unless an answer arrives.
        if (!address) continue;
        const sockaddr_in to = Endpoint(*address, t.port);
        sends.push_back({to, &request});
        sends.push_back({to, &probe});
        answerPorts.push_back(t.port);
    }
    if (options.targets.empty()) {
        // Without targets, only answers from the device's UDP port count, including answers to the
        // request sent to the group's port.
        answerPorts.push_back(netd::kDeviceUdpPort);
        sends.push_back({Endpoint(netd::kDiscoveryGroup, netd::kDiscoveryGroupPort), &request});
        for (const netd::Ipv4& b : broadcasts)
            sends.push_back({Endpoint(b, netd::kDeviceUdpPort), &probe});
    }

    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + options.duration;
    // The first round goes out at once; nextProbe then advances in 500 ms steps from the start
    // rather than from the time of sending.
    auto nextProbe = Clock::now();
    bool anySent = false;
    while (Clock::now() < end && !device::LEventLoop::Interrupted()) {
        if (Clock::now() >= nextProbe) {
            // A network that cannot be reached (no route) is skipped.
            for (const Send& s : sends)
                if (::sendto(fd, s.bytes->data(), s.bytes->size(), 0,
                             reinterpret_cast<const sockaddr*>(&s.to), sizeof s.to) >= 0)
                    anySent = true;
            nextProbe += kProbeEvery;
        }
        // The wait runs to the next round or the window's end, whichever comes first, rounded up
        // to whole milliseconds and never negative: 0.3 ms left gives 1, and a passed deadline
        // gives 0.
        const auto wait = std::min(nextProbe, end) - Clock::now();
        pollfd p{fd, POLLIN, 0};
        const int ms = static_cast<int>(
            std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
        // A timeout and a poll error both go back to the loop's checks, which resend or end the
        // window.
        if (::poll(&p, 1, ms) <= 0) continue;
        std::uint8_t buffer[512];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n =
            ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0 || std::find(answerPorts.begin(), answerPorts.end(), ntohs(from.sin_port)) ==
                         answerPorts.end())
            continue;
        netd::Ipv4 a{};
        std::memcpy(a.data(), &from.sin_addr.s_addr, 4);
        const std::string address = netd::IpText(a);
        const std::uint16_t port = ntohs(from.sin_port);
        // Each peer once: processors behind one address answer from ports of their own.
        const bool known = std::any_of(found.begin(), found.end(), [&](const auto& p) {
            return p.address == address && p.port == port;
        });
        if (!known) found.push_back({address, port, Identity(buffer, std::size_t(n))});
    }
    ::close(fd);
    // If probes were sent but nobody answered, the result is empty and error is left untouched.
    if (!anySent && found.empty()) error = "no network to send the discovery probes to";
    return found;
}

}  // namespace ostrel::cli
