#include "PeerSiege.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "DaemonRig.h"

namespace servicetest {

namespace {

using namespace std::chrono_literals;

// Whether the peer has closed the connection or sent something, without waiting.
bool Stirred(int fd) {
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0;
}

void SendNow(int fd, std::string_view bytes) {
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

PeerSiege::PeerSiege(std::uint16_t port) : thread_([this, port] { Run(port); }) {}

PeerSiege::~PeerSiege() {
    stop_ = true;
    thread_.join();
}

void PeerSiege::AwaitFullForce() {
    while (rounds_ < 2 && !stop_) std::this_thread::sleep_for(20ms);
}

void PeerSiege::Run(std::uint16_t port) {
    const std::string trickled = "GET /api/v1/devices HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    const std::string idle =
        "GET /api/v1/devices/0/events HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Connection: Upgrade\r\nUpgrade: websocket\r\n"
        "Sec-WebSocket-Version: 13\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
    struct Conn {
        int fd = -1;
        bool trickles = false;
    };
    std::vector<Conn> conns(kTrickled + kIdleWebSockets);
    for (std::size_t k = 0; k < conns.size(); ++k) conns[k].trickles = k < kTrickled;
    while (!stop_) {
        for (Conn& c : conns) {
            if (stop_) break;
            if (c.fd >= 0 && Stirred(c.fd)) {
                char buffer[4096];
                const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                // An idle WebSocket reads its 101 and stays; any other
                // answer, or the end, is a connection the service ended.
                const bool accepted =
                    !c.trickles && n > 0 &&
                    std::string_view(buffer, std::size_t(n)).find(" 101 ") != std::string::npos;
                if (!accepted) {
                    ::close(c.fd);
                    c.fd = -1;
                    ++closed_;
                }
            } else if (c.fd >= 0 && c.trickles) {
                SendNow(c.fd, "a");
            }
            if (c.fd < 0) {
                c.fd = ConnectFrom(c.trickles ? "127.0.0.2" : "127.0.0.3", port);
                if (c.fd >= 0) SendNow(c.fd, c.trickles ? trickled : idle);
            }
        }
        ++rounds_;
        for (int k = 0; k < 10 && !stop_; ++k) std::this_thread::sleep_for(100ms);
    }
    for (Conn& c : conns)
        if (c.fd >= 0) ::close(c.fd);
}

}  // namespace servicetest
