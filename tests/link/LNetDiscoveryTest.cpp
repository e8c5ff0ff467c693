// The network side's plain rules: addresses, the broadcast table, the order
// of the address list, which datagrams are frames, and the traffic lines.
#include <gtest/gtest.h>

#include "LNetDiscovery.h"
#include "LTrafficLog.h"

namespace l_net_discovery_test {

using netd::Ipv4;

// Checks the network discovery helpers with self-contained gtest cases that share no state:
// address text and parsing, broadcast addresses, the order of answering addresses, the probe
// table's stepping, the discovery datagram bytes, the frame check for received datagrams, and
// traffic log lines. Each case compares results against literal values, so the cases pin down
// exact byte layouts, lengths and orderings.
TEST(NetAddress, TextAndParseRoundTrip) {
    EXPECT_EQ(netd::IpText({192, 168, 1, 101}), "192.168.1.101");
    EXPECT_EQ(netd::IpText({0, 0, 0, 0}), "0.0.0.0");
    EXPECT_EQ(netd::ParseIp("10.0.0.77"), (Ipv4{10, 0, 0, 77}));
    EXPECT_EQ(netd::ParseIp("255.255.255.255"), (Ipv4{255, 255, 255, 255}));
    // Each string must make ParseIp return an empty result: a wrong octet count, an octet over 255
    // or of four digits, an empty octet, a trailing space or dot, letters, or a sign.
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1..2.3", "1.2.3.4 ", "a.b.c.d",
                            "1.2.3.-4", "1234.1.1.1", "1.2.3.4."}) {
        EXPECT_FALSE(netd::ParseIp(bad)) << bad;
    }
}

TEST(NetAddress, BroadcastReplacesTheLastOctet) {
    EXPECT_EQ(netd::BroadcastOf({192, 168, 1, 7}), (Ipv4{192, 168, 1, 255}));
    EXPECT_EQ(netd::BroadcastOf({10, 1, 2, 3}), (Ipv4{10, 1, 2, 255}));
}

TEST(NetAddress, AnswersSortByTheLastOctetFirst) {
    std::vector<Ipv4> list;
    auto add = [&](Ipv4 a) {
        // AnswerInsertIndex returns the slot that keeps the sort order, or nothing if the address
        // is already listed; the lambda inserts only in the first case and reports which case it
        // was.
        auto at = netd::AnswerInsertIndex(list, a);
        if (at) list.insert(list.begin() + static_cast<std::ptrdiff_t>(*at), a);
        return at.has_value();
    };
    EXPECT_TRUE(add({192, 168, 1, 50}));
    EXPECT_TRUE(add({192, 168, 1, 20}));
    EXPECT_EQ(list, (std::vector<Ipv4>{{192, 168, 1, 20}, {192, 168, 1, 50}}));
    // 10.0.0.9 and 192.168.1.5: the last octet decides, 5 before 9.
    EXPECT_TRUE(add({10, 0, 0, 9}));
    EXPECT_TRUE(add({192, 168, 1, 5}));
    EXPECT_EQ(list, (std::vector<Ipv4>{
                        {192, 168, 1, 5}, {10, 0, 0, 9}, {192, 168, 1, 20}, {192, 168, 1, 50}}));
    // Same last octet: the third octet decides, then the second, then the first.
    EXPECT_TRUE(add({10, 0, 1, 9}));
    EXPECT_EQ(list[2], (Ipv4{10, 0, 1, 9}));
    EXPECT_FALSE(add({192, 168, 1, 20}));  // listed already
    EXPECT_EQ(list.size(), 5u);
}

TEST(BroadcastTable, TwoNetworksProbeTheFirstTwiceThenTheSecond) {
    netd::BroadcastTable t;
    const std::vector<Ipv4> host{{192, 168, 1, 7}, {10, 1, 2, 3}};
    // SetLocal returns the first host's broadcast, which becomes entry 0.
    EXPECT_EQ(t.SetLocal(host, netd::BroadcastOf), "192.168.1.255");
    EXPECT_EQ(t.List(host, netd::BroadcastOf),
              (std::vector<std::string>{"192.168.1.255", "10.1.2.255"}));
    // hostCount is entry 0 plus one entry per listed host: 1 + 2 = 3.
    EXPECT_EQ(t.hostCount, 3);
    // Current starts at entry 0 and each true Step moves on one entry, so the first network is
    // probed as entry 0 and again as entry 1.
    std::vector<std::string> probed{t.Current()};
    while (t.Step()) probed.push_back(t.Current());
    EXPECT_EQ(probed, (std::vector<std::string>{"192.168.1.255", "192.168.1.255", "10.1.2.255"}));
    // After the last entry, Step keeps returning false.
    EXPECT_FALSE(t.Step());  // the scan stays at its end
    // A new scan starts again at entry 0.
    t.List(host, netd::BroadcastOf);
    // Calling List resets hostIndex to 0.
    EXPECT_EQ(t.hostIndex, 0);
}

TEST(BroadcastTable, MoreThanFourAddressesAndNoAddress) {
    netd::BroadcastTable t;
    std::vector<Ipv4> many;
    for (std::uint8_t i = 1; i <= 7; ++i) many.push_back({10, i, 0, 1});
    t.SetLocal(many, netd::BroadcastOf);
    EXPECT_EQ(t.List(many, netd::BroadcastOf).size(), 4u);  // entry 0 and four more
    EXPECT_EQ(t.hostCount, 5);
    EXPECT_EQ(t.entries[4], "10.4.0.255");

    netd::BroadcastTable none;
    EXPECT_EQ(none.SetLocal({}, netd::BroadcastOf), "");
    EXPECT_TRUE(none.List({}, netd::BroadcastOf).empty());
    // With no address, hostCount still counts entry 0, which holds the empty string that SetLocal
    // returned.
    EXPECT_EQ(none.hostCount, 1);
    EXPECT_EQ(none.Current(), "");  // nothing to probe
    EXPECT_FALSE(none.Step());
}

TEST(NetDatagram, RequestAndProbeBytes) {
    EXPECT_EQ(netd::DiscoveryRequest(),
              (BSTM{0x10, 0x02, 0x00, 0x01, 0x01, 0x16, 0x10, 0x03, 0x17}));
    const BSTM probe = netd::DiscoveryProbe();
    ASSERT_EQ(probe.size(), 29u);
    // The probe is the 28-character text plus a terminating zero byte, giving 29 bytes.
    EXPECT_EQ(std::string(probe.begin(), probe.end() - 1), "Discovery: Who is out there?");
    EXPECT_EQ(probe.back(), 0);
}

TEST(NetDatagram, OnlyWholeFramesThatFitAreFrames) {
    const BSTM keepAlive{0x10, 0x02, 0x01, 0x00, 0x01, 0x12, 0x10, 0x03, 0x13};
    EXPECT_TRUE(netd::IsFrameDatagram(keepAlive.data(), keepAlive.size()));
    struct Case {
        const char* what;
        BSTM bytes;
    };
    BSTM oversized(263, 0);  // LEN 255: length matches, but no frame is this long
    oversized[0] = 0x10;
    oversized[1] = 0x02;
    oversized[4] = 0xFF;
    // A frame's size must equal byte 4 + 8. Here 120 + 8 = 128 is accepted, while the oversized
    // case's 255 + 8 = 263 is refused even though the size matches.
    BSTM longest(128, 0);
    longest[0] = 0x10;
    longest[1] = 0x02;
    longest[4] = 120;
    EXPECT_TRUE(netd::IsFrameDatagram(longest.data(), longest.size()));
    // "one byte missing" sets byte 4 to 2, so it needs 10 bytes but has 9. "LEN 0" has the
    // matching 0 + 8 = 8 bytes and is still refused. "short" has no byte 4 at all.
    for (const Case& c : {
             Case{"empty", {}},
             Case{"short", {0x10, 0x02, 0x01, 0x00}},
             Case{"one byte too many", {0x10, 0x02, 0x01, 0x00, 0x01, 0x12, 0x10, 0x03, 0x13, 0}},
             Case{"one byte missing", {0x10, 0x02, 0x01, 0x00, 0x02, 0x12, 0x10, 0x03, 0x13}},
             Case{"no start", {0x55, 0x02, 0x01, 0x00, 0x01, 0x12, 0x10, 0x03, 0x13}},
             Case{"LEN 0", {0x10, 0x02, 0x01, 0x00, 0x00, 0x12, 0x10, 0x03}},
             Case{"oversized", oversized},
         }) {
        EXPECT_FALSE(netd::IsFrameDatagram(c.bytes.data(), c.bytes.size())) << c.what;
    }
}

TEST(NetTraffic, LinesAndTheirByteCounts) {
    const BSTM keepAlive{0x10, 0x02, 0x00, 0x01, 0x01, 0x12, 0x10, 0x03, 0x13};
    // TrafficLine writes the prefix, then every byte as two hex digits, each followed by a space.
    EXPECT_EQ(TrafficLine("NET W ", keepAlive.data(), keepAlive.size()),
              "NET W 10 02 00 01 01 12 10 03 13 ");
    // A read shows up to its byte 4 + 8 bytes: the reply, not what follows it.
    BSTM twoReplies = keepAlive;
    twoReplies.insert(twoReplies.end(), keepAlive.begin(), keepAlive.end());
    // Byte 4 of the first reply is 1, so 1 + 8 = 9 of the 18 bytes are logged.
    EXPECT_EQ(netd::LoggedByteCount(twoReplies.data(), twoReplies.size()), 9u);
    const BSTM four{0xAA, 0xBB, 0xCC, 0xDD};
    EXPECT_EQ(netd::LoggedByteCount(four.data(), four.size()), 4u);  // no byte 4: all
    const BSTM signedLen{0x10, 0x02, 0x00, 0x01, 0xFC, 0x12, 0x10, 0x03, 0x13};
    // Byte 4 is read as signed, so 0xFC gives -4 + 8 = 4.
    EXPECT_EQ(netd::LoggedByteCount(signedLen.data(), signedLen.size()), 4u);  // -4 + 8
    const BSTM negative{0x10, 0x02, 0x00, 0x01, 0x80, 0x12};
    // 0x80 is -128, and -128 + 8 is negative, so no bytes are logged.
    EXPECT_EQ(netd::LoggedByteCount(negative.data(), negative.size()), 0u);
    // ScanHostLine puts its arguments in the order given: the two numbers joined by a slash, then
    // the address, then the list index.
    EXPECT_EQ(netd::ScanHostLine(1, 3, "192.168.1.255", -1),
              "Scan Host 1/3: 192.168.1.255, ListIndex = -1");
}

}  // namespace l_net_discovery_test
