// The processor's own protocol through the real `ostreld`'s forwarded port:
// `ostrel --net` there sends the processor what it sends directly, while the
// event stream shows its edits as "forward" and another client PATCHes; the
// peers --forward-allow refuses, a client that sends garbage, discovery.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include "CliRig.h"
#include "DaemonRig.h"
#include "LCmd.h"

namespace ServiceForwardTest {

using clitest::Medium;
using clitest::Sim;
using clitest::TempDir;
using namespace servicetest;
using namespace std::chrono_literals;

using journal::CodeOf;
using journal::Since;

// A TCP connection from a chosen loopback address; -1 when it fails.
int ConnectFrom(const char* from, std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &a.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    timeval limit{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    return fd;
}

// What comes back until the peer closes (or the read time-out passes).
std::string ReadToEnd(int fd) {
    std::string got;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got.append(buffer, std::size_t(n));
    }
    return got;
}

// What the daemon sends of its own beside a forwarded client's requests:
// the PATCH's edit, its whole read-back after what the client changed, and
// the meters it polls for the event stream while the client pauses.
constexpr int kDaemons[] = {mcs::NextChunk,       mcs::Delay,          mcs::ReadUnitStatus,
                            mcs::ReadPresetFlags, mcs::ReadPresetName, mcs::PresetListStart,
                            mcs::ReadFirBlock,    mcs::ReadLevels};

class ServiceForward : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(daemon.Started()) << daemon.Err();
        ASSERT_NE(daemon.ForwardPort(), 0) << daemon.Err();
        ASSERT_TRUE(AwaitOnline(daemon.Port(), "0", true)) << daemon.Err();
    }
    std::string Forwarded() const {
        return "--net=127.0.0.1:" + std::to_string(daemon.ForwardPort());
    }
    Sim sim{Medium::Net};
    Daemon daemon{{sim.Link()}};
};

TEST_F(ServiceForward, OstrelThroughThePortSendsWhatItSendsDirectly) {
    TempDir dir;
    clitest::PutJourneyFiles(dir);
    const std::vector<std::vector<std::string>> commands = {
        {"info"},
        {"read", "@/out.prs"},
        {"set", "out.3.gain=-3dB", "out.3.mute=on", "in.B.peq.2.freq=1000Hz"},
        {"store", "5", "Low"},
        {"recall", "0"},
        {"recall", "5"},
        {"write", "@/in.prs"},
        {"backup", "@/out.unt"},
        {"restore", "@/in.unt"},
    };
    WsClient ws(daemon.Port(), "/api/v1/devices/0/events");
    ASSERT_TRUE(ws.Open());
    Sim direct(Medium::Net);
    auto run = [&](const std::string& link, const std::vector<std::string>& command) {
        clitest::OstrelRun r;
        r.args = {link};
        const auto rest = clitest::InFolder(dir, command);
        r.args.insert(r.args.end(), rest.begin(), rest.end());
        return clitest::RunOstrelBinary(r);
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.front());
        const std::size_t atDirect = direct.Journal().size();
        const auto d = run(direct.Link(), command);
        ASSERT_EQ(d.status, 0) << d.Describe();
        auto expected = Since(direct.Journal(), atDirect);
        // The end command ends the client's link, not the daemon's: the
        // port answers it itself. (A restore ends with the restart instead.)
        ASSERT_FALSE(expected.empty());
        if (CodeOf(expected.back()) == mcs::EndConnection) expected.pop_back();

        const std::size_t atDaemon = sim.Journal().size();
        // Another client edits meanwhile, through the API.
        auto patch = std::async(std::launch::async, [&] {
            return Http(daemon.Port(), "PATCH", "/api/v1/devices/0/settings",
                        R"({"out.8.delay": "1ms"})");
        });
        const auto f = run(Forwarded(), command);
        ASSERT_EQ(f.status, 0) << f.Describe();
        EXPECT_EQ(patch.get().status, 200);
        // The command's requests in their order; around them only the
        // PATCH's edit and the daemon's reads (its read-back after the
        // PATCH and after what the command changed).
        EXPECT_EQ(journal::InOrderAmid(expected, Since(sim.Journal(), atDaemon), kDaemons),
                  std::nullopt);
    }
    // The set's edits reached the daemon's image and the event stream.
    const auto gain = ws.Next([](const Json& m) {
        return m.value("setting", "") == "out.3.gain" && m.value("source", "") == "forward";
    });
    ASSERT_TRUE(gain);
    EXPECT_EQ((*gain)["value"], "-3.0dB");
    EXPECT_EQ((*gain)["before"], "-2.0dB");
    // The recall was announced with its name.
    EXPECT_TRUE(ws.Next([](const Json& m) {
        return m.value("type", "") == "preset" && m["preset"].value("number", -1) == 5;
    }));
    // The restore's restart: the daemon lost the processor and read it again.
    const auto gone = ws.Next(
        [](const Json& m) { return m.value("type", "") == "online" && !m.value("online", true); });
    ASSERT_TRUE(gone);
    EXPECT_TRUE(ws.Next(
        [](const Json& m) { return m.value("type", "") == "online" && m.value("online", false); }));
    ASSERT_TRUE(AwaitOnline(daemon.Port(), "0", true));
    // The daemon holds the preset the processor holds.
    EXPECT_EQ(Get(daemon.Port(), "/api/v1/devices/0").Doc()["preset"]["number"],
              sim.Device([](devsim::DeviceSim& d) { return int(d.currentPreset); }));
}

TEST(ServiceForwardSafety, OnlyThePeersTheListAdmitsAreServed) {
    Sim sim(Medium::Net);
    Daemon daemon({sim.Link(), "--forward-allow", "127.0.0.1/32, ::1"});
    ASSERT_TRUE(daemon.Started()) << daemon.Err();
    ASSERT_TRUE(AwaitOnline(daemon.Port(), "0", true)) << daemon.Err();
    const auto before = sim.Journal();
    const BSTM identify = LCmd::BuildFrame(LCmd(1, mcs::Identify), kFrameFull);
    // 127.0.0.2 is loopback too, but not in the list: closed at once.
    const int refused = ConnectFrom("127.0.0.2", daemon.ForwardPort());
    ASSERT_GE(refused, 0);
    ::send(refused, identify.data(), identify.size(), MSG_NOSIGNAL);
    EXPECT_EQ(ReadToEnd(refused), "");
    ::close(refused);
    EXPECT_TRUE(daemon.Says("forward: refused 127.0.0.2:")) << daemon.Err();
    // 127.0.0.1 is: the identity comes back as the processor says it.
    const int served = ConnectFrom("127.0.0.1", daemon.ForwardPort());
    ASSERT_GE(served, 0);
    ::send(served, identify.data(), identify.size(), MSG_NOSIGNAL);
    char buffer[256];
    const ssize_t n = ::recv(served, buffer, sizeof buffer, 0);
    ASSERT_GT(n, 8);
    EXPECT_EQ(std::uint8_t(buffer[kFrameCodeAt]), mcs::Identify);
    EXPECT_NE(std::string(buffer, std::size_t(n)).find("Ostrel"), std::string::npos);
    ::close(served);
    // A bad list is a usage error.
    Daemon bad({sim.Link(), "--forward-allow", "10.0.0.0/33"});
    EXPECT_EQ(bad.Wait(10s), 2);
    EXPECT_TRUE(bad.Says("--forward-allow"));
    Daemon open({sim.Link(), "--forward", "0.0.0.0:0"});
    EXPECT_EQ(open.Wait(10s), 2);
    EXPECT_TRUE(open.Says("--forward-allow"));
}

TEST_F(ServiceForward, AClientThatSendsGarbageIsClosedAndTheProcessorStays) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"text", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"},
        // A start whose LEN makes it longer than any frame.
        {"too long", std::string("\x10\x02\x00\x01\xF6\x13", 6) + std::string(300, '\x55')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = journal::Without(sim.Journal(), kLooks);
        const int fd = ConnectFrom("127.0.0.1", daemon.ForwardPort());
        ASSERT_GE(fd, 0);
        ::send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL);
        EXPECT_EQ(ReadToEnd(fd), "");  // closed, nothing answered
        ::close(fd);
        EXPECT_EQ(journal::Without(sim.Journal(), kLooks), before);
    }
    EXPECT_TRUE(daemon.Says("no request frames")) << daemon.Err();
    // The processor's link and the API are as they were.
    const HttpReply r =
        Http(daemon.Port(), "PATCH", "/api/v1/devices/0/settings", R"({"out.2.mute": "on"})");
    EXPECT_EQ(r.status, 200) << r.body;
    // And a client that goes in the middle of its requests is told of; what
    // it sent before it closed still reaches the processor, as a processor's
    // own port takes it (the editor closes right after a download's restart).
    WsClient ws(daemon.Port(), "/api/v1/devices/0/events");
    ASSERT_TRUE(ws.Open());
    ASSERT_TRUE(ws.Next([](const Json& m) { return m.value("type", "") == "hello"; }));
    const std::size_t mark = sim.Journal().size();
    const int fd = ConnectFrom("127.0.0.1", daemon.ForwardPort());
    ASSERT_GE(fd, 0);
    BSTM burst;
    for (int preset : {3, 4}) {
        const BSTM store = LCmd::BuildFrame(CM_MCS_CMD(1, mcs::StorePreset, preset), kFrameFull);
        burst.insert(burst.end(), store.begin(), store.end());
    }
    ::send(fd, burst.data(), burst.size(), MSG_NOSIGNAL);
    ::close(fd);
    const auto left = ws.Next([](const Json& m) { return m.value("type", "") == "forward"; });
    ASSERT_TRUE(left);
    EXPECT_EQ((*left)["event"], "left");
    std::vector<int> stored;
    for (const journal::Frame& f : Since(sim.Journal(), mark))
        if (CodeOf(f) == mcs::StorePreset && f.size() > kFrameCodeAt + 1)
            stored.push_back(f[kFrameCodeAt + 1]);
    EXPECT_EQ(stored, (std::vector<int>{3, 4}));
    EXPECT_TRUE(AwaitOnline(daemon.Port(), "0", true));
}

TEST_F(ServiceForward, DiscoveryIsAnsweredBesideThePort) {
    clitest::OstrelRun r;
    r.args = {"discover", "--to", "127.0.0.1:" + std::to_string(daemon.ForwardPort())};
    const auto result = clitest::RunOstrelBinary(r);
    ASSERT_EQ(result.status, 0) << result.Describe();
    EXPECT_NE(result.out.find("127.0.0.1"), std::string::npos) << result.out;
}

}  // namespace ServiceForwardTest
