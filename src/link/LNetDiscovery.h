#pragma once
// The network side's plain rules: IPv4 addresses as the device list shows
// them, the broadcast table that discovery walks, the order of the address
// list, which datagrams count as frames, and the traffic-line texts. No Qt,
// no sockets; the main window's network glue (FMainNet.cpp) uses these.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LBstm.h"

namespace netd {

// An IPv4 address, first octet first (192.168.1.101 = {192, 168, 1, 101}).
using Ipv4 = std::array<std::uint8_t, 4>;

inline constexpr Ipv4 kDefaultDeviceAddress{192, 168, 1, 101};
inline constexpr std::uint16_t kDeviceTcpPort = 9761;        // the device's TCP server
inline constexpr std::uint16_t kDeviceUdpPort = 30303;       // probes and frame copies go here;
                                                             // discovery answers come from it
inline constexpr std::uint16_t kFrameSourcePort = 39030;     // UDP frames only from this port
inline constexpr Ipv4 kDiscoveryGroup{239, 254, 50, 123};    // multicast group of the request
inline constexpr std::uint16_t kDiscoveryGroupPort = 39030;  // and its port
inline constexpr std::size_t kLastFrameSize = 70;            // the largest frame is 62 bytes
inline constexpr std::size_t kMaxDatagramFrame = 128;        // the links' receive buffer
inline constexpr std::size_t kShortReadLimit = 5;            // TCP reads this short are resends

// "%d.%d.%d.%d", first octet first.
std::string IpText(const Ipv4& a);
// Four decimal octets 0..255 separated by dots, nothing else; else nothing.
std::optional<Ipv4> ParseIp(std::string_view text);
// The address with its last octet replaced by 255 (the probe target of a network).
Ipv4 BroadcastOf(const Ipv4& a);
// The order of the address list: the four octets read as a number whose least
// significant byte is the first octet, so the last octet decides first.
std::uint32_t AddressOrderKey(const Ipv4& a);
// Where a discovery answer from `a` goes in a list kept in that order: the
// index of the first entry whose key is not below a's, or the end; nothing
// when `a` is listed already.
std::optional<std::size_t> AnswerInsertIndex(const std::vector<Ipv4>& list, const Ipv4& a);

// The probe targets of one discovery scan: entry 0 is the first address of
// the host at start; entries 1.. are the host's addresses of the last scan.
// Room for entry 0 and four more; further addresses are left out.
struct BroadcastTable {
    static constexpr int kEntries = 5;
    std::array<std::string, kEntries> entries;  // "%d.%d.%d.%d", empty = none
    int hostIndex = 0;                          // entry probed last
    int hostCount = 0;                          // entries in use

    // Entry 0 from the first address (targetOf maps an address to its probe
    // target). No address leaves entry 0 empty. Returns the entry written.
    template <class TargetOf>
    const std::string& SetLocal(const std::vector<Ipv4>& addresses, TargetOf targetOf) {
        entries[0] = addresses.empty() ? std::string() : IpText(targetOf(addresses.front()));
        return entries[0];
    }
    // Restarts the walk and fills entries 1.. from the addresses. Returns the
    // entries written, in order.
    template <class TargetOf>
    std::vector<std::string> List(const std::vector<Ipv4>& addresses, TargetOf targetOf) {
        hostIndex = 0;
        std::vector<std::string> written;
        std::size_t k = 1;
        for (const Ipv4& a : addresses) {
            if (k >= entries.size()) break;
            entries[k++] = IpText(targetOf(a));
            written.push_back(entries[k - 1]);
        }
        hostCount = static_cast<int>(k);
        return written;
    }
    // The entry to probe now; empty when there is none.
    std::string Current() const {
        return hostIndex >= 0 && hostIndex < kEntries ? entries[hostIndex] : std::string();
    }
    // One timer step: moves to the next entry and returns true, or false when
    // the scan has probed the last entry.
    bool Step() {
        if (hostIndex < hostCount - 1) {
            ++hostIndex;
            return true;
        }
        return false;
    }
};

// The framed discovery request 10 02 00 01 01 16 10 03 17 (device ID 1, code
// 0x16) and the text probe "Discovery: Who is out there?" with its zero byte.
BSTM DiscoveryRequest();
BSTM DiscoveryProbe();

// A datagram is taken as a frame only when it starts 10 02, is at least a
// frame without payload long, fits the link's buffer and is exactly its
// length byte (byte 4) + 8 bytes long.
bool IsFrameDatagram(const std::uint8_t* bytes, std::size_t count);

// How many bytes of a read the traffic line shows: up to byte 4 (taken as a
// signed byte) + 8, never more than were read; a read too short to have byte
// 4 shows whole.
std::size_t LoggedByteCount(const std::uint8_t* bytes, std::size_t count);

// "Scan Host %d/%d: %s, ListIndex = %d".
std::string ScanHostLine(int hostIndex, int hostCount, std::string_view entry, int listIndex);

}  // namespace netd
