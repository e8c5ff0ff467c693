#include "FloodPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

namespace devsim {

FloodPeer::FloodPeer(const BSTM& pattern) {
    // The flood is ready before anyone can connect: its first bytes follow
    // the accept at once, even on a machine too busy to make 4 MiB quickly.
    if (pattern.empty()) return;
    BSTM block;
    block.reserve((4 << 20) + pattern.size());
    while (block.size() < (4 << 20)) block.insert(block.end(), pattern.begin(), pattern.end());
    source_ = ::memfd_create("flood", MFD_CLOEXEC);
    if (source_ < 0 ||
        ::write(source_, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
        return;
    sourceSize_ = block.size();
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listen_, 1) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
}

FloodPeer::~FloodPeer() {
    Finish();
    if (listen_ >= 0) ::close(listen_);
    if (source_ >= 0) ::close(source_);
}

std::size_t FloodPeer::Finish() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return sent_;
}

void FloodPeer::Run() {
    // A write to a connection the other side has closed fails here instead
    // of ending the program (sendfile has no MSG_NOSIGNAL).
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    pollfd p{listen_, POLLIN, 0};
    while (!stop_ && ::poll(&p, 1, 20) <= 0) {
    }
    if (stop_) return;
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    // Blocking writes that wait at most a moment each, straight from memory
    // the kernel already holds (no copy on this side): the peer stays ahead
    // of any reader, as a fast sender on loopback does.
    const timeval wait{0, 20'000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    while (!stop_) {
        off_t at = 0;
        const ssize_t n = ::sendfile(fd, source_, &at, sourceSize_);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) break;  // the other side has gone
        sent_ += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

}  // namespace devsim
