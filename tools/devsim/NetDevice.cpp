/*
 * Runs a simulated device on loopback sockets, serviced by one thread in Run that polls a wake
 * pipe, the TCP listener, the discovery UDP socket and the current TCP client. Start binds
 * everything and starts that thread. Stop writes to the pipe, joins the thread and only then
 * closes the descriptors. Each TCP read is logged, handed to DeviceSim under deviceMutex_, and its
 * answers are written back through SendTcp. sendMutex_ serializes reads, writes and the close of
 * the client socket, so the byte counters let WaitUntilTaken tell when the device has consumed all
 * input.
 */
#include "NetDevice.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace devsim {

namespace {

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int Bound(int type, std::uint16_t port, std::uint16_t& boundPort) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = Loopback(port);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    boundPort = ntohs(a.sin_port);
    return fd;
}

// Resets to -1 so a second call, as from Stop after a failed Start and again from the destructor,
// closes nothing twice.
void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A send may take only part of the bytes, so it loops; EINTR retries, while 0 or any other error
// gives false, and MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
bool SendAll(int fd, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::send(fd, bytes, count, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

NetDevice::NetDevice(DeviceSim& device) : NetDevice(device, Options{}) {}

NetDevice::NetDevice(DeviceSim& device, Options options)
    : device_(device), options_(std::move(options)), answerDiscovery_(options_.answerDiscovery) {}

NetDevice::~NetDevice() {
    Stop();
}

// A failure at any step goes to Stop, which closes only the descriptors already opened, since the
// rest are still -1.
bool NetDevice::Start() {
    if (thread_.joinable()) return false;
    listen_ = Bound(SOCK_STREAM, options_.tcpPort, tcpPort_);
    udp_ = Bound(SOCK_DGRAM, options_.udpPort, udpPort_);
    frameUdp_ = Bound(SOCK_DGRAM, options_.frameSendPort, frameSendPort_);
    if (listen_ < 0 || udp_ < 0 || frameUdp_ < 0 || ::listen(listen_, 4) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0) {
        Stop();
        return false;
    }
    // Cleared here so a Start after an earlier Stop runs its loop.
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

// The pipe byte wakes Run's blocking poll; joining before closing keeps any descriptor from
// closing under that poll. Also runs when never started.
void NetDevice::Stop() {
    if (thread_.joinable()) {
        stop_ = true;
        const char b = 0;
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], &b, 1);
        thread_.join();
    }
    CloseClient();
    CloseFd(listen_);
    CloseFd(udp_);
    CloseFd(frameUdp_);
    CloseFd(wake_[0]);
    CloseFd(wake_[1]);
}

// False before Start; true only when the whole datagram went out in one sendto.
bool NetDevice::SendDatagram(std::uint16_t port, const BSTM& bytes, bool fromFramePort) {
    const int fd = fromFramePort ? frameUdp_ : udp_;
    if (fd < 0) return false;
    const sockaddr_in to = Loopback(port);
    return ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                    sizeof to) == static_cast<ssize_t>(bytes.size());
}

bool NetDevice::SendTcp(const BSTM& bytes) {
    std::lock_guard l(sendMutex_);
    const int fd = client_;
    return fd >= 0 && SendAll(fd, bytes.data(), bytes.size());
}

void NetDevice::DropClient() {
    // Shut down only: the device thread sees the end of the stream and closes
    // the socket itself, so no descriptor is closed under its poll.
    std::lock_guard l(sendMutex_);
    if (client_ >= 0) ::shutdown(client_, SHUT_RDWR);
}

// The exchange makes client_ read -1 before the descriptor is closed.
void NetDevice::CloseClient() {
    std::lock_guard l(sendMutex_);
    const int fd = client_.exchange(-1);
    if (fd >= 0) ::close(fd);
}

bool NetDevice::WaitUntilTaken(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        {
            // Under the lock the device's thread reads and closes with. A
            // connection still waiting to be accepted, bytes not yet read and
            // an end of stream not yet seen all count as not taken.
            std::lock_guard l(sendMutex_);
            pollfd p[2] = {{listen_, POLLIN, 0}, {client_.load(), POLLIN, 0}};
            // Without a client only the listener is checked; a zero-timeout poll returning 0 means
            // no pending connection and no unread data or end of stream.
            const nfds_t count = p[1].fd >= 0 ? 2 : 1;
            if (::poll(p, count, 0) == 0 && tcpBytesTaken_ == tcpBytesIn_) return true;
        }
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::vector<BSTM> NetDevice::TcpReceived() const {
    std::lock_guard l(logMutex_);
    return tcpReceived_;
}

std::vector<BSTM> NetDevice::UdpReceived() const {
    std::lock_guard l(logMutex_);
    return udpReceived_;
}

void NetDevice::Run() {
    while (!stop_) {
        pollfd fds[4] = {{wake_[0], POLLIN, 0},
                         {listen_, POLLIN, 0},
                         {udp_, POLLIN, 0},
                         {client_.load(), POLLIN, 0}};
        const nfds_t n = fds[3].fd >= 0 ? 4 : 3;
        if (::poll(fds, n, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The wake byte is left unread; the thread ends, and Stop closes the pipe.
        if (fds[0].revents != 0 || stop_) return;
        if (fds[1].revents & POLLIN) {
            // TCP_NODELAY lets small answer frames leave at once instead of being held to
            // coalesce.
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                const int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                // A new connection replaces and closes the current one.
                CloseClient();  // one client at a time, as the device
                client_ = fd;
                ++connections_;
            }
        }
        if (fds[2].revents & POLLIN) OnDatagram();
        // Any event, hang-up or error included, goes to OnTcpData, whose recv then returns 0 or
        // fails and closes the client.
        if (n == 4 && fds[3].revents != 0) OnTcpData();
    }
}

// One recv of up to 512 bytes per call, so a longer request reaches the device in several pieces,
// each logged and passed on separately.
void NetDevice::OnTcpData() {
    std::uint8_t buffer[512];
    const int fd = client_;
    if (fd < 0) return;
    ssize_t n;
    {
        std::lock_guard l(sendMutex_);
        n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) tcpBytesIn_ += static_cast<std::size_t>(n);
    }
    if (n <= 0) {
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        CloseClient();
        return;
    }
    {
        std::lock_guard l(logMutex_);
        tcpReceived_.emplace_back(buffer, buffer + n);
    }
    std::vector<Transmission> out;
    {
        std::lock_guard d(deviceMutex_);
        out = device_.Receive(buffer, static_cast<std::size_t>(n));
    }
    // Counted only after the device returns, so WaitUntilTaken also waits for the device to handle
    // the bytes.
    tcpBytesTaken_ += static_cast<std::size_t>(n);
    for (const Transmission& t : out) {
        if (t.dropLink) {
            CloseClient();
            return;
        }
        if (t.delay.count() > 0) {
            // A late answer waits here; a stop still ends the wait.
            pollfd w{wake_[0], POLLIN, 0};
            // A Stop during the delay returns without sending; its byte stays in the pipe for Run
            // to see.
            if (::poll(&w, 1, static_cast<int>(t.delay.count())) > 0) return;
        }
        SendTcp(t.bytes);
    }
}

void NetDevice::OnDatagram() {
    std::uint8_t buffer[2048];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    // One datagram per call; a longer one is cut at 2048 bytes, and an error is ignored.
    const ssize_t n =
        ::recvfrom(udp_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return;
    BSTM data(buffer, buffer + n);
    {
        std::lock_guard l(logMutex_);
        udpReceived_.push_back(data);
    }
    // The probe text and the framed request 0x16 both get an answer from the
    // discovery port; anything else (the frame copies) is only recorded.
    static const BSTM kProbe = [] {
        static constexpr char kText[] = "Discovery: Who is out there?";
        // sizeof includes the terminating zero, so a probe matches only when it carries that byte.
        return BSTM(kText, kText + sizeof kText);  // with its zero byte
    }();
    static const BSTM kRequest{0x10, 0x02, 0x00, 0x01, 0x01, 0x16, 0x10, 0x03, 0x17};
    if (answerDiscovery_ && (data == kProbe || data == kRequest)) {
        ++probesAnswered_;  // counted first: a test may read it as soon as the answer lands
        ::sendto(udp_, options_.discoveryAnswer.data(), options_.discoveryAnswer.size(), 0,
                 reinterpret_cast<const sockaddr*>(&from), len);
    }
}

}  // namespace devsim
