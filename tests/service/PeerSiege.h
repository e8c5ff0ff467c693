#pragma once
// Two peers that would lock everyone else out of a service that shared its
// connections among all: from 127.0.0.2, a thousand connections that trickle
// their headers in, a byte a second each, each opened again as soon as the
// service closes it; from 127.0.0.3, 512 WebSockets that never say a word
// (each refused one tried again too). Runs on a thread of its own until
// destroyed. The lock-out test and bench/service's figure share it.

#include <atomic>
#include <cstdint>
#include <thread>

namespace servicetest {

class PeerSiege {
  public:
    static constexpr int kTrickled = 1000;
    static constexpr int kIdleWebSockets = 512;

    explicit PeerSiege(std::uint16_t port);
    ~PeerSiege();
    PeerSiege(const PeerSiege&) = delete;
    PeerSiege& operator=(const PeerSiege&) = delete;

    // Returns once every connection has been tried twice.
    void AwaitFullForce();
    // Connections the service ended (closed, or refused with an answer).
    int ClosedByService() const { return closed_; }

  private:
    void Run(std::uint16_t port);

    std::atomic<bool> stop_{false};
    std::atomic<int> rounds_{0}, closed_{0};
    std::thread thread_;
};

}  // namespace servicetest
