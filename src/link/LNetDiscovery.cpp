/*
 * Implements the network side's plain rules: turning IPv4 addresses into text and back, the probe
 * target and sort key of an address, where a discovery answer goes in the sorted list, and which
 * datagrams count as frames. None of these functions keep state; they only read their arguments.
 */
#include "LNetDiscovery.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "LCmd.h"

namespace netd {

std::string IpText(const Ipv4& a) {
    char text[20];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
    return text;
}

std::optional<Ipv4> ParseIp(std::string_view text) {
    Ipv4 a{};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i > 0) {
            if (p == end || *p != '.') return std::nullopt;
            ++p;
        }
        // Each octet must start with a digit, so an empty octet such as "1..2.3" fails here.
        if (p == end || *p < '0' || *p > '9') return std::nullopt;
        unsigned value = 0;
        // At most three digits are read per octet: "1234.0.0.0" parses 123, then fails the dot
        // check on '4'; a value of 256 to 999 fails the 255 bound.
        const auto [next, ec] = std::from_chars(p, std::min(end, p + 3), value);
        if (ec != std::errc() || value > 255) return std::nullopt;
        a[i] = static_cast<std::uint8_t>(value);
        p = next;
    }
    if (p != end) return std::nullopt;
    return a;
}

Ipv4 BroadcastOf(const Ipv4& a) {
    return {a[0], a[1], a[2], 255};
}

std::uint32_t AddressOrderKey(const Ipv4& a) {
    return static_cast<std::uint32_t>(a[0]) | static_cast<std::uint32_t>(a[1]) << 8 |
           static_cast<std::uint32_t>(a[2]) << 16 | static_cast<std::uint32_t>(a[3]) << 24;
}

std::optional<std::size_t> AnswerInsertIndex(const std::vector<Ipv4>& list, const Ipv4& a) {
    // A duplicate is caught here, so equal keys in the loop below come only from distinct
    // addresses.
    if (std::find(list.begin(), list.end(), a) != list.end()) return std::nullopt;
    const std::uint32_t key = AddressOrderKey(a);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (AddressOrderKey(list[i]) >= key) return i;
    }
    return list.size();
}

BSTM DiscoveryRequest() {
    return {0x10, 0x02, 0x00, 0x01, 0x01, 0x16, 0x10, 0x03, 0x17};
}

BSTM DiscoveryProbe() {
    static constexpr std::string_view kText = "Discovery: Who is out there?";
    BSTM probe(kText.begin(), kText.end());
    // The string_view carries no terminator, so the zero byte is appended by hand.
    probe.push_back(0);
    return probe;
}

bool IsFrameDatagram(const std::uint8_t* bytes, std::size_t count) {
    if (count < 9 || count > kMaxDatagramFrame) return false;
    if (bytes[0] != 0x10 || bytes[1] != 0x02) return false;
    return count == static_cast<std::size_t>(bytes[kFrameLenAt]) + kFrameOverhead;
}

std::size_t LoggedByteCount(const std::uint8_t* bytes, std::size_t count) {
    if (count <= 4) return count;
    // The length byte is read as signed: a length of 0x80 or more shows fewer
    // bytes, never a negative count.
    const int limit = static_cast<int>(static_cast<std::int8_t>(bytes[kFrameLenAt])) +
                      static_cast<int>(kFrameOverhead);
    // For example, a length byte of 0x80 is read as -128, so the sum stays at or below zero and
    // nothing is shown.
    if (limit <= 0) return 0;
    return std::min(count, static_cast<std::size_t>(limit));
}

std::string ScanHostLine(int hostIndex, int hostCount, std::string_view entry, int listIndex) {
    return "Scan Host " + std::to_string(hostIndex) + "/" + std::to_string(hostCount) + ": " +
           std::string(entry) + ", ListIndex = " + std::to_string(listIndex);
}

}  // namespace netd
