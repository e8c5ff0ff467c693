#pragma once
// How many connections each peer may hold. The web page of one phone needs a
// few; a peer that opens hundreds (idle WebSockets, headers trickled a byte a
// second) is refused past its share, so that no one peer can take the
// server's connections from the others, and the server's own limit stays for
// all of them together. A slot is held from the accept to the close, across
// an upgrade to a WebSocket. Plain C++, no Asio.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace ostrel::service {

class LPeerSlots {
    struct State;

  public:
    // Why a connection was refused.
    enum class Refused { None, Peer, All };

    // The connection's place; given back when it is destroyed (it may
    // outlive the LPeerSlots that gave it).
    class Slot {
      public:
        Slot() = default;
        ~Slot();
        Slot(Slot&& other) noexcept;
        Slot& operator=(Slot&& other) noexcept;
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

      private:
        friend class LPeerSlots;
        Slot(std::shared_ptr<State> state, std::string peer);
        void Release();
        std::shared_ptr<State> state_;
        std::string peer_;
    };

    LPeerSlots(int perPeer, int total);

    // A slot for the peer (its address as text), or nothing and why not.
    std::optional<Slot> Take(const std::string& peer, Refused& why);
    int Held(const std::string& peer) const;
    int Total() const;
    int PerPeer() const { return perPeer_; }
    int Limit() const { return limit_; }

  private:
    const int perPeer_;
    const int limit_;
    std::shared_ptr<State> state_;
};

}  // namespace ostrel::service
