// The simulated device on loopback sockets: a request over TCP gets its reply,
// discovery is answered from the device's UDP port, frames leave from the
// frame port, and a dropped client sees the connection end.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "LCmd.h"
#include "NetDevice.h"

namespace net_device_test {

namespace {

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Reads what arrives within the wait; empty on time-out or end of stream.
BSTM ReadSome(int fd, sockaddr_in* from = nullptr, int waitMs = 2000) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return {};
    std::uint8_t buffer[512];
    socklen_t len = sizeof(sockaddr_in);
    const ssize_t n =
        ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(from), &len);
    return n > 0 ? BSTM(buffer, buffer + n) : BSTM{};
}

TEST(NetDevice, AnswersOverTcpAndUdpFromItsOwnPorts) {
    devsim::DeviceSim sim;
    devsim::NetDevice device(sim);
    ASSERT_TRUE(device.Start());

    Fd tcp(::socket(AF_INET, SOCK_STREAM, 0));
    const sockaddr_in server = Loopback(device.TcpPort());
    ASSERT_EQ(::connect(tcp.get(), reinterpret_cast<const sockaddr*>(&server), sizeof server), 0);
    const BSTM request = LCmd::BuildFrame(CM_MCS_CMD(1, 0x10), kFrameFull);
    ASSERT_EQ(::send(tcp.get(), request.data(), request.size(), 0),
              static_cast<ssize_t>(request.size()));
    const BSTM reply = ReadSome(tcp.get());
    ASSERT_GE(reply.size(), 9u);
    EXPECT_EQ(reply[5], 0x10);
    EXPECT_EQ(device.TcpReceived().at(0), request);

    Fd udp(::socket(AF_INET, SOCK_DGRAM, 0));
    sockaddr_in self = Loopback(0);
    socklen_t len = sizeof self;
    ASSERT_EQ(::bind(udp.get(), reinterpret_cast<sockaddr*>(&self), sizeof self), 0);
    ASSERT_EQ(::getsockname(udp.get(), reinterpret_cast<sockaddr*>(&self), &len), 0);
    static constexpr char kProbe[] = "Discovery: Who is out there?";
    const sockaddr_in to = Loopback(device.UdpPort());
    ::sendto(udp.get(), kProbe, sizeof kProbe, 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to);
    sockaddr_in from{};
    EXPECT_FALSE(ReadSome(udp.get(), &from).empty());
    EXPECT_EQ(ntohs(from.sin_port), device.UdpPort());
    EXPECT_EQ(device.ProbesAnswered(), 1);

    ASSERT_TRUE(device.SendDatagram(ntohs(self.sin_port), reply));
    EXPECT_EQ(ReadSome(udp.get(), &from), reply);
    EXPECT_EQ(ntohs(from.sin_port), device.FrameSendPort());

    // Quiet: a probe gets no answer.
    device.SetAnswerDiscovery(false);
    ::sendto(udp.get(), kProbe, sizeof kProbe, 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to);
    EXPECT_TRUE(ReadSome(udp.get(), nullptr, 100).empty());

    device.DropClient();
    EXPECT_TRUE(ReadSome(tcp.get()).empty());  // end of stream
    device.Stop();
}

}  // namespace

}  // namespace net_device_test
