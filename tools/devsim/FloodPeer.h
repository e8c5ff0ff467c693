#pragma once
// A peer on loopback TCP that never stops sending: it takes one connection
// and sends the same bytes again and again, as fast as the connection takes
// them, until the other side goes or the peer is stopped. What a broken or
// hostile device on the network port looks like to the editor and ostrel.
// Plain POSIX sockets, one thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "LBstm.h"

namespace devsim {

class FloodPeer {
  public:
    // Listens on 127.0.0.1 at a port the system chooses (0 when it cannot).
    explicit FloodPeer(BSTM pattern);
    ~FloodPeer();
    FloodPeer(const FloodPeer&) = delete;
    FloodPeer& operator=(const FloodPeer&) = delete;

    std::uint16_t Port() const { return port_; }
    // Bytes sent so far.
    std::size_t Sent() const { return sent_; }

  private:
    void Run();

    BSTM pattern_;
    int listen_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> sent_{0};
};

}  // namespace devsim
