#include "LComm.h"

#include <algorithm>
#include <chrono>

LComm::LComm(LLinkOwner& owner, platform::MessageTarget& target, LCommPort& port)
    : LLink(owner, target), port_(port) {}

LComm::~LComm() {
    Shutdown();
    if (portOpen_) port_.Close();
}

bool LComm::Open(int port, int baudRate, int dataBits, int parity, int stopBits) {
    if (port < 1 || port > 98 || baudRate < 1200 || baudRate > 128000) return false;
    if (IsRunning()) return false;
    {
        std::lock_guard l(lock_);
        if (!port_.Open(port, baudRate, dataBits, parity, stopBits, *this)) return false;
        portOpen_ = true;
    }
    if (!LLink::Open()) {
        port_.Close();
        portOpen_ = false;
        return false;
    }
    return true;
}

void LComm::Close() {
    LLink::Close();
    if (portOpen_) {
        port_.Close();
        portOpen_ = false;
    }
}

void LComm::Write(const std::uint8_t* bytes, std::size_t count) {
    port_.Write(bytes, count);
}

void LComm::OnSilence() {
    // A free resend writes the buffer whatever it holds and counts nothing.
    int free = freeResends_.load();
    while (free > 0 && !freeResends_.compare_exchange_weak(free, free - 1)) {
    }
    if (free > 0) {
        ResendPending(/*evenIfEmpty=*/true);
        return;
    }
    LLink::OnSilence();
}

void LComm::OnHandOver(const BSTM& frame) {
    LLinkOwner* owner = &owner_;
    PostToGui([owner, copy = frame] { owner->LogComWrite(copy); });
}

void LComm::OnPortData(const std::uint8_t* bytes, std::size_t count) {
    OnData(bytes, static_cast<std::uint32_t>(count));
}

void LComm::OnPortFailed(int code) {
    OnError(code, PendingByte(3));
    RequestStop();
}

int LComm::WaitForEvents(std::span<platform::Event* const> events, int timeoutMs) {
    if (!portOpen_ || !port_.ReadsOnWorker()) return LLink::WaitForEvents(events, timeoutMs);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    bool last = false;
    for (;;) {
        // The events first: a signal given before the port wait started has
        // also woken the port, so nothing is missed between the two.
        const int fired = platform::Event::WaitAny(events, 0);
        if (fired != platform::Event::kTimedOut || last) return fired;
        int left = -1;
        if (timeoutMs >= 0) {
            const auto ms =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // Past the deadline the port is read once more: an answer the
            // driver holds for a worker that woke late is no silence.
            last = ms <= 0;
            left = static_cast<int>(std::max<long long>(ms, 0));
        }
        switch (port_.WaitIo(left)) {
            case LCommPort::Io::Ready:
            case LCommPort::Io::TimedOut:
                break;
            case LCommPort::Io::PortFailed:
                // Reports and raises the stop event, which the next pass returns.
                OnPortFailed(kLinkErrorPortEvents);
                break;
            case LCommPort::Io::WaitFailed:
                OnPortFailed(kLinkErrorWaitFailed);
                break;
        }
    }
}

LCommProc::LCommProc(LLinkOwner& owner, platform::MessageTarget& target, LCommPort& port)
    : LLinkProc(owner, target, port) {
    // Frames only, and a frame may complete at 5 bytes (LEN 0 at 8).
    SetFramerMode(LFramer::Mode::Frames);
    framer_ = LFramer(5, LFramer::Mode::Frames);
}

LCommProc::~LCommProc() {
    Shutdown();
}

platform::SendResult LCommProc::DeliverToOwner(const LLinkAnswer& answer) {
    LLinkOwner* owner = &owner_;
    PostToGui([owner, copy = answer.frame] { owner->LogComRead(copy); });
    if (port_.BaudRate() == kDefaultBaud) return LLink::DeliverToOwner(answer);
    const LLinkId id = Id();
    return SendToGui([&] { owner->OnLinkFrameAltBaud(id, answer); });
}
