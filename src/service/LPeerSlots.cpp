/*
 * Counts connections per peer and in total under one mutex. Take checks the total limit, then the
 * peer's share, and returns a move-only Slot that gives its place back when destroyed. The state
 * is shared with each slot, so a slot may outlive the LPeerSlots.
 */
#include "LPeerSlots.h"

namespace ostrel::service {

struct LPeerSlots::State {
    std::mutex mutex;
    std::unordered_map<std::string, int> held;  // only peers that hold one
    int total = 0;
};

LPeerSlots::Slot::Slot(std::shared_ptr<State> state, std::string peer)
    : state_(std::move(state)), peer_(std::move(peer)) {}

LPeerSlots::Slot::~Slot() {
    Release();
}

LPeerSlots::Slot::Slot(Slot&& other) noexcept
    : state_(std::move(other.state_)), peer_(std::move(other.peer_)) {
    other.state_.reset();
}

LPeerSlots::Slot& LPeerSlots::Slot::operator=(Slot&& other) noexcept {
    if (this != &other) {
        Release();
        state_ = std::move(other.state_);
        peer_ = std::move(other.peer_);
        // The moved-from slot loses its state, so its destructor releases nothing and each place
        // is given back once.
        other.state_.reset();
    }
    return *this;
}

void LPeerSlots::Slot::Release() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    // A peer's entry is erased when its count reaches zero, so the map holds only peers with live
    // slots.
    if (const auto it = state_->held.find(peer_); it != state_->held.end() && --it->second <= 0)
        state_->held.erase(it);
    --state_->total;
    state_.reset();
}

LPeerSlots::LPeerSlots(int perPeer, int total)
    : perPeer_(perPeer), limit_(total), state_(std::make_shared<State>()) {}

std::optional<LPeerSlots::Slot> LPeerSlots::Take(const std::string& peer, Refused& why) {
    std::lock_guard lock(state_->mutex);
    // The total is checked first, so a full server answers All even to a peer still under its
    // share.
    if (state_->total >= limit_) {
        why = Refused::All;
        return std::nullopt;
    }
    int& held = state_->held[peer];
    if (held >= perPeer_) {
        why = Refused::Peer;
        return std::nullopt;
    }
    ++held;
    ++state_->total;
    why = Refused::None;
    return Slot(state_, peer);
}

int LPeerSlots::Held(const std::string& peer) const {
    std::lock_guard lock(state_->mutex);
    const auto it = state_->held.find(peer);
    return it == state_->held.end() ? 0 : it->second;
}

int LPeerSlots::Total() const {
    std::lock_guard lock(state_->mutex);
    return state_->total;
}

}  // namespace ostrel::service
