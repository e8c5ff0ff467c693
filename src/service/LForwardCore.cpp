// The processor's side of the forwarded port (LForwarder.h): a client's
// request goes out on the daemon's own link, on the processor's thread, and
// the link's answer to it is taken before the sequences see it
// (LLinkKeeper::answerTaker), so the daemon's own steps never read a reply
// that was not theirs.
#include <algorithm>

#include "LCmd.h"
#include "LConnection.h"
#include "LEventLoop.h"
#include "LParameterPackets.h"
#include "LProcessor.h"
#include "LReplies.h"

namespace ostrel::service {

namespace {

using namespace std::chrono_literals;

// Forwarded requests that change nothing on the processor: the reads, the
// identity, the keep-alive.
constexpr std::uint8_t kReadOnly[] = {
    mcs::KeepAlive,  mcs::Identify,        mcs::ReadEeprom,     mcs::ReadPresetFlags,
    mcs::NextChunk,  mcs::ReadPresetChunk, mcs::ReadPresetName, mcs::ReadUnitStatus,
    mcs::ReadLevels, mcs::ReadFirBlock,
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
    if (!online_ || !device_.Running() || device_.Keeper().ActiveLink() == nullptr) {
        answer(std::nullopt);
        return;
    }
    // Read as a request: the device ID is byte 3 (a reply has it at byte 2).
    LCmd request(frame, kFrameFull);
    if (frame.size() > kFrameRequestIdAt) request.deviceId = frame[kFrameRequestIdAt];
    std::optional<BSTM> got;
    std::optional<LCmd> reply;
    LLinkKeeper& keeper = device_.Keeper();
    // The link pairs one request in flight with its answer; the request
    // comes with it, so the daemon's own (a keep-alive, a level poll queued
    // meanwhile) keep theirs.
    keeper.answerTaker = [&](const LLinkAnswer& a) {
        if (got || a.request.code != request.code || a.request.data != request.data) return false;
        got = a.frame;
        reply = a.reply;
        return true;
    };
    device_.SendCmd(request, true);
    loop_.RunUntil([&] { return got.has_value() || !device_.Running() || owner_.stopping_; },
                   device::LEventLoop::Clock::now() + kForwardLimit);
    keeper.answerTaker = nullptr;
    if (!got) {
        answer(std::nullopt);
        return;
    }
    lastSeen_ = UtcNow();
    answer(got);
    if (!reply || mcs::IsRefusal(*reply)) return;
    const std::uint8_t code = request.code;
    if (std::find(std::begin(kReadOnly), std::end(kReadOnly), code) != std::end(kReadOnly)) return;
    if (reply->code == mcs::Ack &&
        unit::ApplyParameterPacket(device_.Model().image, code, request.data)) {
        Publish("forward");
        return;
    }
    if (reply->code == mcs::Ack && code == mcs::McuReset) {
        // The end of a whole-unit transfer: the processor restarts. The
        // link goes now, as the processor's would, and the processor is
        // connected and read again once it is back (Main).
        forwardChanged_ = false;
        GoOffline();
        return;
    }
    if (reply->code == mcs::Ack && !request.data.empty()) {
        if (code == mcs::RecallPreset && request.data[0] <= 30) {
            device_.Sequences().currentPreset = request.data[0];
            AnnounceRecall();
        } else if (code == mcs::StorePreset && request.data[0] >= 1 && request.data[0] <= 30) {
            // Stored under the name the live image holds (0x26 came first).
            device_.Sequences().currentPreset = request.data[0];
            // As the recall list shows it: a zero byte as a space.
            std::string name(unit::kPresetNameSize, ' ');
            for (std::size_t i = 0; i < name.size(); ++i)
                if (const auto b = device_.Model().image[unit::kPresetName + i]; b != 0)
                    name[i] = static_cast<char>(b);
            device_.presetNames[request.data[0]] = name;
        } else if (code == mcs::PresetName) {
            auto& image = device_.Model().image;
            for (std::size_t i = 0; i < unit::kPresetNameSize; ++i)
                image[unit::kPresetName + i] = i < request.data.size() ? request.data[i] : 0;
        }
    }
    forwardChanged_ = true;
    loop_.StartTimer(forwardReadTimer_, kReadBackPause, false);
}

void LProcessorCore::ReadBackForwarded() {
    if (!forwardChanged_ || !online_ || !device_.Running()) return;
    forwardChanged_ = false;
    const int reads = device_.readsComplete;
    device_.Sequences().StartParameterRead();
    if (device_.Await([this, reads] { return device_.readsComplete > reads; })) Publish("forward");
}

void LProcessorCore::ForwardClientLeft(const std::string& peer, bool busy) {
    if (!busy && !forwardChanged_) return;
    owner_.Broadcast(
        Json{{"type", "forward"},
             {"event", "left"},
             {"peer", peer},
             {"detail",
              "a client of the forwarded port went away in the middle of its requests; the "
              "processor is read back"}}
            .dump(),
        false);
    forwardChanged_ = true;
    loop_.StopTimer(forwardReadTimer_);
    ReadBackForwarded();
}

}  // namespace ostrel::service
