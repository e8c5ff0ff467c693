#pragma once
// The network link's TCP stream as every program reads it (the window on its
// Qt socket, the command line on a plain one): the reading rules live here
// once, the sockets stay with the programs.
//
// - A read of 5 bytes or fewer is the device asking for the last frame
//   again: that frame goes out once more, over TCP only. A longer read goes
//   to the link whole: cutting it could make a short piece of a good reply
//   look like such a request. So does the read after one that the bound
//   below cut: however short, it is the rest of what arrived, not a request
//   of its own.
// - A wake-up of the program's event loop reads at most kReadMax bytes and
//   leaves the rest in the socket for the next one, so that the loop's
//   timers keep firing whatever the peer sends. The link bounds what waits
//   in it, and a link that keeps getting more than it can handle reports
//   itself broken (LLink::kOverflowBreakBytes): a flood ends the link.
// - A peer that closes the connection is told to the link as
//   kLinkErrorPeerClosed by the program that wants to hear of it at once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "LBstm.h"
#include "LNetDiscovery.h"

class LLink;

namespace ostrel {

class LNetStream {
  public:
    // A device answers one request with at most a 62-byte frame: a read this
    // long is a flood already, and more would only be dropped by the link.
    static constexpr std::size_t kReadMax = 4096;

    // A frame goes out on the stream (any thread): the one a short read asks
    // for again.
    void Written(const std::uint8_t* bytes, std::size_t count);
    // One read of the stream, on the event thread. A read longer than
    // netd::kShortReadLimit, or the rest of a read that filled kReadMax, goes
    // to the link when there is one; otherwise the last frame written is
    // returned, to be written once more (empty when nothing was written yet,
    // and for the rest of a cut read).
    BSTM Read(LLink* link, const std::uint8_t* bytes, std::size_t count);
    // The last frame written.
    BSTM LastFrame() const;

  private:
    mutable std::mutex mutex_;  // the writer's thread and the event thread
    std::array<std::uint8_t, netd::kLastFrameSize> last_{};
    std::size_t lastLength_ = 0;
    bool restOfBurst_ = false;  // event thread: the last read filled the bound
};

}  // namespace ostrel
