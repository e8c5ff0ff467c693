// The processor's side of the forwarded port (LForwarder.h): a client's
// request goes out on the daemon's own link, on the processor's thread, as a
// request of the connection's own (LConnection::SendOwn), so the daemon's own
// steps never read a reply that was not theirs. What the processor
// acknowledged reaches the connection as an edit of the owner of edits; what
// the connection cannot follow is read back.
#include <algorithm>

#include "LCmd.h"
#include "LConnection.h"
#include "LEventLoop.h"
#include "LProcessor.h"
#include "LReplies.h"

namespace ostrel::service {

namespace {

using namespace std::chrono_literals;

// Forwarded requests that change nothing on the processor: a client's
// connect, the reads, the identity, the keep-alive.
constexpr std::uint8_t kReadOnly[] = {
    mcs::Connect,         mcs::KeepAlive,  mcs::Identify,        mcs::ReadEeprom,
    mcs::ReadPresetFlags, mcs::NextChunk,  mcs::ReadPresetChunk, mcs::ReadPresetName,
    mcs::ReadUnitStatus,  mcs::ReadLevels, mcs::ReadFirBlock,    mcs::PresetListStart,
};

// The read-back after forwarded changes waits until the clients have paused
// this long: a transfer's hundreds of requests cost one read, not hundreds.
constexpr auto kReadBackPause = 300ms;
// A forwarded request whose answer takes longer than this is no longer
// waited for here; the link's own time-outs and retries end it sooner.
constexpr auto kForwardLimit = 120s;

}  // namespace

void LProcessorCore::Forward(const BSTM& frame,
                             const std::function<void(std::optional<BSTM>)>& answer) {
    if (!online_ || !connection_.Online()) {
        answer(std::nullopt);
        return;
    }
    // Read as a request: the device ID is byte 3 (a reply has it at byte 2).
    LCmd request(frame, kFrameFull);
    if (frame.size() > kFrameRequestIdAt) request.deviceId = frame[kFrameRequestIdAt];
    // The client's request and its effect are one operation of the
    // connection: its events go out with the answer.
    device::LConnection::Operation operation(connection_);
    // While clients' requests pass, the processor is not looked at: what
    // they change is read back once they pause.
    connection_.PauseLooks(kReadBackPause);
    // Shared with the request's callback, which may come after this returns
    // (the daemon ending meanwhile) or never.
    struct Answered {
        bool over = false;
        std::optional<BSTM> frame;
        std::optional<LCmd> reply;
    };
    const auto answered = std::make_shared<Answered>();
    connection_.SendOwn(request, [answered](const LLinkAnswer* a) {
        answered->over = true;
        if (a == nullptr) return;
        answered->frame = a->frame;
        answered->reply = a->reply;
    });
    loop_.RunUntil([&] { return answered->over || !connection_.Online() || owner_.stopping_; },
                   device::LEventLoop::Clock::now() + kForwardLimit);
    const std::optional<BSTM> got = answered->frame;
    const std::optional<LCmd> reply = answered->reply;
    if (!got) {
        answer(std::nullopt);
        return;
    }
    lastSeen_ = UtcNow();
    answer(got);
    if (!reply || mcs::IsRefusal(*reply)) return;
    const std::uint8_t code = request.code;
    if (std::find(std::begin(kReadOnly), std::end(kReadOnly), code) != std::end(kReadOnly)) return;
    if (reply->code == mcs::Ack && connection_.TakeAcknowledged(request, "forward")) return;
    if (reply->code == mcs::Ack && code == mcs::McuReset) {
        // The end of a whole-unit transfer: the processor restarts. The
        // link goes now, as the processor's would, and the processor is
        // connected and read again once it is back (Main).
        GoOffline();
        return;
    }
    // A recall, a store, a transfer, a request the connection cannot
    // decode: read back whole once the clients pause (one read for a
    // transfer's hundreds of requests).
    connection_.ReadWholeSoon(kReadBackPause, "forward");
}

void LProcessorCore::ForwardClientLeft(const std::string& peer, bool busy) {
    if (!busy && !connection_.ReadWanted()) return;
    owner_.Broadcast(
        Json{{"type", "forward"},
             {"event", "left"},
             {"peer", peer},
             {"detail",
              "a client of the forwarded port went away in the middle of its requests; the "
              "processor is read back"}}
            .dump(),
        false);
    connection_.ReadWholeSoon(std::chrono::milliseconds(0), "forward");
}

}  // namespace ostrel::service
