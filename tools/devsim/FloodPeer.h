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
    explicit FloodPeer(const BSTM& pattern);
    ~FloodPeer();
    FloodPeer(const FloodPeer&) = delete;
    FloodPeer& operator=(const FloodPeer&) = delete;

    std::uint16_t Port() const { return port_; }
    // Stops the flood, waits until the sender has returned, and gives every
    // byte it handed to the connection. A count read while the sender is
    // still inside a write would miss that write's bytes: a 4 MiB write
    // returns only when the other side has taken it or gone, which may come
    // after the other side has ended. Later calls give the same count.
    std::size_t Finish();

  private:
    void Run();

    int source_ = -1;  // the flood, made before the port is given out
    std::size_t sourceSize_ = 0;
    int listen_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::size_t sent_ = 0;  // the sender's until it has been joined
};

}  // namespace devsim
