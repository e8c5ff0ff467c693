#pragma once
// Shared pieces of the link tests: frame builders, a recording owner and a
// recording medium writer that can answer every request.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "LBstm.h"
#include "LCmd.h"
#include "LLinkOwner.h"

namespace linktest {

// 10 02 b2 b3 LEN code payload 10 03 xor
inline BSTM MakeFrame(std::uint8_t b2, std::uint8_t b3, std::uint8_t code,
                      const BSTM& payload = {}) {
    BSTM f;
    f.reserve(payload.size() + 9);
    for (std::uint8_t b : {std::uint8_t{0x10}, std::uint8_t{0x02}, b2, b3,
                           static_cast<std::uint8_t>(payload.size() + 1), code})
        f.push_back(b);
    for (std::uint8_t b : payload) f.push_back(b);
    f.push_back(0x10);
    f.push_back(0x03);
    std::uint8_t x = 0;
    for (std::uint8_t b : f) x ^= b;
    f.push_back(x);
    return f;
}
// A request of the PC: 10 02 00 id ...
inline BSTM Request(std::uint8_t code, const BSTM& payload = {}, std::uint8_t id = 1) {
    return MakeFrame(0x00, id, code, payload);
}
// A reply of the device: 10 02 id 00 ...
inline BSTM Reply(std::uint8_t code, const BSTM& payload = {}, std::uint8_t id = 1) {
    return MakeFrame(id, 0x00, code, payload);
}
// A packet's frame, as the program's send routine builds it.
inline BSTM FrameOf(const LCmd& packet) {
    return LCmd::BuildFrame(packet, kFrameFull);
}
inline BSTM Cat(std::initializer_list<BSTM> parts) {
    BSTM out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Records what a link reports; all calls arrive on the GUI (test) thread.
class RecordingOwner : public LLinkOwner {
  public:
    struct Frame {
        LLinkId link;
        BSTM bytes;
        std::uint32_t elapsedMs;
        std::uint8_t asked;  // the code of the request it answers, as the link paired it
    };
    struct Error {
        LLinkId link;
        int code;
        int argument;
    };
    std::vector<Frame> frames;
    std::vector<Frame> altBaudFrames;
    std::vector<Error> errors;
    std::vector<BSTM> comWrites, comReads;
    BSTM bytes;                                // single bytes of a link without a framer
    std::function<void(const BSTM&)> onFrame;  // runs inside the delivery

    std::vector<BSTM> dropped;       // frames the link dropped, as it told them
    std::vector<std::string> notes;  // lines for the link's log
    void OnLinkNote(LLinkId, const std::string& text) override { notes.push_back(text); }
    void OnLinkFrame(LLinkId link, const LLinkAnswer& answer) override {
        frames.push_back({link, answer.frame, answer.elapsedMs, answer.request.code});
        if (onFrame) onFrame(answer.frame);
    }
    void OnLinkError(LLinkId link, int code, int argument) override {
        errors.push_back({link, code, argument});
    }
    void OnLinkFrameAltBaud(LLinkId link, const LLinkAnswer& answer) override {
        altBaudFrames.push_back({link, answer.frame, answer.elapsedMs, answer.request.code});
    }
    void OnLinkByte(LLinkId, std::uint8_t byte) override { bytes.push_back(byte); }
    void OnLinkFrameDropped(LLinkId, const BSTM& frame) override { dropped.push_back(frame); }
    void LogComWrite(const BSTM& b) override { comWrites.push_back(b); }
    void LogComRead(const BSTM& b) override { comReads.push_back(b); }
};

// The medium: records every write (on the worker) with its time; an optional
// responder produces the bytes the device sends back, handed in with `sink`.
class RecordingWriter : public LLinkWriter {
  public:
    using Clock = std::chrono::steady_clock;
    std::function<BSTM(const BSTM&)> responder;
    std::function<void(const BSTM&)> sink;

    void Write(const std::uint8_t* bytes, std::size_t count) override {
        BSTM w(bytes, bytes + count);
        {
            std::lock_guard l(mutex_);
            writes_.push_back(w);
            times_.push_back(Clock::now());
        }
        cv_.notify_all();
        if (responder) {
            BSTM reply = responder(w);
            if (!reply.empty() && sink) sink(reply);
        }
    }
    std::vector<BSTM> Writes() const {
        std::lock_guard l(mutex_);
        return writes_;
    }
    std::vector<Clock::time_point> Times() const {
        std::lock_guard l(mutex_);
        return times_;
    }
    std::size_t Count() const {
        std::lock_guard l(mutex_);
        return writes_.size();
    }
    bool WaitForCount(std::size_t n, std::chrono::milliseconds limit) {
        std::unique_lock l(mutex_);
        return cv_.wait_for(l, limit, [&] { return writes_.size() >= n; });
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<BSTM> writes_;
    std::vector<Clock::time_point> times_;
};

}  // namespace linktest
