// The real `ostreld` keeps no client waiting for another: one peer's
// thousand trickled requests and another's hundreds of idle WebSockets leave
// a third served; an address holds its share of connections, all together
// the service's limit; a trickled request is closed within seconds and a silent
// WebSocket once its pings go unanswered; edits past the bounded queue are
// told to come back (503, Retry-After); and a new configuration read on
// SIGHUP keeps the event streams of the processors it keeps.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "CliRig.h"
#include "DaemonRig.h"
#include "PeerSiege.h"

namespace ServiceFairnessTest {

using clitest::Medium;
using clitest::Sim;
using namespace servicetest;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool SendAll(int fd, const std::string& bytes) {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
           static_cast<ssize_t>(bytes.size());
}

// How long the service takes to close a connection whose request comes in
// a byte every quarter second after `start`.
Clock::duration TimeToClose(std::uint16_t port, const std::string& start) {
    const int fd = ConnectFrom({}, port);
    if (fd < 0) return Clock::duration::max();
    const auto opened = Clock::now();
    SendAll(fd, start);
    while (Clock::now() - opened < 60s) {
        pollfd p{fd, POLLIN | POLLRDHUP, 0};
        if (::poll(&p, 1, 250) > 0) break;
        if (!SendAll(fd, "a")) break;
    }
    const auto took = Clock::now() - opened;
    ::close(fd);
    return took;
}

TEST(ServiceFairness, OnePeerCannotLockTheOthersOut) {
    Sim sim(Medium::Net);
    Daemon daemon({sim.Link()});
    ASSERT_TRUE(daemon.Started()) << daemon.Err();
    ASSERT_TRUE(AwaitOnline(daemon.Port(), "0", true));
    const std::uint16_t port = daemon.Port();
    auto slowest = Clock::duration::zero();
    int closed = 0;
    {
        // 1,000 trickled requests from one peer, 512 idle WebSockets from another.
        PeerSiege siege(port);
        siege.AwaitFullForce();
        // Meanwhile a normal client is served: every call answered, in time
        // a loaded machine keeps (the measured figure is bench/service's).
        for (int k = 0; k < 20; ++k) {
            const auto start = Clock::now();
            const HttpReply r = Get(port, "/api/v1/devices/0/settings?name=out.1.gain");
            slowest = std::max(slowest, Clock::now() - start);
            EXPECT_EQ(r.status, 200) << k << ": " << r.body;
        }
        WsClient watcher(port, "/api/v1/devices/0/events");
        EXPECT_TRUE(watcher.Open());
        EXPECT_TRUE(
            watcher.Next([](const Json& m) { return m.value("type", "") == "hello"; }, 30s));
        closed = siege.ClosedByService();
    }
    EXPECT_LT(slowest, 10s);
    // The peers were held to their share: most of their connections were
    // refused at once.
    EXPECT_GT(closed, 1000);
}

// What a connection past a limit reads at once, before it has sent anything.
std::string Refused(int fd) {
    std::string got;
    char buffer[4096];
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

TEST(ServiceFairness, EachAddressHoldsItsShareAndAllTogetherTheLimit) {
    Sim sim(Medium::Net);
    Daemon daemon({sim.Link(), "--connections-per-peer", "8"});
    ASSERT_TRUE(daemon.Started()) << daemon.Err();
    std::vector<int> held;
    auto hold = [&](const std::string& from) {
        const int fd = ConnectFrom(from, daemon.Port());
        if (fd >= 0) held.push_back(fd);
        return fd;
    };
    for (int k = 0; k < 8; ++k) ASSERT_GE(hold("127.0.4.1"), 0);
    const std::string peer = Refused(hold("127.0.4.1"));
    EXPECT_EQ(peer.rfind("HTTP/1.1 429 ", 0), 0u) << peer;
    EXPECT_NE(peer.find("\r\nRetry-After: 1\r\n"), std::string::npos) << peer;
    EXPECT_NE(peer.find("holds 8 connections"), std::string::npos) << peer;
    // 63 more addresses of 8 each: the service's 512; then no address is served.
    for (int a = 1; a <= 63; ++a)
        for (int k = 0; k < 8; ++k) ASSERT_GE(hold("127.0.5." + std::to_string(a)), 0);
    const std::string all = Refused(hold("127.0.6.1"));
    EXPECT_EQ(all.rfind("HTTP/1.1 503 ", 0), 0u) << all;
    EXPECT_NE(all.find("512 connections"), std::string::npos) << all;
    for (int fd : held) ::close(fd);
    // Those given back serve others again.
    const auto until = Clock::now() + 30s;
    int status = 0;
    while ((status = HttpFrom("127.0.4.1", daemon.Port(), "GET", "/api/v1/devices").status) !=
               200 &&
           Clock::now() < until)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(status, 200);
}

TEST(ServiceFairness, ATrickledRequestIsClosedWithinSeconds) {
    Sim sim(Medium::Net);
    Daemon daemon({sim.Link()});
    ASSERT_TRUE(daemon.Started()) << daemon.Err();
    Clock::duration header{}, body{};
    std::thread h([&] {
        header = TimeToClose(daemon.Port(), "GET /api/v1/devices HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    });
    std::thread b([&] {
        body = TimeToClose(daemon.Port(),
                           "PATCH /api/v1/devices/0/settings HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           "Content-Type: application/json\r\nContent-Length: 1000\r\n\r\n");
    });
    h.join();
    b.join();
    // The header within 5 s, the body within 10 s after it; generous bounds.
    EXPECT_GE(header, 4s);
    EXPECT_LT(header, 20s);
    EXPECT_GE(body, 9s);
    EXPECT_LT(body, 30s);
    EXPECT_EQ(Get(daemon.Port(), "/api/v1/devices").status, 200);
}

TEST(ServiceFairness, ASilentWebSocketIsPingedThenClosed) {
    Sim sim(Medium::Net);
    Daemon daemon({sim.Link()});
    ASSERT_TRUE(daemon.Started()) << daemon.Err();
    ASSERT_TRUE(AwaitOnline(daemon.Port(), "0", true));
    // A client that answers the pings (as a browser does) and one that never does.
    WsClient answering(daemon.Port(), "/api/v1/devices/0/events");
    ASSERT_TRUE(answering.Open());
    RawWebSocket silent(daemon.Port(), "/api/v1/devices/0/events");
    ASSERT_TRUE(silent.Open());
    const auto opened = Clock::now();
    bool pinged = false;
    while (auto frame = silent.Next(60s)) pinged = pinged || frame->opcode == 0x9;
    EXPECT_TRUE(pinged);
    EXPECT_TRUE(silent.Ended());
    EXPECT_GE(Clock::now() - opened, 15s);
    EXPECT_LT(Clock::now() - opened, 50s);
    // The other is served on.
    ASSERT_EQ(Http(daemon.Port(), "PATCH", "/api/v1/devices/0/settings", R"({"out.1.mute": "on"})")
                  .status,
              200);
    EXPECT_TRUE(
        answering.Next([](const Json& m) { return m.value("setting", "") == "out.1.mute"; }));
}

TEST(ServiceFairness, EditsPastTheQueueAreToldToComeBack) {
    Sim sim(Medium::Net);
    // The link's time-outs ten times as long: the answer held back below is
    // late, never lost. No looks while idle: the request held back is the
    // first edit's, never a look's that would keep the edit waiting too.
    Daemon daemon({sim.Link(), "--look-every", "0"}, {{"OSTREL_TEST_TIME_SCALE", "10"}});
    ASSERT_TRUE(daemon.Started()) << daemon.Err();
    ASSERT_TRUE(AwaitOnline(daemon.Port(), "0", true));
    constexpr int kEdits = 100;
    std::vector<int> fds;
    for (int k = 0; k < kEdits; ++k) {
        fds.push_back(ConnectFrom("127.0.3." + std::to_string(k % 4 + 1), daemon.Port()));
        ASSERT_GE(fds.back(), 0) << k;
    }
    auto send = [&](int k) {
        const std::string body = std::string(R"({"out.)") + std::to_string(k % 8 + 1) +
                                 R"(.mute": ")" + (k % 16 < 8 ? "on" : "off") + "\"}";
        return SendAll(fds[std::size_t(k)],
                       "PATCH /api/v1/devices/0/settings HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                       "Content-Type: application/json\r\nConnection: close\r\n"
                       "Content-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body);
    };
    // The processor holds its next answer 3 s: the first edit waits for it,
    // and the other 99 come meanwhile.
    const std::size_t seen = sim.Requests().size();
    sim.Device([](devsim::DeviceSim& d) {
        d.delay = 3s;
        d.SetFault(devsim::Fault::Late, 1);
    });
    ASSERT_TRUE(send(0));
    while (sim.Requests().size() == seen) std::this_thread::sleep_for(10ms);
    for (int k = 1; k < kEdits; ++k) ASSERT_TRUE(send(k));
    int done = 0, busy = 0;
    for (int fd : fds) {
        std::string got;
        char buffer[4096];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            got.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
        if (got.rfind("HTTP/1.1 200 ", 0) == 0) {
            ++done;
        } else if (got.rfind("HTTP/1.1 503 ", 0) == 0) {
            ++busy;
            EXPECT_NE(got.find("\r\nRetry-After: 1\r\n"), std::string::npos) << got;
            EXPECT_NE(got.find("\"error\":\"busy\""), std::string::npos) << got;
        } else {
            ADD_FAILURE() << got;
        }
    }
    // The one in hand and the 64 waiting are done; the rest were told at once
    // (a few more get in where the machine took the three seconds to read them).
    EXPECT_GE(done, 65);
    EXPECT_GE(busy, 25);
    EXPECT_EQ(done + busy, kEdits);
    EXPECT_EQ(Get(daemon.Port(), "/api/v1/devices").status, 200);
}

TEST(ServiceFairness, SighupKeepsTheStreamsOfTheProcessorsThatStay) {
    Sim stage(Medium::Net), hall(Medium::Net);
    clitest::TempDir dir;
    auto section = [](const std::string& name, const std::string& link) {
        return "[" + name + "]\nnet = " + link.substr(link.find('=') + 1) + "\n";
    };
    const std::string conf = dir.Path("ostreld.conf");
    clitest::WriteText(conf, section("hall", hall.Link()) + section("stage", stage.Link()));
    Daemon daemon({"--config", conf});
    ASSERT_TRUE(daemon.Started()) << daemon.Err();
    ASSERT_TRUE(AwaitOnline(daemon.Port(), "hall", true));
    ASSERT_TRUE(AwaitOnline(daemon.Port(), "stage", true));
    WsClient toHall(daemon.Port(), "/api/v1/devices/hall/events");
    WsClient toStage(daemon.Port(), "/api/v1/devices/stage/events");
    ASSERT_TRUE(toHall.Next([](const Json& m) { return m.value("type", "") == "hello"; }));
    ASSERT_TRUE(toStage.Next([](const Json& m) { return m.value("type", "") == "hello"; }));
    const int stageConnections = stage.Connections();

    // The hall goes, the stage stays (now first), the foyer comes.
    clitest::WriteText(conf, section("stage", stage.Link()) + "[foyer]\nnet = 127.0.0.1:1\n");
    daemon.Signal(SIGHUP);
    ASSERT_TRUE(daemon.Says("1 kept as they were")) << daemon.Err();
    ASSERT_TRUE(toHall.Closed());
    EXPECT_EQ(toHall.CloseCode(), 1001);
    EXPECT_NE(toHall.CloseReason().find("hall"), std::string::npos) << toHall.CloseReason();

    const Json first = Get(daemon.Port(), "/api/v1/devices/0").Doc();
    EXPECT_EQ(first.value("name", ""), "stage");
    EXPECT_EQ(first.value("index", -1), 0);
    EXPECT_TRUE(first.value("online", false));
    EXPECT_EQ(Get(daemon.Port(), "/api/v1/devices/hall").status, 404);
    // The stage's stream goes on, and sees nothing of the restart: the next
    // thing it hears is the next edit.
    ASSERT_EQ(
        Http(daemon.Port(), "PATCH", "/api/v1/devices/stage/settings", R"({"out.1.mute": "on"})")
            .status,
        200);
    const auto next = toStage.Next([](const Json& m) { return m.value("type", "") != "levels"; });
    ASSERT_TRUE(next);
    EXPECT_EQ(next->value("setting", ""), "out.1.mute") << next->dump();
    EXPECT_EQ(stage.Connections(), stageConnections);
}

}  // namespace ServiceFairnessTest
