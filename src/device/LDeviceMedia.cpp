#include "LDeviceMedia.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "LNetDiscovery.h"
#include "SerialPort.h"

namespace ostrel::device {

namespace {

constexpr auto kHidPoll = std::chrono::milliseconds(500);

std::string Errno(int error) {
    return std::strerror(error);
}

}  // namespace

// ---- network ----

NetMedium::~NetMedium() {
    Close();
}

std::optional<std::string> NetMedium::Connect(const std::string& host, std::uint16_t port,
                                              std::chrono::milliseconds timeout) {
    addrinfo hints{};
    hints.ai_family = AF_INET;  // the device speaks IPv4
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0 || found == nullptr) return "cannot resolve " + host + ": " + gai_strerror(rc);
    sockaddr_in to = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    ::freeaddrinfo(found);
    to.sin_port = htons(port);
    const std::string where = host + ":" + std::to_string(port);

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return "cannot open a socket: " + Errno(errno);
    int error = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        if (errno != EINPROGRESS) {
            error = errno;
        } else {
            pollfd p{fd, POLLOUT, 0};
            const int n = ::poll(&p, 1, static_cast<int>(timeout.count()));
            if (n == 0) {
                ::close(fd);
                return "no answer from " + where + " within " + std::to_string(timeout.count()) +
                       " ms";
            }
            socklen_t len = sizeof error;
            if (n < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
        }
    }
    if (error != 0) {
        ::close(fd);
        return "cannot connect to " + where + ": " + Errno(error);
    }
    // Blocking from here: the link's worker writes a frame at a time.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fd_ = fd;
    netd::Ipv4 address{};
    std::memcpy(address.data(), &to.sin_addr.s_addr, 4);
    peer = "IP : " + netd::IpText(address);
    loop_.Watch(fd_, [this] { OnReadable(); });
    return std::nullopt;
}

void NetMedium::Close() {
    if (fd_ < 0) return;
    loop_.Unwatch(fd_);
    std::lock_guard lock(writeMutex_);
    ::close(fd_);
    fd_ = -1;
}

void NetMedium::WriteAll(const std::uint8_t* bytes, std::size_t count) {
    // A failed write is left to the link's silence rule, as a lost frame is.
    while (count > 0 && fd_ >= 0) {
        const ssize_t n = ::send(fd_, bytes, count, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
}

void NetMedium::Write(const std::uint8_t* bytes, std::size_t count) {
    stream_.Written(bytes, count);
    std::lock_guard lock(writeMutex_);
    WriteAll(bytes, count);
}

void NetMedium::OnReadable() {
    // One read a wake-up, of at most what the stream's rules allow: a peer
    // that sends without pause still lets the loop run its timers.
    const ssize_t n = ::recv(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
        // The device closed the connection (or it broke): nothing more comes,
        // and the link ends now rather than after its time-outs.
        loop_.Unwatch(fd_);
        if (link_ != nullptr) link_->OnError(kLinkErrorPeerClosed, 0);
        return;
    }
    const BSTM again = stream_.Read(link_, buffer_.data(), static_cast<std::size_t>(n));
    if (again.empty()) return;
    std::lock_guard lock(writeMutex_);
    WriteAll(again.data(), again.size());
}

// ---- serial ----

std::optional<std::string> CheckSerialDevice(const std::string& path) {
    platform::SerialRefusal why{};
    int error = 0;
    const int fd = platform::OpenSerialDevice(path, why, error);
    if (fd >= 0) {
        ::close(fd);
        return std::nullopt;
    }
    switch (why) {
        case platform::SerialRefusal::NotTerminal:
            return path + " is not a serial port (not a terminal device)";
        case platform::SerialRefusal::InUse:
            return path + " is in use by another program";
        default:
            return "cannot open " + path + ": " + Errno(error);
    }
}

// ---- USB ----

UsbMedium::UsbMedium(LEventLoop& loop, platform::HidBackend& backend)
    : loop_(loop), controller_(std::make_unique<platform::HidController>(backend, loop)) {
    controller_->OnEnumerate = [this](const platform::HidDevicePtr& d, int index) {
        hid_.Offer(*controller_, d, index, wanted_);
        return true;
    };
    controller_->OnDeviceChange = [] {};
    controller_->OnDeviceUnplug = [this](const platform::HidDevicePtr& d) {
        if (hid_.Unplugged(*controller_, d) && onGone) onGone();
    };
    controller_->OnDeviceData = [this](platform::HidDevice&, std::uint8_t reportId,
                                       const std::uint8_t* data, std::size_t size) {
        if (link_ != nullptr) hid_.Input(link_, reportId, data, size);
    };
    // A failed read is left to the link's time-outs, as in the window.
    controller_->OnDeviceDataError = [](platform::HidDevice&, int) {};
}

UsbMedium::~UsbMedium() {
    if (poll_ != 0) loop_.StopTimer(poll_);
    hid_.CheckIn(*controller_);
    controller_.reset();
}

std::optional<std::string> UsbMedium::Find(const std::string& path) {
    wanted_ = path;
    // The list read anew, then walked: the walk checks the processor out.
    controller_->DeviceChange();
    controller_->Enumerate();
    if (!hid_.Device()) {
        return path.empty() ? std::string("no processor on USB (vendor 0168, product 0821)")
                            : "no processor on USB at " + path;
    }
    // hidapi raises no events of removal: the list is read again now and then.
    poll_ = loop_.AddTimer([this] { controller_->Poll(); });
    loop_.StartTimer(poll_, kHidPoll, true);
    return std::nullopt;
}

}  // namespace ostrel::device
